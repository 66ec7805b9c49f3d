#include "devtools/asset_bundle_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "library/net/download_manager.h"
#include "library/storage/storage_test_fixture.h"

namespace {

AssetBundleData Record(std::string name, std::string path, std::string bundle, std::string size = "0") {
  AssetBundleData d;
  d.name = std::move(name);
  d.originalPath = std::move(path);
  d.assetBundleName = std::move(bundle);
  d.size = std::move(size);
  return d;
}

class AssetBundleLoaderTest : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    loader_ = AssetBundleLoader::Instance();
    loader_->assetBundleDatas.emplace();
    loader_->AddOrUpdate(Record("Ship_3", "Assets/Ships/Ship_3.prefab", "ships.assetbundle", "10"));
    loader_->AddOrUpdate(Record("Harbour", "Assets/Scenes/Harbour.unity", "harbour.scene.assetbundle", "4"));
    loader_->AddOrUpdate(Record("Ship_4", "Assets/Ships/Ship_4.prefab", "ships.assetbundle", "10"));
  }
  void WriteBundle(const std::string& name, std::size_t bytes) {
    std::filesystem::create_directories(zB::Net::DownloadManager::DIR());
    std::ofstream(zB::Net::DownloadManager::DIR() + name, std::ios::binary) << std::string(bytes, 'b');
  }
  engine::Ref<AssetBundleLoader> loader_;
};

TEST_F(AssetBundleLoaderTest, LookupsByNamePathAndBundleFile) {
  EXPECT_TRUE(loader_->Exists("Ship_3"));
  EXPECT_TRUE(loader_->Exists("Assets/Scenes/Harbour.unity"));
  EXPECT_FALSE(loader_->Exists("ship_3"));
  ASSERT_NE(loader_->GetAssetBundleData("Ship_4"), nullptr);
  EXPECT_EQ(loader_->GetAssetBundleData("Ship_4")->originalPath, "Assets/Ships/Ship_4.prefab");
  EXPECT_EQ(loader_->GetAssetBundleData(""), nullptr);
  EXPECT_EQ(loader_->GetAssetBundleData("Nope"), nullptr);
  // The first record of a shared bundle file.
  EXPECT_EQ(loader_->GetAssetBundleDataWithBundleName("ships.assetbundle")->name, "Ship_3");
  EXPECT_EQ(loader_->GetAssetBundleDataByAssetBundleName(""), nullptr);
  EXPECT_EQ(loader_->GetAssetBundleNameWithExt("Harbour"), "harbour.scene.assetbundle");
  EXPECT_EQ(loader_->GetAssetBundleName("Harbour"), "harbour");
  EXPECT_EQ(loader_->GetAssetBundleName("Nope"), std::nullopt);
  EXPECT_EQ(Record("a", "", "x.assetbundle").localUrl(), "file://" + zB::Net::DownloadManager::DIR() + "x.assetbundle");
}

TEST_F(AssetBundleLoaderTest, AddOrUpdateReplacesTheRecordOfTheSameNameAtTheEnd) {
  auto changed = Record("Ship_3", "elsewhere", "ships2.assetbundle");
  loader_->AddOrUpdate(changed);
  ASSERT_EQ(loader_->assetBundleDatas->size(), 3u);
  EXPECT_EQ(loader_->assetBundleDatas->back().originalPath, "elsewhere");
  EXPECT_EQ(loader_->GetAssetBundleDataWithBundleName("ships.assetbundle")->name, "Ship_4");
  loader_->Remove(Record("Harbour", "", ""));
  EXPECT_FALSE(loader_->Exists("Harbour"));
  // Without a list nothing is kept.
  loader_->assetBundleDatas.reset();
  loader_->AddOrUpdate(changed);
  EXPECT_FALSE(loader_->Exists("Ship_3"));
}

TEST_F(AssetBundleLoaderTest, DownloadedComparesTheFileLengthWithTheRecordsSize) {
  struct Case {
    const char* asked;
    std::size_t written;  // bytes of ships.assetbundle on disk; 0: none
    bool downloaded;
  };
  const std::vector<Case> cases = {
      {"ships", 10, true}, {"ships.assetbundle", 10, true}, {"ships", 9, false}, {"ships", 0, false},
      {"unknown", 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.asked) + " " + std::to_string(c.written));
    std::filesystem::remove_all(zB::Net::DownloadManager::DIR());
    if (c.written) WriteBundle("ships.assetbundle", c.written);
    EXPECT_EQ(loader_->Downloaded(c.asked), c.downloaded);
  }
}

TEST_F(AssetBundleLoaderTest, OneLoaderLivesAndSurvivesSceneLoads) {
  loader_->gameObject().name("renamed");
  EXPECT_EQ(AssetBundleLoader::Instance(), loader_);
  auto second = engine::GameObject::Create("another")->AddComponent<AssetBundleLoader>();
  Step();
  EXPECT_FALSE(second);  // destroyed its own object
  EXPECT_FALSE(engine::GameObject::Find("another"));
  engine::Engine::RegisterScene("BundleScene", [] {});
  LoadScene("BundleScene");
  EXPECT_TRUE(loader_);
  EXPECT_EQ(AssetBundleLoader::Instance(), loader_);
  EXPECT_TRUE(loader_->Exists("Ship_3"));
}

}  // namespace
