/*
 * Looks up, copies and releases a registered template and a registered texture, and checks that a
 * wrong path or type gives none. The fixture's template is a root with an audio source and a child
 * with a renderer; the texture is registered separately as an asset. Loading is expected to hand
 * out the same shared object again, and instantiating a new one, so the tests compare references
 * and count scene objects.
 */
#include "library/res_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Zb::Res::ResManager;

class ResManagerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::Engine::RegisterTemplate("Tests/Res/buoy", [] {
      auto root = GameObject::Create("buoy");
      root->AddComponent<engine::AudioSource>();
      // The child makes the template two objects, which is why a successful copy raises the object
      // count by 2.
      GameObject::Create("lamp", &root->transform())->AddComponent<engine::MeshRenderer>();
      return root;
    });
    engine::Assets::Register<engine::Texture2D>("Tests/Res/flag", [] { return std::make_shared<engine::Texture2D>(4, 2); });
  }
};

TEST_F(ResManagerTest, LoadGivesTheTemplateItsComponentOrTheAssetAndNoneForAnythingElse) {
  auto buoy = ResManager::Load("Tests/Res/buoy");
  ASSERT_TRUE(buoy);
  EXPECT_TRUE(buoy->isTemplate());
  EXPECT_EQ(ResManager::Load<GameObject>("Tests/Res/buoy"), buoy);
  // Equal to the component on the template itself: loading by component type makes no copy.
  EXPECT_EQ(ResManager::Load<engine::AudioSource>("Tests/Res/buoy"), buoy->GetComponent<engine::AudioSource>());
  // The template exists but has no camera, so the result is none, just as for an unknown path.
  EXPECT_FALSE(ResManager::Load<engine::Camera>("Tests/Res/buoy"));
  auto flag = ResManager::Load<engine::Texture2D>("Tests/Res/flag");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->width(), 4);
  EXPECT_EQ(ResManager::Load<engine::Texture2D>("Tests/Res/flag"), flag);  // shared
  // The path is registered, but for a texture; asking for another asset type finds nothing.
  EXPECT_FALSE(ResManager::Load<engine::Material>("Tests/Res/flag"));
  EXPECT_FALSE(ResManager::Load("Tests/Res/none"));
  EXPECT_FALSE(ResManager::Load(""));
  EXPECT_FALSE(ResManager::Load<engine::Texture2D>("Tests/Res/none"));
}

TEST_F(ResManagerTest, InstantiateCopiesIntoTheSceneAndAssetsIntoTheCallersOwnCopy) {
  auto copy = ResManager::Instantiate("Tests/Res/buoy");
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(copy->name(), "buoy(Clone)");
  EXPECT_EQ(copy->transform().childCount(), 1u);
  auto parent = GameObject::Create("harbour");
  auto placed = ResManager::Instantiate<GameObject>("Tests/Res/buoy");
  ASSERT_TRUE(placed);
  // A second call gives a second scene object and does not return the first copy.
  EXPECT_NE(placed, copy);
  EXPECT_EQ(ResManager::Instantiate("Tests/Res/buoy", &parent->transform())->transform().parent(), &parent->transform());
  EXPECT_FALSE(ResManager::Instantiate("Tests/Res/none"));

  auto own = ResManager::Instantiate<engine::Texture2D>("Tests/Res/flag");
  ASSERT_TRUE(own);
  // The caller's copy is separate from the shared texture that Load goes on giving out.
  EXPECT_NE(own, ResManager::Load<engine::Texture2D>("Tests/Res/flag"));
  EXPECT_FALSE(ResManager::Instantiate<engine::Texture2D>("Tests/Res/none"));
}

TEST_F(ResManagerTest, InstantiateComponentCopiesOnlyATemplateThatHasTheComponent) {
  const auto before = engine().objectCount();
  auto source = ResManager::InstantiateComponent<engine::AudioSource>("Tests/Res/buoy");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->gameObject().name(), "buoy(Clone)");
  // The buoy and its lamp: the whole template is copied, though only the root's component is
  // returned.
  EXPECT_EQ(engine().objectCount(), before + 2);

  EXPECT_FALSE(ResManager::InstantiateComponent<engine::Camera>("Tests/Res/buoy"));
  // The component is looked for on the template before copying, so a failed request leaves no
  // object behind to destroy.
  EXPECT_EQ(engine().objectCount(), before + 2);
  EXPECT_EQ(log_.Count("has no Camera"), 1u);
  EXPECT_FALSE(ResManager::InstantiateComponent<engine::AudioSource>("Tests/Res/none"));
}

TEST_F(ResManagerTest, UnloadingLetsGoOfTheAssetAndUnusedAssetsAreReleasedByTheEngine) {
  // An own copy is used because the shared texture could have other holders, and then letting go
  // of one would not free it.
  auto own = ResManager::Instantiate<engine::Texture2D>("Tests/Res/flag");
  // A weak pointer watches without holding, so its expiry shows that `own` was the last holder.
  std::weak_ptr<engine::Texture2D> watch = own;
  ResManager::Unload(own);
  EXPECT_FALSE(own);
  EXPECT_TRUE(watch.expired());
  // Compared with an earlier reading, because the counter need not start at zero.
  const int calls = engine().unloadUnusedAssetsCalls();
  ResManager::UnloadUnusedAssets();
  EXPECT_EQ(engine().unloadUnusedAssetsCalls(), calls + 1);
}

}  // namespace
