#pragma once
// Deployment settings of the downloader: the bundle store's host and the trust store used for
// HTTPS (empty: the system's). Reset with the engine's statics.
#include <string>

namespace zB::Net {

class NetSettings {
 public:
  // Host (and optional ":port") of DownloadManager::DOWNLOAD_DIR; "127.0.0.1" by default.
  static std::string DownloadHost();
  static void DownloadHost(std::string host);
  // A PEM file of trusted certificate authorities (CURLOPT_CAINFO).
  static std::string CaFile();
  static void CaFile(std::string file);
  // A folder of hashed CA certificates (CURLOPT_CAPATH).
  static std::string CaPath();
  static void CaPath(std::string path);
};

}  // namespace zB::Net
