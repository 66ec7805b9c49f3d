#include "battle/ship_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "battle/battle_test_fixture.h"
#include "battle/changjing.h"
#include "battle/ship_animation.h"
#include "battle/steering.h"
#include "engine/physics.h"
#include "engine/time.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

constexpr float kDt = 1.f / 60.f;

class ShipTest : public BattleTest {
 protected:
  // The player's ship on an open stretch of map 3, started (one frame run).
  ShipController& Player(const std::string& key = "mine_ship_01") {
    Sandbox(3);
    ShipController& s = MakeShip(key, Vector3(0, 0, -40), 0.f, 0);
    Step(kDt);
    return s;
  }
};

// --- Registration ------------------------------------------------------------------------------

TEST_F(ShipTest, InitRegistersOnce) {
  ShipController& p = Player();
  ShipController& e = MakeShip("alone_ship_01", Vector3(30, 0, 0), 0.f, 2);
  EXPECT_EQ(p.id, 0);
  EXPECT_EQ(e.id, 1);
  EXPECT_EQ(game().ship_count, 2);
  auto item = e.item;
  e.Init(2);  // a second registration changes nothing
  EXPECT_EQ(e.item, item);
  EXPECT_EQ(game().ship_count, 2);
  EXPECT_EQ(game().enemy_ships->size(), 1u);
  EXPECT_EQ(game().ally_ships->size(), 1u);
  EXPECT_EQ(game().ships[1], item);
  EXPECT_TRUE(p.friend_);
  EXPECT_FALSE(e.friend_);
  EXPECT_EQ(e.team, 1);
  EXPECT_FALSE(e.detected);  // opponents start hidden outside the tutorial
  EXPECT_TRUE(p.left_p && p.right_p && p.forward_p);
  EXPECT_FALSE(p.forward_p->activeSelf());
  EXPECT_TRUE(e.GetComponent<ShipAnimation>());
  EXPECT_EQ(hud().xuetiao_sum, 0);  // this scene's HUD has no bar templates: its pool hands out none
  Step(kDt);
  EXPECT_EQ(e.gameObject().layer(), engine::Layers::team1);
  EXPECT_EQ(p.gameObject().layer(), engine::Layers::team2);
}

TEST_F(ShipTest, AnEleventhShipStaysOutOfTheSlotTable) {
  Sandbox(3);
  for (int i = 0; i < 11; ++i) MakeShip("alone_ship_01", Vector3(10.f * i, 0, 0), 0.f, 2);
  EXPECT_EQ(game().ship_count, 11);
  EXPECT_TRUE(log_.Contains("beyond the 10 ship slots"));
  game().FindTargets();  // walks only the ten slots
  EXPECT_EQ(game().enemy_ships->size(), 11u);
}

TEST_F(ShipTest, TurnRudderRateFollowsTurnRate) {
  struct Case {
    float angle_speed, want;
  } cases[] = {{3.f, 1.f}, {7.5f, 1.5f}, {15.f, 2.f}};
  Sandbox(3);
  for (const auto& c : cases) {
    ShipController& s = MakeShip("alone_ship_01", Vector3(0.f), 0.f, 2);
    s.max_angle_speed = c.angle_speed;
    Step(kDt);
    EXPECT_FLOAT_EQ(s.zhuan_su, c.want) << c.angle_speed;
  }
}

// --- Movement ------------------------------------------------------------------------------------

TEST_F(ShipTest, GearThreeReachesTopSpeedAndMovesAlongTheHeading) {
  ShipController& s = Player();
  s.max_speed = 3.f;
  s.move.y = 1.f;
  Step(kDt);
  EXPECT_EQ(s.dang, 2);
  EXPECT_EQ(s.move.y, 0.f);  // consumed
  s.huandang_time = 0.f;     // the HUD clears the lock with each request
  s.move.y = 1.f;
  Step(kDt);
  EXPECT_EQ(s.dang, 3);
  StepSeconds(4.f);
  EXPECT_FLOAT_EQ(s.speed, 3.f);
  const Vector3 before = s.transform().position();
  Step(kDt, 60);
  const Vector3 after = s.transform().position();
  EXPECT_NEAR(after.z - before.z, 3.f, 1e-2f);
  EXPECT_NEAR(after.x, before.x, 1e-4f);
  EXPECT_EQ(after.y, 0.f);
  EXPECT_NEAR(engine::Magnitude(s.velocity), 3.f, 1e-4f);
}

