/*
 * Checks what a battle controller has built after loading a mission, an online battle, the low
 * device tier and the tutorial, and how its object pools hand out and take back objects. The tests
 * choose a level or alter its record first, load the scene through the fixture, and then read the
 * controller's public fields. The order matters because the mission is built during the load.
 * Results that come from per-frame work, such as HUD binding, online scores and effect lifetimes,
 * appear only after Step() has advanced the frames.
 */
#include "battle/game_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analytics/recorder.h"
#include "battle/battle_test_fixture.h"
#include "battle/box.h"
#include "battle/changjing.h"
#include "battle/torpedo_controller.h"
#include "core/file_utils.h"
#include "engine/log.h"
#include "engine/time.h"
#include "net/app.h"
#include "online/avatar.h"
#include "online/entity_types.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// Counts the direct children whose own active flag is set, whatever the state of the parent. A
// missing parent gives -1, so a test that expects 0 active objects can't pass merely because the
// pool's parent was never made.
int ActiveCount(const std::string& parent) {
  auto p = GameObject::Find(parent);
  if (!p) return -1;
  int n = 0;
  for (auto* c : p->transform().children()) n += c->gameObject().activeSelf() ? 1 : 0;
  return n;
}

class SetUpTest : public BattleTest {};

TEST_F(SetUpTest, MissionBuildsPoolsShipsWavesCratesAndTasks) {
  env().Level(1);
  GameController& g = LoadBattle(true);
  EXPECT_FALSE(g.low);
  EXPECT_EQ(g.paodans.size(), 200u);
  EXPECT_EQ(g.yuleis.size(), 100u);
  EXPECT_EQ(g.baozhas.size(), 200u);
  EXPECT_EQ(g.shuihuas.size(), 200u);
  EXPECT_EQ(ActiveCount("Paodans"), 0);  // pooled objects wait inactive
  EXPECT_EQ(g.paodans.list().front()->name(), "paodan0");
  EXPECT_EQ(g.paodans.list().back()->name(), "paodan199");
  EXPECT_EQ(g.yuleis.list().back()->name(), "yulei99");
  // The index is the crate type itself, so slot 0 stays empty and types 1 to 4 fill the rest.
  EXPECT_TRUE(g.box[1] && g.box[4] && !g.box[0]);
  EXPECT_TRUE(g.ship_boom && g.ship_foward && g.ship_back && g.paokoupenhuo);

  // Mission 1: map 3, the selected ship, three waves, three crate groups, no teammate.
  ASSERT_TRUE(g.changjing);
  EXPECT_EQ(g.changjing->num, 3);
  ASSERT_TRUE(g.ship);
  EXPECT_TRUE(g.ship->isPlayer);
  EXPECT_FALSE(g.ship->ai);
  EXPECT_EQ(g.ship->alone_id, "");
  EXPECT_FALSE(g.teammate);
  EXPECT_NEAR(engine::Distance(g.ship->transform().position(), g.changjing->ship_position->position()), 0.f, 1e-4f);
  EXPECT_EQ(g.time, 240.f);
  EXPECT_EQ(g.diren_num, 3);
  ASSERT_EQ(g.dr.size(), 3u);
  EXPECT_EQ(g.dr[1].size(), 3u);
  for (const auto& wave : g.dr)
    for (const auto& unit : wave) {
      ASSERT_TRUE(unit);
      EXPECT_FALSE(unit->activeSelf());
    }
  EXPECT_TRUE(g.dr[2][0]->GetComponent<ShipController>()->is_target);
  EXPECT_FALSE(g.dr[0][0]->GetComponent<ShipController>()->is_target);
  EXPECT_EQ(g.sum, 1 + 2 + 3 + 1);
  ASSERT_EQ(g.dj.size(), 3u);
  // A group without crates still holds its place in dj, so dj counts groups while daojus counts
  // crates made. Here that is three groups but a single crate.
  EXPECT_FALSE(g.dj[0][0]);  // {""}: one empty entry
  ASSERT_TRUE(g.dj[1][0]);   // {"1"}
  EXPECT_EQ(g.dj[1][0]->GetComponent<box>()->type, 1);
  EXPECT_EQ(g.daojus.size(), 1u);
  ASSERT_TRUE(g.task1 && g.task2 && g.task3);
  EXPECT_EQ(g.task3->key, "TaskInfo_14");
  EXPECT_FALSE(hud().matching->activeSelf());
  EXPECT_FALSE(env().FirstBattle());

  // The selected ship's stats come from its record at its grades.
  auto* info = env().getShip();
  // Index 0 is the first entry of the grade lists, so these checks rest on the selected ship being
  // at its first grade. Speed is scaled by ten from the record, while hit points are taken as they
  // are.
  EXPECT_EQ(g.ship->max_hp, static_cast<float>(info->hp_list[0]));
  EXPECT_EQ(g.ship->max_speed, info->speed_list[0] * 10.f);
  EXPECT_EQ(g.ship->attack_distance, 30.f);  // the template's value stays

  // One frame later the player ship is bound to the HUD and registered.
  Step();
  Step();
  EXPECT_EQ(hud().ship, g.ship);
  ASSERT_TRUE(g.ship->item);
  // getShipId returns the count before raising it, so the first ship registered gets slot 0.
  EXPECT_EQ(g.ship->id, 0);
  EXPECT_EQ(g.ally_ships->size(), 1u);
}

