#pragma once
// Developer components around asset bundles. AssetBundlePrinter lists the assets of one bundle
// file below the data folder in the debug log; AssetBundleTest instantiates one record at start
// and can load one asset from a bundle address. Both do nothing while their fields are empty.
#include <string>

#include "engine/component.h"
#include "engine/coroutine.h"

class AssetBundlePrinter : public engine::Component {
 public:
  // A bundle file's path below the application's data path; it must stay inside that folder.
  std::string path;

  void Start() override;

 private:
  engine::Coroutine PrintC();
};

class AssetBundleTest : public engine::Component {
 public:
  // Local file addresses of bundles; empty by default.
  std::string BundleURL;
  std::string SceneURL;
  // The record instantiated at start, and the asset loaded from BundleURL.
  std::string recordName;
  std::string assetName;

  void Start() override;
  // Loads `assetName` from the bundle at BundleURL and instantiates it (nothing starts it).
  engine::Coroutine LoadBundleC();
};