TEST_F(ShipTest, RudderTurnsInProportionToSpeed) {
  ShipController& s = Player();
  s.max_speed = 2.f;
  s.max_angle_speed = 10.f;
  s.speed = 1.f;        // half speed
  s.dang = 2;           // half ahead holds it
  s.zhuan_su = 1000.f;  // the rudder swings over at once
  s.move.x = 1.f;
  const float h0 = s.heading();
  Step(kDt, 60);
  EXPECT_NEAR(s.heading() - h0, 5.f, 0.2f);  // half of 10 deg/s for 1 s
  EXPECT_TRUE(s.right_p->activeSelf());
  EXPECT_FALSE(s.forward_p->activeSelf());
}

TEST_F(ShipTest, MapBorderHoldsTheShipAndWarnsThePlayer) {
  ShipController& s = Player();
  const float M = game().changjing->map_size;
  s.transform().position(Vector3(1.2f * M, 3.f, 0.f));
  Step(kDt);
  EXPECT_FLOAT_EQ(s.transform().position().x, M);
  EXPECT_EQ(s.transform().position().y, 0.f);
  EXPECT_EQ(hud().border_alarm->text, "Border");
}

TEST_F(ShipTest, RunningAgroundStopsTheShipAndArmsTheBackOff) {
  ShipController& s = Player();
  auto rock = GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0, 0, -25));
  rock->AddComponent<engine::PrismCollider>()->MakeCylinder(4.f, 10.f);
  s.dang = 3;
  bool stopped = false;
  for (int i = 0; i < 60 * 10 && !stopped; ++i) {
    Step(kDt);
    stopped = hud().border_alarm->text == "Collision";
  }
  ASSERT_TRUE(stopped);
  // The contact (in the physics step) stopped it; this frame's own step has moved it on a little.
  EXPECT_NEAR(s.daotui, ShipController::kBackOffDistance, 0.01f);  // the island is right ahead
  EXPECT_LE(s.speed, s.max_speed * battle::kGearAcceleration * kDt + 1e-5f);
  // The ship never sails into the island: its bow stays outside the rock.
  const float bow = s.transform().position().z + 0.5f * 12.5f;
  EXPECT_LT(bow, -25.f - 4.f + 0.5f);
}

TEST_F(ShipTest, ClockAtZeroFreezesShipsAndGuns) {
  ShipController& s = Player();
  s.speed = 2.f;
  s.paokong->fire_down = true;
  s.move = engine::Vector2(1.f, 1.f);
  game().time = 0.f;
  const Vector3 before = s.transform().position();
  Step(kDt, 10);
  EXPECT_EQ(s.transform().position(), before);
  EXPECT_FALSE(s.paokong->fire_down);
  EXPECT_EQ(s.move, engine::Vector2(0.f));
}

TEST_F(ShipTest, NothingMovesBeforeTheHudStarts) {
  ShipController& s = Player();
  hud().start = false;
  s.speed = 2.f;
  const Vector3 before = s.transform().position();
  Step(kDt, 10);
  EXPECT_EQ(s.transform().position(), before);
}

TEST_F(ShipTest, ZeroFrameTimeGivesNoNaN) {
  ShipController& s = Player();
  ShipController& e = MakeShip("alone_ship_01", Vector3(0, 0, 40), 180.f, 2);
  e.xianshi(true);
  s.dang = 3;
  Step(kDt, 5);
  engine::Time::timeScale(0.f);
  Step(kDt, 5);
  engine::Time::timeScale(1.f);
  for (ShipController* sc : {&s, &e}) {
    const Vector3 p = sc->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(sc->speed));
    EXPECT_TRUE(std::isfinite(sc->velocity.x));
  }
}

