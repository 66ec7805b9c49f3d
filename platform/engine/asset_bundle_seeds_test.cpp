// Replays the committed fuzzing seeds of the asset-bundle reader: each is read or refused with a
// reason, and the well-formed ones load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/asset_bundle.h"
#include "tests/support/engine_fixture.h"

namespace {

class AssetBundleSeeds : public naval::testing::EngineFixture {};

TEST_F(AssetBundleSeeds, EveryCommittedSeedIsReadOrRefusedWithAReason) {
  const std::filesystem::path dir = NAVAL_BUNDLE_SEEDS;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    auto bundle = engine::AssetBundle::LoadFromMemory(bytes, &why);
    const std::string name = entry.path().filename().string();
    // Only these four names may load. Every other file in the folder must be refused, so a new
    // well-formed seed fails the test until its name is added here.
    const bool good = name == "full.bundle" || name == "empty_document.bundle" || name == "texture_only.bundle" ||
                      name == "indefinite.bundle";
    EXPECT_EQ(static_cast<bool>(bundle), good) << why;
    if (!bundle) {
      EXPECT_FALSE(why.empty());
    }
    ++seen;
  }
  // Without a floor on the count, an empty folder would skip the loop and pass with nothing
  // checked.
  EXPECT_GE(seen, 6);
  std::string why;
  auto full = engine::AssetBundle::LoadFromFile((dir / "full.bundle").string(), &why);
  ASSERT_TRUE(full) << why;
  // Loading shows that the checks passed; making a copy and finding its child shows that the
  // template tree was built too.
  auto boat = full->Instantiate("Boat");
  ASSERT_TRUE(boat);
  EXPECT_TRUE(boat->transform().Find("Hull"));
}

}  // namespace