TEST_F(SetUpTest, FirstPlayMarkerAndReplay) {
  // The recorder has to be attached before the load, because the event is logged while the battle
  // is set up. Its counts run on over both loads: the second leaves the first-play count at 1 and
  // raises the replay count from 0 to 1.
  auto events = analytics::Agent::Current().AttachRecorder();
  env().Level(2);
  LoadBattle(true);
  EXPECT_EQ(FileUtils::getInstance().ReadInt("mission2jinru"), 11);
  EXPECT_EQ(events->Count("Level_Play_First"), 1u);
  EXPECT_EQ(events->Count("Level_Play_Replay"), 0u);
  LoadBattle(true);  // the same mission again
  EXPECT_EQ(events->Count("Level_Play_First"), 1u);
  EXPECT_EQ(events->Count("Level_Play_Replay"), 1u);
}

TEST_F(SetUpTest, CrateGroupsPackTheirCratesAtTheFront) {
  env().Level(1);
  // Edits the loaded level record in place, so it must come before LoadBattle. Empty strings make
  // no crate but keep the group's length: {"2", "", "4"} becomes type 2, type 4, none. The three
  // groups give 1 + 0 + 2 = 3 crates in daojus.
  env().getLevel(1)->daoju = {{"", "3"}, {""}, {"2", "", "4"}};
  GameController& g = LoadBattle(true);
  ASSERT_EQ(g.dj.size(), 3u);
  ASSERT_EQ(g.dj[0].size(), 2u);
  ASSERT_TRUE(g.dj[0][0]);
  EXPECT_EQ(g.dj[0][0]->GetComponent<box>()->type, 3);
  EXPECT_FALSE(g.dj[0][0]->activeSelf());  // kept hidden until its group is placed
  EXPECT_FALSE(g.dj[0][1]);
  ASSERT_EQ(g.dj[1].size(), 1u);
  EXPECT_FALSE(g.dj[1][0]);
  EXPECT_EQ(g.dj[2][0]->GetComponent<box>()->type, 2);
  EXPECT_EQ(g.dj[2][1]->GetComponent<box>()->type, 4);
  EXPECT_FALSE(g.dj[2][2]);
  EXPECT_EQ(g.daojus.size(), 3u);
}

TEST_F(SetUpTest, TeammateStandsBesideThePlayer) {
  // Find a mission with a teammate and a fixed player ship in the content.
  int with_mate = 0;
  // Stops at the first level that names a teammate and skips numbers without a record. If none is
  // found with_mate stays 0, and the assertion below ends the test before a load with level 0.
  for (int l = 1; l <= 40 && !with_mate; ++l)
    if (auto* lv = env().getLevel(l); lv && !lv->teammate.empty()) with_mate = l;
  ASSERT_GT(with_mate, 0);
  env().Level(with_mate);
  GameController& g = LoadBattle(true);
  ASSERT_TRUE(g.teammate);
  const auto& p = g.ship->transform();
  const Vector3 d = g.teammate->transform().position() - p.position();
  // Splits the offset along the player's own axes, so the check holds for any heading. The side
  // distance may be 5 or 6 on either side: -6 passes because its absolute value is 6. Ahead may
  // run from 5 behind to 4 in front.
  const float side = engine::Dot(d, p.right()), ahead = engine::Dot(d, p.forward());
  EXPECT_TRUE(std::fabs(std::fabs(side) - 5.f) < 1e-3f || std::fabs(std::fabs(side) - 6.f) < 1e-3f) << side;
  EXPECT_GE(ahead, -5.f - 1e-3f);
  EXPECT_LE(ahead, 4.f + 1e-3f);
  EXPECT_NEAR(g.teammate->transform().eulerAngles().y, p.eulerAngles().y, 1e-3f);
  EXPECT_FALSE(g.teammate->item);  // registered when the battle starts
}