TEST_F(ShipTest, TheTutorialHoldsAndLeadsThePlayerShip) {
  ShipController& s = Player();
  ShipController& e = MakeShip("alone_ship_01", Vector3(0, 0, 40), 180.f, 2);
  Step(kDt);
  game().freshman = true;
  game().fresh_step = 1;
  s.speed = 2.f;
  e.speed = 2.f;
  const Vector3 at = s.transform().position(), e_at = e.transform().position();
  Step(kDt, 10);
  EXPECT_EQ(s.transform().position(), at);  // every ship holds still before step 2
  EXPECT_EQ(e.transform().position(), e_at);

  game().fresh_step = 2;
  s.speed = 0.f;
  s.dang = 1;
  s.move = engine::Vector2(1.f, -1.f);  // a turn and a reverse request
  Step(kDt);
  EXPECT_EQ(s.dang, 1);      // no reverse in the tutorial
  EXPECT_EQ(s.zuoyou, 0.f);  // and no turning
  EXPECT_TRUE(s.forward_p->activeSelf());
  EXPECT_EQ(e.transform().position(), e_at);  // AI ships do nothing in the tutorial

  game().fresh_step = 3;
  s.move.x = 0.f;
  const float h0 = s.heading();
  Step(kDt, 5);
  EXPECT_TRUE(s.right_p->activeSelf());
  EXPECT_FALSE(s.forward_p->activeSelf());
  EXPECT_EQ(s.heading(), h0);  // waits for the right-turn press
  s.move.x = 1.f;
  Step(kDt, 60);
  EXPECT_NEAR(s.heading() - h0, 4.f, 0.1f);
  EXPECT_EQ(s.speed, s.max_speed);
  EXPECT_EQ(s.dang, 3);

  game().fresh_step = 4;
  const Vector3 held = s.transform().position();
  Step(kDt, 5);
  EXPECT_EQ(s.transform().position(), held);
  EXPECT_FALSE(s.right_p->activeSelf());
}

// --- Damage, sinking, destruction ----------------------------------------------------------------

TEST_F(ShipTest, DamageReturnsWhatWasRemovedAndSinksAtZero) {
  Sandbox(3);
  ShipController& e = MakeShip("alone_ship_01", Vector3(0.f), 0.f, 2);
  Step(kDt);
  e.hp = 100.f;
  EXPECT_EQ(e.dam(30.f), 30.f);
  EXPECT_EQ(e.dam(70.f), 70.f);  // exactly the rest sinks it
  EXPECT_EQ(e.hp, 0.f);
  EXPECT_EQ(e.dam(10.f), 0.f);                // a sunk ship takes no more
  EXPECT_EQ(game().enemy_ships->size(), 0u);  // the battle took it off the list
  EXPECT_TRUE(e.GetComponent<ShipAnimation>()->dead);
}

TEST_F(ShipTest, OverkillReturnsOnlyTheHitPointsLeft) {
  Sandbox(3);
  ShipController& e = MakeShip("alone_ship_01", Vector3(0.f), 0.f, 2);
  Step(kDt);
  e.hp = 40.f;
  EXPECT_EQ(e.dam(500.f), 40.f);
}

TEST_F(ShipTest, SunkObjectsAreDestroyedAfterOneOrFiveSeconds) {
  Sandbox(3);
  Ref<ShipController> turret = MakeShip("alone_turrets_01", Vector3(30, 0, 0), 0.f, 2);
  Ref<ShipController> ship = MakeShip("alone_ship_01", Vector3(-30, 0, 0), 0.f, 2);
  Step(kDt);
  turret->dam(1e6f);
  ship->dam(1e6f);
  StepSeconds(0.9f);
  EXPECT_TRUE(turret);
  StepSeconds(0.2f);
  EXPECT_FALSE(turret);
  StepSeconds(3.8f);
  EXPECT_TRUE(ship);
  StepSeconds(0.2f);
  EXPECT_FALSE(ship);
}

TEST_F(ShipTest, SinkingLowersAndRollsTheBattery) {
  Sandbox(3);
  ShipController& e = MakeShip("alone_ship_01", Vector3(0.f), 0.f, 2);
  Step(kDt);
  engine::Transform& battery = e.paokong->transform();
  const float y0 = battery.position().y;
  e.dam(1e6f);
  StepSeconds(4.9f, 60.f);
  auto& anim = *e.GetComponent<ShipAnimation>();
  EXPECT_NEAR(y0 - battery.position().y, 0.5f * 4.9f, 0.05f);
  const float roll = battery.eulerAngles().z;
  const float rolled = anim.zuo > 0.f ? roll : 360.f - roll;
  EXPECT_NEAR(rolled, 18.f * 4.9f, 1.5f);
}

