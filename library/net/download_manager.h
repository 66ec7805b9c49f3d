#pragma once
// zB.Net.DownloadManager: the process-wide download queue. Requests wait in `waitings` until one
// of at most three worker slots is free; a download holds its slot in `downloadings` until its
// finish (in any end state, also after a stop). Progress and finishes are reported on the main
// thread: first the manager-wide events, then the handlers given to Download for that download.
// Both containers are under one lock; handlers and downloads' own operations run outside it.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/singleton_main.h"
#include "library/net/dictionary_and_list.h"
#include "library/net/download_event.h"
#include "library/net/i_downloader.h"

namespace zB::Net {

// A queued download equals another by the download's own equality.
struct SameDownload {
  bool operator()(const std::shared_ptr<IDownloader>& a, const std::shared_ptr<IDownloader>& b) const {
    return a == b || (a && b && a->Equals(*b));
  }
};

class DownloadManager : public zB::Qn::Singleton<DownloadManager> {
 public:
  static constexpr int sDownloadingCount = 3;
  static constexpr int kTimeout = 30;
  static constexpr const char* kStorePath = "/marrow-vane/v1/ResourcesBundles/";

  DownloadManager();
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  // The download folder: the application's data path + "/Downloads/".
  static std::string DIR();
  // The bundle store: "http://" + NetSettings::DownloadHost() + Common::urlPort + kStorePath.
  static std::string DOWNLOAD_DIR();

  // Queues a download (or restarts a stopped one of the same id) and gives it. An empty dst is
  // DestinationFor(src). The handlers are for this download, after the manager's events.
  std::shared_ptr<IDownloader> Download(const std::string& id, const std::string& src, std::string dst,
                                        const std::string& md5, bool isNext, DownloadHandler onFinish = {},
                                        DownloadHandler onProgress = {});
  // In downloadings, else in waitings, else none.
  std::shared_ptr<IDownloader> GetDownloader(const std::string& id);

  // Whether the bundle the address names is in the download folder with the MD5 of its record
  // (AssetBundleLoader); false without a file or a record.
  static bool Exists(const std::string& url);
  // The text after the last "/" (all of it without one); none for an empty address.
  static std::optional<std::string> GetFileNameWithExt(const std::string& url);
  // The same up to its first "."; none for an empty address.
  static std::optional<std::string> GetFileName(const std::string& url);
  // The name a download from the address is stored under: the last segment of its parsed path,
  // percent-decoded. None (with the reason in `why`) when that is empty, "." or "..", or holds a
  // separator or a control character.
  static std::optional<std::string> FileNameFromAddress(const std::string& url, std::string* why = nullptr);
  static bool IsSafeFileName(const std::string& name, std::string* why = nullptr);
  // DIR() + FileNameFromAddress(url); empty when there is no safe name.
  static std::string DestinationFor(const std::string& url);

  // Creates a downloader (a MultiDownloader for a comma-separated src) and queues it, at the
  // front with isNext.
  std::shared_ptr<IDownloader> AddWaiting(const std::string& id, const std::string& src, std::string dst,
                                          const std::string& md5, bool isNext);
  void ReinsertWaiting(const std::shared_ptr<IDownloader>& downloader);
  // Starts the front of the queue when a slot is free.
  void StartNextDownloader(DownloadHandler onFinish, DownloadHandler onProgress);
  // Hands a downloader to a worker slot.
  void Download(const std::shared_ptr<IDownloader>& downloader, DownloadHandler onFinish, DownloadHandler onProgress);

  // Snapshots, under the lock.
  std::vector<std::string> DownloadingIds() const;
  std::vector<std::string> WaitingIds() const;

  DownloadEvent onFinish;
  DownloadEvent onProgress;

  std::map<std::string, std::shared_ptr<IDownloader>> downloadings;
  DictionaryAndList<std::string, std::shared_ptr<IDownloader>, SameDownload> waitings;
  // Guards downloadings, waitings and the per-download handlers.
  mutable std::recursive_mutex mutexWaitingObject;
  // The containers share one lock, so that no path can take the two in opposite orders.
  std::recursive_mutex& mutexDownLoadingObject = mutexWaitingObject;

 private:
  using Handlers = std::pair<DownloadHandler, DownloadHandler>;
  void Attach(const std::string& id, DownloadHandler onFinish, DownloadHandler onProgress);
  std::vector<Handlers> AttachedTo(const std::string& id, bool take);

  std::map<std::string, std::vector<Handlers>> attached_;
  // Relays check it: a download may outlive the manager that started it.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zB::Net