TEST_F(SetUpTest, FixedPlayerShipIsAScaledUnit) {
  env().Level(3);  // "mine_ship_16"
  GameController& g = LoadBattle(true);
  ASSERT_TRUE(g.ship);
  EXPECT_EQ(g.ship->alone_id, "mine_ship_16");
  auto* unit = env().getAloneShip("mine_ship_16");
  EXPECT_NEAR(g.ship->transform().localScale().x, unit->scale, 1e-6f);
  EXPECT_EQ(g.ship->max_hp, static_cast<float>(unit->hp));
  // A unit's range is its record value times 10 times 0.7, so a record value of 5 would give 35.
  // The selected ship differs: it keeps its template's range.
  EXPECT_NEAR(g.ship->attack_distance, unit->attack_distance * 10.f * 0.7f, 1e-4f);
}

TEST_F(SetUpTest, SecondControllerRemovesItself) {
  GameController& g = LoadBattle(true);
  // The reference reads as none once its component is gone, and the frame below gives the removal
  // time to finish. The instance must still be the first controller, not the late one or none.
  auto extra = GameObject::Create("second")->AddComponent<GameController>();
  Step();
  EXPECT_FALSE(extra);
  EXPECT_EQ(GameController::instance.get(), &g);
}

TEST_F(SetUpTest, OnlineSetUpHasPoolsButNoMission) {
  GameController& g = LoadBattle(false);
  EXPECT_EQ(g.time, -10.f);
  EXPECT_EQ(g.paodans.size(), 200u);
  EXPECT_FALSE(g.ship);
  EXPECT_FALSE(g.changjing);
  EXPECT_TRUE(g.dr.empty());
}

TEST_F(SetUpTest, MissingTemplatesAreLoggedNotFatal) {
  GameController& g = LoadBattle(false);
  EXPECT_FALSE(g.setShip("no_such_unit"));
  EXPECT_FALSE(g.setBox("9"));
  // The log has to name what was missing: the unit by its key, the crate by the template path made
  // from its type.
  EXPECT_TRUE(log_.Contains("no_such_unit"));
  EXPECT_TRUE(log_.Contains("Box/Box9"));
}

// The clock and scores come from the player's avatar; they must follow every property change,
// also a change back to an earlier value, and a re-login's new avatar.
TEST_F(SetUpTest, OnlineClockAndScoresFollowTheAvatarsProperties) {
  GameController& g = LoadBattle(false);
  net::App::Create();
  // Entity types are registered before the first createEntity so that "Avatar" yields a real
  // Avatar. The reference cast in the loop depends on it and would throw on another type.
  online::RegisterEntityTypes();
  auto make_player = [](std::int32_t id) {
    net::Entity* e = net::App::createEntity("Avatar", id);
    net::App::setPlayer(id);
    return e;
  };
  net::Entity* me = make_player(10);
  ASSERT_NE(me, nullptr);
  g.paidui = true;
  struct Case {
    const char* property;
    engine::Value value;
    int team;
    float time;
    int s1, s2;
  };
  // s1 is the player's side: score1 on team 1.
  const std::vector<Case> cases = {
      {"time", engine::Value(120.7f), 0, 120.f, -1, -1}, {"score0", engine::Value(3), 0, 120.f, 3, -1},
      {"score1", engine::Value(5), 0, 120.f, 3, 5},      {"time", engine::Value(119.2f), 0, 119.f, 3, 5},
      {"score0", engine::Value(4), 0, 119.f, 4, 5},      {"score0", engine::Value(3), 0, 119.f, 3, 5},
      {"score0", engine::Value(3), 0, 119.f, 3, 5},      {"score1", engine::Value(5), 1, 119.f, 5, 3},
  };
  // The rows build on one another, since the avatar keeps its earlier properties. A score not yet
  // received reads -1, and the clock drops its fraction, so 120.7 shows as 120. The last row
  // changes only the team: with score0 at 3 and score1 at 5, the pair turns from 3, 5 to 5, 3.
  for (const Case& c : cases) {
    me->setProperty(c.property, c.value);
    dynamic_cast<Avatar&>(*me).team = c.team;
    Step();
    EXPECT_EQ(g.time, c.time) << c.property;
    EXPECT_EQ(g.s1, c.s1) << c.property;
    EXPECT_EQ(g.s2, c.s2) << c.property;
  }
  // A re-login brings a new avatar with its own numbers.
  net::App::removeEntity(10);
  // The old avatar is removed first, so the one the controller holds is gone and it must take the
  // new one. The team isn't set here, and the expected 1 and 2 are the order for team 0.
  net::Entity* again = make_player(11);
  ASSERT_NE(again, nullptr);
  again->setProperty("time", engine::Value(60.f));
  again->setProperty("score0", engine::Value(1));
  again->setProperty("score1", engine::Value(2));
  Step();
  EXPECT_EQ(g.time, 60.f);
  EXPECT_EQ(g.s1, 1);
  EXPECT_EQ(g.s2, 2);
}