TEST_F(ShipTest, TurretExplodesInPlace) {
  Sandbox(3);
  ShipController& t = MakeShip("alone_turrets_01", Vector3(0.f), 0.f, 2);
  Step(kDt);
  t.dam(1e6f);
  auto& anim = *t.GetComponent<ShipAnimation>();
  EXPECT_FALSE(anim.dead);
  ASSERT_TRUE(anim.g);
  EXPECT_TRUE(anim.g->activeSelf());
  bool die_sound = false;
  for (const auto& s : battle::Sound::Played()) die_sound |= s.name == "Die";
  EXPECT_TRUE(die_sound);
}

TEST_F(ShipTest, RespawnRestoresTheShip) {
  Sandbox(3);
  ShipController& e = MakeShip("alone_ship_01", Vector3(0.f), 0.f, 2);
  Step(kDt);
  game().ai = false;  // online: the server decides sinkings and respawns
  auto& anim = *e.GetComponent<ShipAnimation>();
  anim.die();
  Step(kDt, 30);
  anim.relive();
  EXPECT_FALSE(anim.dead);
  EXPECT_EQ(e.paokong->transform().localPosition(), Vector3(0.f));
  EXPECT_EQ(e.dang, 1);
  EXPECT_EQ(e.speed, 0.f);
  EXPECT_TRUE(e.is_wudi);
  EXPECT_FALSE(e.detected);
  for (auto& t : e.paokong->paotas) EXPECT_EQ(t->time, 0.f);  // loaded at once
  StepSeconds(5.1f);
  EXPECT_FALSE(e.is_wudi);
}

