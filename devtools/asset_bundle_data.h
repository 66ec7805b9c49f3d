#pragma once
// AssetBundleData: one known asset bundle, a file in the downloader's folder. Records are equal
// when their names are.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class AssetBundle;
}

enum class AssetBundleType { Asset = 0, Scene = 1 };

enum class AssetBundleEvent { Loaded = 0, Error = 1 };

class AssetBundleData {
 public:
  std::string name;          // the asset's name inside the bundle: the record's key
  std::string originalPath;  // the asset's path in the authoring project: a second key
  AssetBundleType assetBundleType = AssetBundleType::Asset;
  std::string assetBundleName;  // the bundle's file name in the download folder, with extension
  std::string remoteUrl;
  std::string size;  // the bundle file's length in bytes, as decimal text
  std::string md5;   // 32 lower-case hexadecimal digits
  int version = 1;
  // Set by the loader once the bundle is loaded.
  std::shared_ptr<engine::AssetBundle> assetBundle;

  // "file://" + zB::Net::DownloadManager::DIR() + assetBundleName.
  std::string localUrl() const;

  bool operator==(const AssetBundleData& other) const { return name == other.name; }
};

template <>
struct std::hash<AssetBundleData> {
  std::size_t operator()(const AssetBundleData& d) const noexcept { return std::hash<std::string>{}(d.name); }
};
