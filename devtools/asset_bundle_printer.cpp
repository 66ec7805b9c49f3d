/*
 * Two components that exercise bundles: one logs the name and type of each asset in a bundle below
 * the data folder, the other instantiates a record through the loader or an object straight from
 * an address. Both coroutines yield a frame at a time until their file request is done and only
 * then ask it for the bundle. An empty path, record name or address ends its entry point without
 * work.
 */
#include "devtools/asset_bundle_printer.h"

#include <filesystem>

#include "core/dev.h"
#include "core/logger.h"
#include "devtools/asset_bundle_loader.h"
#include "engine/application.h"
#include "engine/asset_bundle.h"
#include "engine/file_request.h"
#include "engine/log.h"

namespace {

// A relative path without ".." steps: it cannot leave the folder it is joined to.
bool StaysInside(const std::string& path) {
  const std::filesystem::path p(path);
  // The root name test catches a Windows path such as "C:x", which has a drive but does not count
  // as absolute.
  if (path.empty() || p.is_absolute() || p.has_root_name()) return false;
  // Refuses "Downloads/../x" too, although it would end up inside.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

void AssetBundlePrinter::Start() {
  if (path.empty()) return;
  if (!StaysInside(path)) {
    Dev::Log::E("AssetBundlePrinter: path \"" + path + "\" leaves the data folder; nothing printed");
    return;
  }
  StartCoroutine(PrintC(), "PrintC");
}

engine::Coroutine AssetBundlePrinter::PrintC() {
  const std::string url = "file://" + engine::Application::persistentDataPath() + "/" + path;
  engine::Log::Info("Debug", url);
  auto request = engine::FileRequest::Get(url);
  while (!request->isDone()) co_yield engine::NextFrame{};
  if (auto error = request->error()) {
    engine::Log::Info("Debug", *error);
    co_return;
  }
  auto bundle = request->assetBundle();
  if (!bundle) {
    engine::Log::Info("Debug", url + ": " + request->bundleError());
    co_return;
  }
  for (const auto& asset : bundle->LoadAllAssets()) engine::Log::Info("Debug", asset.name + ":" + asset.type);
}

void AssetBundleTest::Start() {
  if (recordName.empty()) return;
  if (auto loader = AssetBundleLoader::Instance())
    loader->InstantiateByName<engine::GameObject>(recordName, [](AssetBundleEvent, const AssetBundleData&) {});
}

engine::Coroutine AssetBundleTest::LoadBundleC() {
  if (BundleURL.empty()) co_return;
  zB::Devs::Logger::D(BundleURL);
  auto request = engine::FileRequest::Get(BundleURL);
  while (!request->isDone()) co_yield engine::NextFrame{};
  auto bundle = request->assetBundle();
  if (!bundle) {
    // The request's own error comes first; bundleError explains bytes that arrived but could not
    // be read as a bundle.
    Dev::Log::E("AssetBundleTest: " + BundleURL + ": " + request->error().value_or(request->bundleError()));
    co_return;
  }
  if (!bundle->Instantiate(assetName)) Dev::Log::E("AssetBundleTest: " + BundleURL + " holds no object \"" + assetName + "\"");
}