// Where a respawn puts the sinking part back: the battery after a sinking; without one the hull
// model's mesh collider among the children, never the ship's own; the ship stays where it is.
TEST_F(ShipTest, RespawnResetsOnlyTheSinkingPart) {
  struct Case {
    const char* what;
    bool sunk;
    bool root_mesh;   // a mesh collider on the ship's own object
    bool hull_mesh;   // and one on a child, moved off its place
  };
  const Case cases[] = {
      {"after a sinking", true, false, false},
      {"no sinking, no mesh collider", false, false, false},
      {"no sinking, only the ship's own mesh collider", false, true, false},
      {"no sinking, a hull mesh collider", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox(3);
    game().ai = false;  // online: the server decides sinkings and respawns
    const Vector3 at(40.f, 0.f, 25.f);
    ShipController& e = MakeShip("alone_ship_01", at, 30.f, 2);
    Step(kDt);
    if (c.root_mesh) e.gameObject().AddComponent<engine::MeshCollider>();
    Ref<GameObject> model;
    if (c.hull_mesh) {
      model = GameObject::Create("model", &e.transform());
      model->AddComponent<engine::MeshCollider>();
      model->transform().localPosition(Vector3(0.f, -2.f, 0.f));
      model->transform().localEulerAngles(Vector3(0.f, 0.f, 40.f));
    }
    auto& anim = *e.GetComponent<ShipAnimation>();
    if (c.sunk) {
      anim.die();
      Step(kDt, 30);
      ASSERT_LT(e.paokong->transform().localPosition().y, 0.f);
    }
    const Vector3 battery = e.paokong->transform().localPosition();
    const Vector3 where = e.transform().position();
    const float heading = e.transform().eulerAngles().y;
    anim.relive();
    EXPECT_FALSE(anim.dead);
    EXPECT_EQ(e.transform().position(), where);
    EXPECT_EQ(e.transform().eulerAngles().y, heading);
    if (c.sunk) EXPECT_EQ(e.paokong->transform().localPosition(), Vector3(0.f));
    else EXPECT_EQ(e.paokong->transform().localPosition(), battery);
    if (model) {
      EXPECT_EQ(anim.tt.get(), &model->transform());
      EXPECT_EQ(model->transform().localPosition(), Vector3(0.f));
      EXPECT_NEAR(model->transform().localEulerAngles().z, 0.f, 1e-4f);
    } else if (!c.sunk) {
      EXPECT_FALSE(anim.tt);
    }
  }
}

// --- Crate bonuses -----------------------------------------------------------------------------

TEST_F(ShipTest, HealFillsToMaximumOnly) {
  ShipController& s = Player();
  s.hp = 0.8f * s.max_hp;
  s.buff(1);
  EXPECT_EQ(s.hp, s.max_hp);
}

TEST_F(ShipTest, SpeedCratesDoNotStackAndRestartTheirTime) {
  ShipController& s = Player();
  const float top = s.max_speed;
  s.buff(3);
  EXPECT_FLOAT_EQ(s.max_speed, top + 0.3f);
  EXPECT_EQ(hud().sudu->t, 30.f);
  StepSeconds(10.f);
  s.buff(3);
  EXPECT_FLOAT_EQ(s.max_speed, top + 0.3f);
  StepSeconds(29.f);
  EXPECT_FLOAT_EQ(s.buff_speed, 0.3f);  // 39 s after the first, 29 after the second
  StepSeconds(1.2f);
  EXPECT_EQ(s.buff_speed, 0.f);
  EXPECT_FLOAT_EQ(s.max_speed, top);
}

TEST_F(ShipTest, DamageCrateRunsThirtySeconds) {
  ShipController& s = Player();
  s.buff(2);
  EXPECT_FLOAT_EQ(s.buff_damage, 0.3f);
  EXPECT_EQ(hud().gongji->t, 30.f);
  s.buff(4);  // silver: nothing on the ship
  s.buff(7);
  StepSeconds(30.2f);
  EXPECT_EQ(s.buff_damage, 0.f);
}

// --- Visibility and wake ---------------------------------------------------------------------------

TEST_F(ShipTest, AlliesStayDrawnWhenHidden) {
  ShipController& s = Player();
  s.xianshi(false);
  EXPECT_FALSE(s.detected);
  for (auto& r : s.meshs) EXPECT_TRUE(r->enabled());
  ShipController& e = MakeShip("alone_ship_01", Vector3(40, 0, 0), 0.f, 2);
  ASSERT_FALSE(e.meshs.empty());
  for (auto& r : e.meshs) EXPECT_FALSE(r->enabled());
  e.xianshi(true);
  for (auto& r : e.meshs) EXPECT_TRUE(r->enabled());
  e.xianshi2(false);
  EXPECT_TRUE(e.detected);
  for (auto& r : e.meshs) EXPECT_FALSE(r->enabled());
}

TEST_F(ShipTest, SpottingRangeAndIslands) {
  Sandbox(3);
  ShipController& viewer = MakeShip("alone_ship_01", Vector3(-50, 0, -20), 0.f, 1);
  ShipController& seen = MakeShip("alone_ship_01", Vector3(50, 0, -20), 0.f, 2);
  seen.findTarget();
  Step(kDt);
  viewer.detected_distance = 60.f;
  seen.be_detected_distance = 50.f;
  EXPECT_TRUE(seen.isEnemiesNearBy(0));  // 100 apart, seen within 60 + 50
  viewer.detected_distance = 40.f;
  EXPECT_FALSE(seen.isEnemiesNearBy(0));
  EXPECT_TRUE(seen.isEnemiesNearBy(30));  // the margin that keeps a shown ship shown online
  viewer.detected_distance = 60.f;
  // An island across the line 3 units above the water hides it.
  auto rock = GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0, 0, -20));
  rock->AddComponent<engine::PrismCollider>()->MakeCylinder(5.f, 10.f);
  EXPECT_FALSE(seen.isEnemiesNearBy(0));
  engine::Destroy(rock);
  Step(kDt);
  EXPECT_TRUE(seen.isEnemiesNearBy(0));
  viewer.hp = 0.f;  // a sunk ship sees nothing
  EXPECT_FALSE(seen.isEnemiesNearBy(0));
}