class LowTierSetUp : public BattleTest {
 protected:
  // The tier follows from the device model, so the model is supplied through the engine settings
  // rather than by setting the controller's flag after the load.
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.device_model = "HUAWEI MediaPad 10 FHD";  // on the low-device list
    return s;
  }
};

TEST_F(LowTierSetUp, OnlyTenLowShells) {
  GameController& g = LoadBattle(true);
  ASSERT_TRUE(g.low);
  EXPECT_EQ(g.paodans.size(), 10u);
  EXPECT_EQ(g.yuleis.size(), 0u);
  EXPECT_EQ(g.baozhas.size(), 0u);
  EXPECT_EQ(g.time, 20.f);
  EXPECT_FALSE(g.ship);
  EXPECT_FALSE(g.getbaozha(Vector3(0.f)));
  EXPECT_FALSE(g.getShuihua(Vector3(0.f)));
  // Three frames pass without moving the clock, so no mission countdown runs on this tier even
  // though the battle was loaded as single-player.
  Step(1.f / 60.f, 3);
  EXPECT_EQ(g.time, 20.f);
}

// --- Pools ---------------------------------------------------------------------------------------

class PoolTest : public BattleTest {};

TEST_F(PoolTest, ShellsComeFromTheFrontAndGoBackToTheBack) {
  GameController& g = Sandbox();
  auto first = g.getPaodan(Vector3(1, 2, 3));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "paodan0");
  EXPECT_TRUE(first->activeSelf());
  EXPECT_NEAR(first->transform().position().y, 2.f, 1e-6f);
  EXPECT_EQ(g.paodans.size(), 199u);
  g.addPaodan(first);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(g.paodans.list().back(), first);
  // Handed out again only after every shell that was already waiting.
  for (int i = 1; i < 200; ++i) EXPECT_NE(g.getPaodan(Vector3(0.f)), first);
  // The first shell went back behind 199 waiting ones. The loop takes exactly those, leaving it as
  // the 200th take.
  EXPECT_EQ(g.getPaodan(Vector3(0.f)), first);
}

TEST_F(PoolTest, AShellIsNeverPooledTwice) {
  GameController& g = Sandbox();
  auto s = g.getPaodan(Vector3(0.f));
  g.addPaodan(s);
  // The second return must be ignored. A shell listed twice could be handed to two shots at once,
  // and the size would read 201.
  g.addPaodan(s);
  EXPECT_EQ(g.paodans.size(), 200u);
  auto t = g.getYulei(Vector3(0.f));
  g.addYule(t);
  g.addYule(t);
  g.addYule(Ref<GameObject>{});
  EXPECT_EQ(g.yuleis.size(), 100u);
}

TEST_F(PoolTest, AnEmptyPoolGivesNone) {
  GameController& g = Sandbox();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(g.getYulei(Vector3(0.f)));
  // The pool doesn't grow: after its 100 torpedoes are out, the next take gives none, so callers
  // have to check the result.
  EXPECT_FALSE(g.getYulei(Vector3(0.f)));
  EXPECT_TRUE(g.yuleis.empty());
}

