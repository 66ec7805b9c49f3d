#include "devtools/asset_bundle_loader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/reset.h"
#include "library/net/download_manager.h"

engine::Ref<AssetBundleLoader>& AssetBundleLoader::sInstance() {
  static engine::Ref<AssetBundleLoader> instance;
  static const engine::StaticResetter reset("AssetBundleLoader.sInstance", [] { instance = nullptr; });
  return instance;
}

engine::Ref<AssetBundleLoader> AssetBundleLoader::Instance() {
  if (auto& s = sInstance()) return s;
  auto object = engine::GameObject::Find(kObjectName);
  if (!object) {
    if (auto templ = engine::Resources::Load(kTemplatePath)) object = engine::Instantiate(templ);
    else object = engine::GameObject::Create(kObjectName);
    object->name(kObjectName);
  }
  auto loader = GetComponentOrNew(object);
  sInstance() = loader;
  return loader;
}

engine::Ref<AssetBundleLoader> AssetBundleLoader::GetComponentOrNew(const engine::Ref<engine::GameObject>& object) {
  if (!object) return nullptr;
  if (auto loader = object->GetComponent<AssetBundleLoader>()) return loader;
  return object->AddComponent<AssetBundleLoader>();
}

void AssetBundleLoader::Awake() {
  auto& s = sInstance();
  if (s && s.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  s = engine::Ref<AssetBundleLoader>(this);
  if (!gameObject().transform().parent()) engine::DontDestroyOnLoad(gameObject());
}

void AssetBundleLoader::OnDestroy() {
  auto& s = sInstance();
  if (s.get() == this) s = nullptr;
}

bool AssetBundleLoader::Exists(const std::string& nameOrPath) const {
  if (!assetBundleDatas) return false;
  return std::any_of(assetBundleDatas->begin(), assetBundleDatas->end(),
                     [&](const AssetBundleData& d) { return d.name == nameOrPath || d.originalPath == nameOrPath; });
}

bool AssetBundleLoader::Downloaded(std::string name) const {
  if (name.find(".assetbundle") == std::string::npos) name += ".assetbundle";
  const AssetBundleData* record = GetAssetBundleDataByAssetBundleName(name);
  if (!record || !zB::Net::DownloadManager::IsSafeFileName(name)) return false;
  std::error_code ec;
  const auto length = std::filesystem::file_size(zB::Net::DownloadManager::DIR() + name, ec);
  if (ec) return false;
  std::int64_t expected = 0;
  const char* end = record->size.data() + record->size.size();
  auto [stop, err] = std::from_chars(record->size.data(), end, expected);
  return err == std::errc() && stop == end && expected >= 0 && static_cast<std::uint64_t>(expected) == length;
}

const AssetBundleData* AssetBundleLoader::GetAssetBundleData(const std::string& assetName) const {
  if (assetName.empty() || !assetBundleDatas) return nullptr;
  for (const auto& d : *assetBundleDatas)
    if (d.name == assetName) return &d;
  return nullptr;
}

const AssetBundleData* AssetBundleLoader::GetAssetBundleDataByAssetBundleName(const std::string& assetBundleName) const {
  if (assetBundleName.empty() || !assetBundleDatas) return nullptr;
  for (const auto& d : *assetBundleDatas)
    if (d.assetBundleName == assetBundleName) return &d;
  return nullptr;
}

std::optional<std::string> AssetBundleLoader::GetAssetBundleNameWithExt(const std::string& name) const {
  const AssetBundleData* d = GetAssetBundleData(name);
  if (!d) return std::nullopt;
  return d->assetBundleName;
}

std::optional<std::string> AssetBundleLoader::GetAssetBundleName(const std::string& name) const {
  auto withExt = GetAssetBundleNameWithExt(name);
  if (!withExt) return std::nullopt;
  return withExt->substr(0, withExt->find('.'));
}

void AssetBundleLoader::AddOrUpdate(const AssetBundleData& record) {
  if (!assetBundleDatas) return;
  Remove(record);
  assetBundleDatas->push_back(record);
}

void AssetBundleLoader::Remove(const AssetBundleData& record) {
  if (!assetBundleDatas) return;
  auto it = std::find(assetBundleDatas->begin(), assetBundleDatas->end(), record);
  if (it != assetBundleDatas->end()) assetBundleDatas->erase(it);
}