// The sight line answers as the line cast does while its ends drift past, round and across an
// island, and sees islands made or removed after a clear sweep.
TEST_F(ShipTest, IslandSightAnswersAsTheLineCast) {
  Sandbox(3);
  const int shan = engine::LayerBit(engine::Layers::shan);
  auto rock = GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0, 0, 200));
  rock->AddComponent<engine::PrismCollider>()->MakeCylinder(5.f, 10.f);
  Step(kDt);
  struct Path {
    Vector3 a, b;      // start of the ends
    Vector3 da, db;    // their drift per query
    int queries;
  } paths[] = {
      {{-50, 3, 180}, {50, 3, 180}, {0, 0, 0.05f}, {0, 0, 0.05f}, 800},   // the line sweeps across the island
      {{-50, 3, 215}, {50, 3, 215}, {0, 0, -0.3f}, {0, 0, -0.3f}, 120},   // faster, from the other side
      {{-50, 3, 206}, {50, 3, 206}, {0.2f, 0, 0}, {-0.2f, 0, 0}, 200},   // grazing, the ends closing in
      {{-8, 3, 200}, {8, 3, 200}, {0, 0, 0.1f}, {0, 0, 0.1f}, 150},      // short lines through it
      {{0, 3, 190}, {0, 3, 190}, {0, 0, 0}, {0, 0, 0}, 3},               // a point
      {{-50, 3, 100}, {50, 3, 100}, {0, 0, 0.001f}, {0.4f, 0, 0}, 300},  // one end still, far from it
  };
  std::vector<Path> all(std::begin(paths), std::end(paths));
  // Lines closing in on the island from sweeps made at every distance: one stale answer shows.
  for (int k = 0; k < 8; ++k) {
    const float z = 185.f + 0.37f * static_cast<float>(k);
    all.push_back({{-50, 3, z}, {50, 3, z}, {0, 0, 0.05f}, {0, 0, 0.05f}, 300});
    all.push_back({{-50, 3, z}, {-20, 3, z}, {0, 0, 0.02f}, {0.2f, 0, 0.08f}, 200});
  }
  IslandSight sight;
  for (const Path& p : all) {
    Vector3 a = p.a, b = p.b;
    for (int i = 0; i < p.queries; ++i) {
      ASSERT_EQ(sight.Blocked(a, b, shan), engine::Physics::Linecast(a, b, shan)) << a.z << " " << b.z;
      a += p.da;
      b += p.db;
    }
  }
  // A clear line, then an island made across it, then the island gone.
  const Vector3 a(-50, 3, 100), b(50, 3, 100);
  EXPECT_FALSE(sight.Blocked(a, b, shan));
  EXPECT_FALSE(sight.Blocked(a, b, shan));
  auto wall = GameObject::Create("new rock");
  wall->layer(engine::Layers::shan);
  wall->transform().position(Vector3(0, 0, 100));
  wall->AddComponent<engine::PrismCollider>()->MakeCylinder(3.f, 10.f);
  EXPECT_TRUE(sight.Blocked(a, b, shan));
  engine::Destroy(wall);
  Step(kDt);
  for (int i = 0; i <= IslandSight::kNearWait + 1; ++i) EXPECT_FALSE(sight.Blocked(a, b, shan));
  // A clear sweep of one layer mask does not answer for another.
  auto fence = GameObject::Create("fence");
  fence->layer(engine::Layers::qiang);
  fence->transform().position(Vector3(0, 0, 100));
  fence->AddComponent<engine::BoxCollider>()->size(Vector3(2, 12, 2));
  for (int i = 0; i <= IslandSight::kNearWait + 1; ++i) EXPECT_FALSE(sight.Blocked(a, b, shan));
  EXPECT_TRUE(sight.Blocked(a, b, engine::LayerBit(engine::Layers::qiang)));
  EXPECT_TRUE(sight.Blocked(a, b, shan | engine::LayerBit(engine::Layers::qiang)));
}

// A hull turned from outside holds its new heading: the heading is read from the rotation it has.
TEST_F(ShipTest, AHullTurnedFromOutsideKeepsItsNewHeading) {
  ShipController& s = Player();
  s.speed = 2.f;
  Step(kDt, 5);
  EXPECT_NEAR(s.heading(), 0.f, 1e-3f);
  s.transform().eulerAngles(Vector3(0.f, 90.f, 0.f));
  EXPECT_EQ(s.heading(), engine::EulerYaw(s.transform().rotation()));
  Step(kDt, 5);
  EXPECT_NEAR(s.heading(), 90.f, 1e-3f);
  EXPECT_NEAR(s.transform().forward().x, 1.f, 1e-4f);
  s.transform().eulerAngles(Vector3(0.f, 0.f, 0.f));  // and back to the heading it held first
  Step(kDt);
  EXPECT_NEAR(s.heading(), 0.f, 1e-3f);
  EXPECT_EQ(s.heading(), engine::EulerYaw(s.transform().rotation()));
}

TEST_F(ShipTest, WakeRunsOnVisibleShipsUnderWay) {
  ShipController& s = Player();
  ASSERT_FALSE(s.ps.empty());
  s.speed = 0.5f;
  s.ztgaibian();
  EXPECT_FALSE(s.tx_play);
  s.speed = 0.6f;
  s.ztgaibian();
  EXPECT_TRUE(s.tx_play);
  for (auto& p : s.ps) EXPECT_TRUE(p->enableEmission());
}

}  // namespace
