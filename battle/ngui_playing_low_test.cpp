/*
 * Checks the small HUD against two real ships and the scene's camera. The fixture builds one
 * widget per control name, wires the HUD's links by hand, and the tests then send input and read
 * the result from the ship, the camera, the sprites or the scene manager. Input goes through the
 * harness, straight into the handlers, or through the engine's key queue.
 */
#include "battle/ngui_playing_low.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/camera_controller.h"
#include "battle/hud_test_fixture.h"
#include "battle/pao.h"
#include "battle/ship_controller.h"
#include "content/scene_manager.h"
#include "core/ui_event.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "ui/harness.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

class LowHudTest : public battle::testing::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    battle::testing::RegisterHudScene("low_hud", {});
    LoadScene("low_hud");
    Step();
    game().time = 600.f;
    hud().GameStart();
    player_ = &MakeShip("mine_ship_01", Vector3(0, 0, 0), 0.f, 0);
    other_ = &MakeShip("alone_ship_01", Vector3(60, 0, 60), 0.f, 2);
    Step();
    auto root = ui::testing::MakeRoot("Low Root");
    int col = 0;
    for (const char* name : {"low_fire", "low_yulei", "low_left", "low_right", "low_scroll"})
      battle::testing::HudControl(*root, name, col++, 4, true, false);
    // The name holds both "up" and "down", so onDrag treats this widget as the gear lever.
    battle::testing::HudControl(*root, "low_up_down", col++, 4, true, false, 100.f);
    low_ = root->AddComponent<NGUIPlayingLow>();
    low_->ship = *player_;
    low_->ship_2 = *other_;
    low_->ca = game().ca;
    low_->xuetiao = GameObject::Create("bar1", &root->transform())->AddComponent<ui::Sprite>();
    low_->xuetiao_2 = GameObject::Create("bar2", &root->transform())->AddComponent<ui::Sprite>();
    low_->gear = GameObject::Create("gear", &root->transform())->AddComponent<ui::Anchor>();
    // Indexed by the ship's dang: a dang of 2 puts the marker at 0.2.
    low_->gears = {0.f, 0.1f, 0.2f, 0.3f};
  }
  GameObject& Control(const std::string& name) { return *ui::harness::Find(name); }
  ShipController* player_ = nullptr;
  ShipController* other_ = nullptr;
  Ref<NGUIPlayingLow> low_;
};

TEST_F(LowHudTest, ControlsDriveTheShipThroughTheHarness) {
  ASSERT_TRUE(ui::harness::Press("low_fire"));
  EXPECT_TRUE(player_->paokong->fire);
  ASSERT_TRUE(ui::harness::Release("low_fire"));
  EXPECT_FALSE(player_->paokong->fire);
  low_->onPress(Control("low_yulei"), true);
  EXPECT_FALSE(player_->paokong->yulei);  // no torpedo control here
  low_->onPress(Control("low_left"), true);
  EXPECT_EQ(player_->move.x, -1.f);
  low_->onPress(Control("low_left"), false);
  EXPECT_EQ(player_->move.x, 0.f);
  low_->onDrag(Control("low_up_down"), Vector2(0, 120));
  EXPECT_EQ(player_->move.y, 1.f);
}

// The press is refused by onPress itself, but onDrag has no hit point check, so the refused gear
// drag depends on DragGearLever. The camera branch does not look at the ship's state.
TEST_F(LowHudTest, ASunkShipTakesNoPressOrGearDragButTheCameraStillTurns) {
  player_->hp = 0.f;
  low_->onPress(Control("low_left"), true);
  EXPECT_EQ(player_->move.x, 0.f);
  low_->onDrag(Control("low_up_down"), Vector2(0, 120));
  EXPECT_EQ(player_->move.y, 0.f);
  low_->onDrag(Control("low_scroll"), Vector2(30, 0));
  // A drag of 30 arrives as a camera move of 10, a third of the distance.
  EXPECT_EQ(game().ca->move, Vector2(10, 0));
}

// The expected fills are 25 / 100 = 0.25 and 150 / 200 = 0.75; different maxima show that each bar
// divides by its own ship's.
TEST_F(LowHudTest, BarsShowBothShipsAtOnceAndClicksDoNothing) {
  player_->max_hp = 100.f;
  player_->hp = 25.f;
  other_->max_hp = 200.f;
  other_->hp = 150.f;
  player_->dang = 2;
  // Called directly, so the bars are read straight after the new values are set, with no frame of
  // ship logic between.
  low_->Update();
  EXPECT_FLOAT_EQ(low_->xuetiao->fillAmount(), 0.25f);
  EXPECT_FLOAT_EQ(low_->xuetiao_2->fillAmount(), 0.75f);
  EXPECT_FLOAT_EQ(low_->gear->relativeOffset.y, 0.2f);
  auto ev = GameObject::Create("quit")->AddComponent<zB::UI::UIEvent>();
  EXPECT_TRUE(low_->ButtonClick(*ev));
}

TEST_F(LowHudTest, EscapeGoesBackToTheLowTierMenu) {
  // The parameters sit in a singleton that outlives a test, so leftovers could satisfy the checks
  // below without the key having worked.
  Korvel::Scenes::SceneManager::GetInstance().RemoveSceneParams("Loading");
  hud().start = false;  // the full HUD of this test scene stays out of it
  engine().input().QueueKeyDown(engine::KeyCode::Escape);
  Step();
  Step();
  const engine::Value p = Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading");
  ASSERT_FALSE(p.IsNone());
  // A size of one shows that nothing besides the scene name is passed along.
  EXPECT_EQ(p.Map().size(), 1u);
  EXPECT_EQ(p.Map().Find("Scene")->AsString(), "low_main");
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
}

}  // namespace
