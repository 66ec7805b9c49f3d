/*
 * Loads asset bundles from files in the download folder and keeps each loaded bundle on its
 * record. A load goes through LoadRecord into the LoadC coroutine, which waits for a file request,
 * checks the bytes against the record's size and MD5, and reports Loaded or Error. The record list
 * can change between frames, so LoadC works on a copy and finds the live record again through
 * Still. Requests are shared by URL in wwwDict, and UnloadBundle clears a bundle from both records
 * and requests.
 */
#include "devtools/asset_bundle_loader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include <openssl/evp.h>

#include <cstdio>

#include "core/dev.h"
#include "engine/asset_bundle.h"
#include "engine/engine.h"
#include "engine/file_request.h"
#include "engine/game_object.h"
#include "engine/reset.h"
#include "library/net/download_manager.h"

namespace {

std::string Md5Hex(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    // Two digits with a leading zero, so byte 10 gives "0a" and a 16-byte MD5 always gives 32
    // characters.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Upper-case digits fail too, because Refusal compares the text exactly with the output of Md5Hex.
bool IsMd5Text(const std::string& md5) {
  return md5.size() == 32 && std::all_of(md5.begin(), md5.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The record's size as a whole decimal number of bytes; none for any other text.
std::optional<std::uint64_t> SizeOf(const std::string& size) {
  std::uint64_t value = 0;
  const char* end = size.data() + size.size();
  auto [stop, err] = std::from_chars(size.data(), end, value);
  // Parsing stops at the first character that is no digit, so "12a" yields 12 but stops short of
  // the end and is rejected. Overflow is rejected through err.
  if (size.empty() || err != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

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
    // An object made from the template takes the fixed name too, so a later Find can meet it.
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
  // A second loader destroys its whole object and returns before it touches the static reference,
  // so the first one stays in charge.
  if (s && s.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  s = engine::Ref<AssetBundleLoader>(this);
  if (!gameObject().transform().parent()) engine::DontDestroyOnLoad(gameObject());
}

void AssetBundleLoader::OnDestroy() {
  auto& s = sInstance();
  // A destroyed duplicate must not clear the reference to the loader still in use.
  if (s.get() == this) s = nullptr;
  for (auto& [name, bundle] : assetBundleDict)
    if (bundle) bundle->Unload(true);
  assetBundleDict.clear();
}

bool AssetBundleLoader::Exists(const std::string& nameOrPath) const {
  if (!assetBundleDatas) return false;
  return std::any_of(assetBundleDatas->begin(), assetBundleDatas->end(),
                     [&](const AssetBundleData& d) { return d.name == nameOrPath || d.originalPath == nameOrPath; });
}

// Compares only the file's length with the record; the MD5 is checked on loading. "ships" is
// looked up as "ships.assetbundle". An unknown record, a refused name, an unreadable file or a
// size that is no number gives false.
bool AssetBundleLoader::Downloaded(std::string name) const {
  if (name.find(".assetbundle") == std::string::npos) name += ".assetbundle";
  const AssetBundleData* record = GetAssetBundleDataByAssetBundleName(name);
  if (!record || !zB::Net::DownloadManager::IsSafeFileName(name)) return false;
  std::error_code ec;
  const auto length = std::filesystem::file_size(zB::Net::DownloadManager::DIR() + name, ec);
  if (ec) return false;
  const auto expected = SizeOf(record->size);
  return expected && *expected == length;
}

// The result points into the list, so adding or removing records can invalidate it. With duplicate
// names the first record wins.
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
  // Cuts at the first dot, so "ships.v2.assetbundle" gives "ships". A name without a dot comes
  // back whole.
  return withExt->substr(0, withExt->find('.'));
}

void AssetBundleLoader::AddOrUpdate(const AssetBundleData& record) {
  if (!assetBundleDatas) return;
  // Records are equal by name, so an update drops the first record of that name and puts the new
  // one at the end of the list.
  Remove(record);
  assetBundleDatas->push_back(record);
}

void AssetBundleLoader::Remove(const AssetBundleData& record) {
  if (!assetBundleDatas) return;
  auto it = std::find(assetBundleDatas->begin(), assetBundleDatas->end(), record);
  if (it != assetBundleDatas->end()) assetBundleDatas->erase(it);
}

void AssetBundleLoader::LoadWhere(const std::string& key, bool byPath, AssetBundleCallback callback) {
  if (key.empty() || !assetBundleDatas) return;
  // The matching records as they stand now; loads that change the list do not change this walk.
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < assetBundleDatas->size(); ++i) {
    const AssetBundleData& d = (*assetBundleDatas)[i];
    if ((byPath ? d.originalPath : d.name) == key) matches.push_back(i);
  }
  for (std::size_t i : matches)
    if (assetBundleDatas && i < assetBundleDatas->size()) LoadRecord(&(*assetBundleDatas)[i], callback);
}

void AssetBundleLoader::LoadRecord(const AssetBundleData* record, AssetBundleCallback callback) {
  std::size_t index = static_cast<std::size_t>(-1);
  AssetBundleData copy;
  // The coroutine outlives this call, so it gets a copy. The index is only a hint for Still; a
  // record from outside the list keeps the largest value, which sends Still straight to its
  // search.
  if (record) {
    copy = *record;
    if (assetBundleDatas && record >= assetBundleDatas->data() && record < assetBundleDatas->data() + assetBundleDatas->size())
      index = static_cast<std::size_t>(record - assetBundleDatas->data());
  }
  const bool has = record != nullptr;
  // A null record starts a coroutine that waits a frame and ends without calling the callback.
  if (!has) {
    StartCoroutine([]() -> engine::Coroutine { co_yield engine::NextFrame{}; }(), "LoadC");
    return;
  }
  StartCoroutine(LoadC(index, std::move(copy), std::move(callback)), "LoadC");
}

// Tries the remembered index first, then searches the list, since records can shift during a load.
// Name and bundle file must both match, so a record now pointing to another file does not receive
// this bundle.
AssetBundleData* AssetBundleLoader::Still(std::size_t index, const AssetBundleData& record) {
  if (!assetBundleDatas) return nullptr;
  auto& list = *assetBundleDatas;
  if (index < list.size() && list[index].name == record.name && list[index].assetBundleName == record.assetBundleName)
    return &list[index];
  for (auto& d : list)
    if (d.name == record.name && d.assetBundleName == record.assetBundleName) return &d;
  return nullptr;
}

// Returns the reason to reject the file, or none when it matches. Length is compared before the
// MD5 is computed, so a file cut to 900 of 1000 bytes is reported by its byte counts without
// hashing.
std::optional<std::string> AssetBundleLoader::Refusal(const AssetBundleData& record, const std::vector<std::uint8_t>& bytes) {
  const auto size = SizeOf(record.size);
  if (!size) return "its record's size \"" + record.size + "\" is no decimal number";
  if (*size != bytes.size())
    return "the file has " + std::to_string(bytes.size()) + " bytes, its record says " + record.size;
  if (!IsMd5Text(record.md5)) return "its record's md5 \"" + record.md5 + "\" is not 32 lower-case hexadecimal digits";
  const std::string actual = Md5Hex(bytes);
  if (actual != record.md5) return "the file's MD5 " + actual + " is not its record's " + record.md5;
  return std::nullopt;
}

engine::Coroutine AssetBundleLoader::LoadC(std::size_t index, AssetBundleData record, AssetBundleCallback callback) {
  const auto report = [&](AssetBundleEvent e, const AssetBundleData& d) {
    if (callback) callback(e, d);
  };
  // A bundle that is still loaded is reported at once, without a new request.
  if (AssetBundleData* live = Still(index, record); live && live->assetBundle && !live->assetBundle->unloaded()) {
    report(AssetBundleEvent::Loaded, *live);
    co_return;
  }
  std::string why;
  // The name becomes part of the file URL, so it has to pass before the URL is built.
  if (!zB::Net::DownloadManager::IsSafeFileName(record.assetBundleName, &why)) {
    Dev::Log::E("AssetBundleLoader: \"" + record.name + "\": bundle file name \"" + record.assetBundleName + "\" refused: " + why);
    report(AssetBundleEvent::Error, record);
    co_return;
  }
  const std::string url = record.localUrl();
  auto& slot = wwwDict[url];
  if (!slot) slot = engine::FileRequest::Get(url);
  // Keeps its own handle, because slot refers into the map and another load may erase that entry
  // during the wait.
  const auto request = slot;
  while (!request->isDone()) co_yield engine::NextFrame{};

  std::shared_ptr<engine::AssetBundle> bundle;
  // Bytes that fail Refusal are never opened as a bundle.
  if (auto error = request->error()) {
    why = *error;
  } else if (auto refused = Refusal(record, request->bytes())) {
    why = record.assetBundleName + ": " + *refused;
  } else {
    bundle = request->assetBundle();
    if (!bundle) why = record.assetBundleName + ": " + request->bundleError();
  }
  // The entry is erased only if it still holds this request, so a newer one under the same URL
  // stays.
  if (!bundle) {
    // A failed request is not kept: the next load reads the file again.
    if (auto it = wwwDict.find(url); it != wwwDict.end() && it->second == request) wwwDict.erase(it);
    Dev::Log::E("AssetBundleLoader: \"" + record.name + "\" not loaded: " + why);
  }
  // The list may have changed during the wait. If the record is gone, the callback gets the local
  // copy instead. After a failure the null bundle also clears the live record's pointer.
  AssetBundleData* live = Still(index, record);
  if (live) live->assetBundle = bundle;
  record.assetBundle = bundle;
  report(bundle ? AssetBundleEvent::Loaded : AssetBundleEvent::Error, live ? *live : record);
}

// Instantiates the object of a loaded Asset record before the caller hears of it. If the bundle
// lacks that object, this is logged and the caller still gets Loaded.
AssetBundleLoader::AssetBundleCallback AssetBundleLoader::Relay(AssetBundleCallback callback) {
  return [callback = std::move(callback)](AssetBundleEvent e, const AssetBundleData& record) {
    if (e == AssetBundleEvent::Loaded && record.assetBundleType == AssetBundleType::Asset && record.assetBundle) {
      if (!record.assetBundle->Instantiate(record.name))
        Dev::Log::E("AssetBundleLoader: bundle " + record.assetBundleName + " holds no object \"" + record.name + "\"");
    }
    if (callback) callback(e, record);
  };
}

void AssetBundleLoader::UnloadBundle(const std::shared_ptr<engine::AssetBundle>& bundle) {
  if (!bundle) return;
  bundle->Unload(true);
  // Every record and request holding this bundle lets go of it, so a later load reads afresh.
  if (assetBundleDatas)
    for (auto& d : *assetBundleDatas)
      if (d.assetBundle == bundle) d.assetBundle.reset();
  for (auto& [url, request] : wwwDict)
    if (request && request->loadedBundle() == bundle) request->ForgetBundle();
}

void AssetBundleLoader::Unload() {
  if (!assetBundleDatas) return;
  // Pointers are gathered first because UnloadBundle takes a reference and resets the records' own
  // pointers; passing d.assetBundle itself would turn its argument null midway.
  std::vector<std::shared_ptr<engine::AssetBundle>> bundles;
  for (auto& d : *assetBundleDatas)
    if (d.assetBundle) bundles.push_back(d.assetBundle);
  for (auto& b : bundles) UnloadBundle(b);
}

// Unloading goes by bundle, so records with other names that hold the same bundle lose it too.
void AssetBundleLoader::Release(const std::string& name) {
  if (!assetBundleDatas) return;
  std::vector<std::shared_ptr<engine::AssetBundle>> bundles;
  for (auto& d : *assetBundleDatas)
    if (d.name == name && d.assetBundle) bundles.push_back(d.assetBundle);
  for (auto& b : bundles) UnloadBundle(b);
}