TEST_F(PoolTest, ExplosionsAreThinnedPerHalfSecond) {
  GameController& g = Sandbox();
  ASSERT_TRUE(g.getbaozha(Vector3(0, 0, 0)));
  EXPECT_FALSE(g.getbaozha(Vector3(4.9f, 0, 0)));  // refused, no sound
  // The spacing test is strict: 4.9 from the first explosion is refused, exactly 5 is shown. Only
  // shown explosions make a sound, hence two sounds for three calls.
  EXPECT_TRUE(g.getbaozha(Vector3(-5.f, 0, 0)));   // exactly 5 apart is shown
  int sounds = 0;
  for (const auto& s : battle::Sound::Played()) sounds += s.name == "Baozha";
  EXPECT_EQ(sounds, 2);
  // Splashes keep their own list.
  EXPECT_TRUE(g.getShuihua(Vector3(0, 0, 0)));
  EXPECT_FALSE(g.getShuihua(Vector3(1, 0, 0)));
  // After the lists are cleared (more than 0.5 s) the same point is shown again.
  Step(0.1f, 6);
  // This point is only 0.5 from the first explosion, so it would still be refused if the list had
  // outlived the 0.6 seconds stepped.
  EXPECT_TRUE(g.getbaozha(Vector3(0.5f, 0, 0)));
}

TEST_F(PoolTest, EffectsReturnThemselvesAfterTheirLifetime) {
  GameController& g = Sandbox();
  auto e = g.getbaozha(Vector3(0.f));
  ASSERT_TRUE(e);
  EXPECT_EQ(g.baozhas.size(), 199u);
  // Brackets the lifetime instead of fixing it: still shown after 1.4 seconds, back at the end of
  // the pool by 1.7.
  Step(0.1f, 14);
  EXPECT_TRUE(e->activeSelf());
  Step(0.1f, 3);
  EXPECT_FALSE(e->activeSelf());
  EXPECT_EQ(g.baozhas.size(), 200u);
  EXPECT_EQ(g.baozhas.list().back(), e);
}

}  // namespace

namespace {

class TutorialSetUpTest : public battle::testing::BattleTest {};

TEST_F(TutorialSetUpTest, TheSceneShipIsBoundAndTheHintsHidden) {
  // The tutorial scene brings its player ship, pointer and hints; the controller binds and hides.
  engine::Engine::RegisterScene("freshman_test", [] {
    auto hud = engine::GameObject::Create("UI Root");
    auto ui = hud->AddComponent<PlayingButton>();
    auto rig = engine::GameObject::Create("CameraRig");
    auto ca = rig->AddComponent<CameraController>();
    auto ship = engine::Instantiate(*engine::Resources::Load("Ship/Ship_7"));
    auto pointer = engine::GameObject::Create("laaa", &hud->transform())->AddComponent<ui::Widget>();
    auto root = engine::GameObject::Create("GameController");
    // The fields are filled in after the component is added, so the test relies on set-up waiting
    // until this builder has returned. Run earlier, it would find no ship, pointer or hints to
    // bind and hide.
    auto g = root->AddComponent<GameController>();
    g->ai = g->freshman = true;
    g->ui = ui;
    g->ca = ca;
    g->ship = ship->GetComponent<ShipController>();
    ca->ship = engine::Ref<engine::Transform>(&ship->transform());
    g->laaa = pointer;
    for (int i = 0; i < 7; ++i) {
      g->tu[static_cast<std::size_t>(i)] = engine::GameObject::Create("tu" + std::to_string(i), &hud->transform());
      // Gives the hint a child, because the test checks that the child's own flag is cleared as
      // well as the hint's.
      engine::GameObject::Create("inner", &g->tu[static_cast<std::size_t>(i)]->transform());
    }
  });
  LoadScene("freshman_test");
  GameController& g = game();
  EXPECT_FLOAT_EQ(g.laaa->alpha(), 0.01f);
  for (auto& hint : g.tu) {
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_FALSE(hint->transform().GetChild(0).gameObject().activeSelf());
  }
  EXPECT_FALSE(g.changjing);  // no mission is built
  EXPECT_TRUE(g.dr.empty());
  Step();
  Step();
  EXPECT_EQ(hud().ship, g.ship);
  ASSERT_TRUE(g.ship->item);
  EXPECT_EQ(g.ship->id, 0);
}

}  // namespace
