#pragma once
// AssetBundleLoader: the scene component that holds the known bundle records and answers
// questions about them; it survives scene loads, and one lives at a time. (Loading bundles from
// their files and instantiating their assets build on these records.)
#include <optional>
#include <string>
#include <vector>

#include "devtools/asset_bundle_data.h"
#include "engine/component.h"
#include "engine/ref.h"

namespace engine {
class GameObject;
}

class AssetBundleLoader : public engine::Component {
 public:
  static constexpr const char* kObjectName = "AssetBundleLoader";
  static constexpr const char* kTemplatePath = "AssetBundleLoader";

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

  // The first loader keeps itself and survives scene loads; a later one destroys its own object.
  void Awake() override;
  void OnDestroy() override;

  // The known bundles, in order; set on the loader's template (none until something sets it).
  std::optional<std::vector<AssetBundleData>> assetBundleDatas;

 private:
  static engine::Ref<AssetBundleLoader>& sInstance();
};
