#pragma once
// AssetBundleLoader: the scene component that holds the known bundle records, answers questions
// about them, loads a bundle from its local file on demand (reporting through a callback) and
// instantiates the asset of a record. It survives scene loads, and one lives at a time.
//
// A bundle file is read only when it is a plain file name in the download folder whose length
// and MD5 are those of its record; anything else is an Error and nothing of it is built. A file
// request that failed is dropped, so a later load tries again.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devtools/asset_bundle_data.h"
#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/ref.h"

namespace engine {
class GameObject;
class FileRequest;
class AssetBundle;
}  // namespace engine

class AssetBundleLoader : public engine::Component {
 public:
  static constexpr const char* kObjectName = "AssetBundleLoader";
  static constexpr const char* kTemplatePath = "AssetBundleLoader";

  using AssetBundleCallback = std::function<void(AssetBundleEvent, const AssetBundleData&)>;

  // The live loader; else the loader of the scene object "AssetBundleLoader", else of a copy of
  // the template at "AssetBundleLoader" (an empty object of that name when there is none).
  static engine::Ref<AssetBundleLoader> Instance();
  static engine::Ref<AssetBundleLoader> GetComponentOrNew(const engine::Ref<engine::GameObject>& object);

  // Whether a record's name or original path is that text.
  bool Exists(const std::string& nameOrPath) const;
  // The bundle file (".assetbundle" appended when missing) is in the download folder with exactly
  // its record's size.
  bool Downloaded(std::string name) const;
  // The first record of that name; none for an empty name or no match.
  const AssetBundleData* GetAssetBundleData(const std::string& assetName) const;
  // The first record of that bundle file name; none for an empty name or no match.
  const AssetBundleData* GetAssetBundleDataByAssetBundleName(const std::string& assetBundleName) const;
  const AssetBundleData* GetAssetBundleDataWithBundleName(const std::string& assetBundleName) const {
    return GetAssetBundleDataByAssetBundleName(assetBundleName);
  }
  // The bundle file name of the first record named `name`, with and without its extension.
  std::optional<std::string> GetAssetBundleNameWithExt(const std::string& name) const;
  std::optional<std::string> GetAssetBundleName(const std::string& name) const;
  // When the list exists: an equal record (same name) is replaced by this one, at the end.
  void AddOrUpdate(const AssetBundleData& record);
  void Remove(const AssetBundleData& record);

  // T is the kind of asset the caller expects; it is only passed on.
  template <class T = void>
  void LoadByName(const std::string& name, AssetBundleCallback callback = {}) {
    LoadWhere(name, false, std::move(callback));
  }
  template <class T = void>
  void LoadByPath(const std::string& originalPath, AssetBundleCallback callback = {}) {
    LoadWhere(originalPath, true, std::move(callback));
  }
  // Starts the load of the record (a delayed step on this component).
  template <class T = void>
  void Load(const AssetBundleData& record, AssetBundleCallback callback = {}) {
    LoadRecord(&record, std::move(callback));
  }
  template <class T = void>
  void InstantiateByName(const std::string& name, AssetBundleCallback callback = {}) {
    LoadByName<T>(name, Relay(std::move(callback)));
  }
  template <class T = void>
  void InstantiateByPath(const std::string& originalPath, AssetBundleCallback callback = {}) {
    LoadByPath<T>(originalPath, Relay(std::move(callback)));
  }
  // Every record's loaded bundle is unloaded with all objects made from it.
  void Unload();
  // The same for the bundles of the records named `name`.
  void Release(const std::string& name);

  // The first loader keeps itself and survives scene loads; a later one destroys its own object.
  void Awake() override;
  void OnDestroy() override;

  // The known bundles, in order; set on the loader's template (none until something sets it).
  std::optional<std::vector<AssetBundleData>> assetBundleDatas;
  // One file request per local address, kept and reused while it did not fail.
  std::map<std::string, std::shared_ptr<engine::FileRequest>> wwwDict;
  std::map<std::string, std::shared_ptr<engine::AssetBundle>> assetBundleDict;

 private:
  static engine::Ref<AssetBundleLoader>& sInstance();
  void LoadWhere(const std::string& key, bool byPath, AssetBundleCallback callback);
  void LoadRecord(const AssetBundleData* record, AssetBundleCallback callback);
  engine::Coroutine LoadC(std::size_t index, AssetBundleData record, AssetBundleCallback callback);
  // The record still at `index` when it is the one the load began with, else the first like it.
  AssetBundleData* Still(std::size_t index, const AssetBundleData& record);
  // Why the request's bytes may not be read as the record's bundle; none when they may.
  static std::optional<std::string> Refusal(const AssetBundleData& record, const std::vector<std::uint8_t>& bytes);
  AssetBundleCallback Relay(AssetBundleCallback callback);
  void UnloadBundle(const std::shared_ptr<engine::AssetBundle>& bundle);
};
