/*
 * Checks how sprite paths are split, resolved to atlases and applied to sprites, using two
 * templates registered once for the suite. Malformed paths are expected to give none and leave a
 * specific message in the fixture's log, which is how the tests tell one failure from another.
 */
#include "core/ngui_res.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;

class NGUIResTest : public naval::testing::EngineFixture {
 protected:
  static void SetUpTestSuite() {
    engine::Engine::RegisterTemplate("Atlas/NrBattle", [] {
      auto go = GameObject::Create("NrBattle");
      go->AddComponent<ui::Atlas>()->AddSprite("icon_fire", 32, 32);
      return go;
    });
    // Loads correctly but carries no atlas, which separates that failure from a template that does
    // not exist.
    engine::Engine::RegisterTemplate("Atlas/NrPlain", [] { return GameObject::Create("NrPlain"); });
  }
};

TEST_F(NGUIResTest, APathNamesAnAtlasTemplateAndASprite) {
  EXPECT_EQ(NGUIRes::GetSpriteName("Atlas/NrBattle.icon_fire"), "icon_fire");
  auto atlas = NGUIRes::GetAtlas("Atlas/NrBattle.icon_fire");
  ASSERT_TRUE(atlas);
  // Loading again must give the same atlas, so GetAtlas returns the template's own component and
  // not a copy.
  EXPECT_EQ(atlas, engine::Resources::Load<ui::Atlas>("Atlas/NrBattle"));
}

TEST_F(NGUIResTest, EmptyAndMalformedPathsGiveNone) {
  EXPECT_EQ(NGUIRes::GetSpriteName(""), std::nullopt);
  EXPECT_FALSE(NGUIRes::GetAtlas(""));
  // Has to come before the malformed paths below, which do write to the log.
  EXPECT_EQ(log_.Entries().size(), 0u);  // an empty path is no error
  EXPECT_EQ(NGUIRes::GetSpriteName("icon_fire"), std::nullopt);
  EXPECT_TRUE(log_.Contains("sprite path \"icon_fire\" has no point"));
  EXPECT_FALSE(NGUIRes::GetAtlas("Atlas/Nowhere.icon"));
  EXPECT_TRUE(log_.Contains("\"Atlas/Nowhere\" of sprite path \"Atlas/Nowhere.icon\" is no template"));
  EXPECT_FALSE(NGUIRes::GetAtlas("Atlas/NrPlain.icon"));
  EXPECT_TRUE(log_.Contains("is a template without an atlas"));
}

TEST_F(NGUIResTest, SetIconByObjectName) {
  GameObject::Create("buff_icon")->AddComponent<ui::Sprite>();
  NGUIRes::SetIcon("buff_icon", "Atlas/NrBattle.icon_fire");
  EXPECT_EQ(ui::harness::SpriteName("buff_icon"), "icon_fire");
  // The harness checks the name alone; the sprite itself is fetched to check that the atlas
  // arrived too.
  auto sprite = GameObject::Find("buff_icon")->GetComponent<ui::Sprite>();
  EXPECT_TRUE(sprite->isValid());
  EXPECT_EQ(sprite->atlasName(), "NrBattle");

  NGUIRes::SetIcon(Ref<ui::Sprite>(), "Atlas/NrBattle.icon_fire");  // no sprite: nothing
  // No object has this name, so nothing is set and the lookup is logged.
  NGUIRes::SetIcon("nobody", "Atlas/NrBattle.icon_fire");
  EXPECT_TRUE(log_.Contains("no sprite on a scene object named \"nobody\""));
}

}  // namespace
