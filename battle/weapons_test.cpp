// Guns, turrets, shells and torpedoes in a device battle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battle/battle_test_fixture.h"
#include "battle/camera_shake.h"
#include "battle/pao.h"
#include "battle/paodan.h"
#include "battle/paota.h"
#include "battle/torpedo.h"
#include "battle/torpedo_controller.h"
#include "battle/traverse.h"
#include "battle/yulei_mianpian.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "net/event.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

constexpr float kDt = 1.f / 60.f;

int Played(const char* name) {
  int n = 0;
  for (const auto& s : battle::Sound::Played()) n += s.name == name;
  return n;
}

// Counts the named refusal events the gun battery fires.
class EventCounter {
 public:
  explicit EventCounter(std::vector<std::string> names) {
    for (const auto& n : names)
      net::Event::registerOut(n, net::Owner{this, "EventCounter"}, n, [this, n] { ++counts_[n]; });
  }
  ~EventCounter() { net::Event::deregisterOut(this); }
  int operator[](const std::string& n) {
    net::Event::ProcessOutEvents();
    return counts_[n];
  }

 private:
  std::map<std::string, int> counts_;
};

class WeaponsTest : public BattleTest {
 protected:
  int ShellsOut() { return GameController::kShellPool - static_cast<int>(game().paodans.size()); }
  Ref<paodan> Shell(const Vector3& at) { return game().getPaodan(at)->GetComponent<paodan>(); }
};

// --- Shells ----------------------------------------------------------------------------------------

TEST_F(WeaponsTest, ShellReachesItsAimAfterTheFlightTime) {
  Sandbox(3);
  const Vector3 start(0, 5, -40), aim(30, 0.5f, 0);
  auto s = Shell(start);
  s->go(start, aim, 2.f, 0.f, 10.f);
  const Vector3 at = s->CalcPosition(2.f);
  EXPECT_NEAR(at.x, aim.x, 1e-3f);
  EXPECT_NEAR(at.y, aim.y, 1e-3f);
  EXPECT_NEAR(at.z, aim.z, 1e-3f);
  Step(0.02f, 99);  // 1.98 s: still in the air, just short of the aim
  EXPECT_TRUE(s->gameObject().activeSelf());
  EXPECT_LT(engine::Distance(s->transform().position(), aim), 1.f);
  Step(0.02f, 20);  // then it falls into the sea
  EXPECT_FALSE(s->gameObject().activeSelf());
  EXPECT_TRUE(s->isluoshui);
  EXPECT_EQ(ShellsOut(), 0);
  EXPECT_EQ(Played("Water"), 1);
}

TEST_F(WeaponsTest, ScatterStaysInsideTheDiamond) {
  Sandbox(3);
  const Vector3 start(0, 2, 0), aim(20, 0, 20);
  auto s = Shell(start);
  for (int i = 0; i < 200; ++i) {
    s->go(start, aim, 1.5f, 3.f, 10.f);
    const Vector3 p = s->CalcPosition(1.5f);
    EXPECT_LE(std::fabs(p.x - aim.x) + std::fabs(p.z - aim.z), 3.f + 1e-3f);
  }
  s->go(start, aim, 1.5f, 2.f, 17.9f);
  EXPECT_EQ(s->shanghai, 17.f);  // the whole part of the damage
}

TEST_F(WeaponsTest, ShellsPassTheirOwnSideAndHitTheEnemy) {
  Sandbox(3);
  ShipController& me = MakeShip("mine_ship_01", Vector3(0, 0, -40), 0.f, 0);
  ShipController& mate = MakeShip("alone_ship_01", Vector3(0, 0, -25), 0.f, 1);
  ShipController& foe = MakeShip("alone_ship_01", Vector3(0, 0, -5), 0.f, 2);
  Step(kDt);
  const float mate_hp = mate.hp, foe_hp = foe.hp;
  // A flat, fast shot along the keel line: it crosses the ally's hull on the way.
  const Vector3 start(0, 1, -33);
  auto s = Shell(start);
  s->go(start, Vector3(0, 0.5f, -5), 0.5f, 0.f, 25.f);
  s->ship = Ref<engine::Transform>(&me.transform());
  s->team = me.team;
  // The HUD gathers a ship's damage for a moment before it shows: read it right after the hit.
  int frames = 0;
  while (foe.hp == foe_hp && frames++ < 40) Step(kDt);
  EXPECT_EQ(hud().sh_text[foe.id], 25);  // the player's shell shows its damage
  Step(kDt, 40 - frames);
  EXPECT_EQ(mate.hp, mate_hp);
  EXPECT_EQ(foe.hp, foe_hp - 25.f);
  EXPECT_FALSE(s->gameObject().activeSelf());
  EXPECT_EQ(Played("Baozha"), 1);
  EXPECT_EQ(Played("Water"), 0);
  EXPECT_EQ(ShellsOut(), 0);
}

TEST_F(WeaponsTest, ShellsNeverHitTheirFiringShip) {
  Sandbox(3);
  ShipController& foe = MakeShip("alone_ship_01", Vector3(0, 0, 0), 0.f, 2);
  Step(kDt);
  const float hp = foe.hp;
  // Fired from inside its own hull toward a point behind it, across its own deck.
  auto s = Shell(Vector3(0, 1, 4));
  s->go(Vector3(0, 1, 4), Vector3(0, 0.2f, -20), 1.f, 0.f, 25.f);
  s->ship = Ref<engine::Transform>(&foe.transform());
  s->team = 5;  // even on another side, the firing ship itself is passed
  Step(kDt, 70);
  EXPECT_EQ(foe.hp, hp);
  EXPECT_EQ(Played("Baozha"), 0);
}

TEST_F(WeaponsTest, ABurstBelowTheSeaMakesOneExplosionAndNoSplash) {
  Sandbox(3);
  auto rock = GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0, 0, 10));
  rock->AddComponent<engine::PrismCollider>()->MakeCylinder(3.f, 6.f);
  // A steep shot that reaches the island's foot in the same step in which it goes under water.
  auto s = Shell(Vector3(0, 8, 0));
  s->go(Vector3(0, 8, 0), Vector3(0, -1.f, 7.5f), 0.8f, 0.f, 10.f);
  Step(0.05f, 30);
  EXPECT_EQ(Played("Baozha"), 1);
  EXPECT_EQ(Played("Water"), 0);
  EXPECT_EQ(game().paodans.size(), static_cast<std::size_t>(GameController::kShellPool));
}

// In a battle the server runs, a shell only looks ahead along its path and flags the first thing
// it would meet there; that look-ahead must see a rock anywhere on it, and nothing beside or beyond.
TEST_F(WeaponsTest, OnlineLookAheadSeesWhatLiesOnItsPath) {
  struct Case {
    const char* what;
    float z;  // along the path: the shell covers 10 units a second, the look-ahead 0.35 s
    float x;  // beside the path
    float bottom;
    bool seen;
  };
  const Case cases[] = {
      {"just ahead", 0.8f, 0.f, 0.f, true},
      {"in the last stretch", 3.5f, 0.f, 0.f, true},
      {"in the last stretch, off its centre", 3.5f, 0.08f, 0.f, true},
      {"beside the last stretch", 3.5f, 0.6f, 0.f, false},
      {"beyond the look-ahead", 5.f, 0.f, 0.f, false},
      {"under the path's arc", 2.f, 0.f, 5.05f, true},
      {"in the arc's rise above the straight line to its end", 2.f, 0.f, 5.33f, true},
      {"above the path's arc", 2.f, 0.f, 5.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox(3);
    game().ai = false;
    auto rock = GameObject::Create("rock");
    rock->layer(engine::Layers::shan);
    rock->transform().position(Vector3(c.x, 0, c.z));
    auto prism = rock->AddComponent<engine::PrismCollider>();
    prism->MakeCylinder(0.1f, 10.f);
    prism->bottom(c.bottom);
    // Level at 5 units high after a second; on the way the arc rises about 0.28 above that.
    auto s = Shell(Vector3(0, 5, 0));
    s->go(Vector3(0, 5, 0), Vector3(0, 5, 10), 1.f, 0.f, 10.f);
    Step(kDt);
    EXPECT_EQ(s->isbaozha, c.seen);
  }
}

// --- Turrets ---------------------------------------------------------------------------------------

class TurretTest : public WeaponsTest {
 protected:
  // Ship_2 has six single-barrel turrets (three forward, three aft).
  ShipController& Player() {
    Sandbox(3);
    ShipController& s = MakeShip("alone_ship_02", Vector3(0, 0, -40), 0.f, 0);
    s.isPlayer = true;
    Step(kDt);
    return s;
  }
  void Aim(const Vector3& p) {
    game().ca->mubiao = p;
    game().ca->dajidian = p;
  }
  void Bear(ShipController& s, const Vector3& p) {
    Aim(p);
    for (int i = 0; i < 600; ++i) {
      Step(kDt);
      bool all = true;
      for (auto& t : s.paokong->paotas) all &= t->f == 0.f;
      if (all) return;
    }
    ADD_FAILURE() << "turrets never came to bear";
  }
  // Waits until this one turret bears on the point.
  void BearOne(paota& t, const Vector3& p) {
    Aim(p);
    for (int i = 0; i < 600 && !(t.f == 0.f && i > 0); ++i) Step(kDt);
    EXPECT_EQ(t.f, 0.f);
  }
  void LoadAll(ShipController& s) {
    for (auto& t : s.paokong->paotas) t->time = 0.f;
  }
};

// A yaw-only rotation reads back as its yaw within the bound the bearing shortcut relies on.
TEST(TurretYaw, YawOnlyRotationsReadBackWithinTheBound) {
  auto off = [](float yaw) {
    const float back = engine::EulerYaw(engine::Euler(0.f, yaw, 0.f));
    const float d = std::fabs(back - battle::WrapDegrees(yaw));
    return std::fmin(d, std::fabs(360.f - d));
  };
  for (float yaw : {0.f, -0.f, 1e-30f, -1e-30f, 1e-7f, -1e-7f, 0.5f, 90.f, 179.99998f, 180.f, 359.99997f, 360.f,
                    360.00003f, -359.99997f, -360.f, 719.99994f, -0.6f, 360.6f, 45.123456f})
    EXPECT_LE(off(yaw), paota::kYawReadBack / 10.f) << yaw;
  for (float yaw = -360.f; yaw < 720.f; yaw += 0.0137f) ASSERT_LE(off(yaw), paota::kYawReadBack / 10.f) << yaw;
}

TEST(TurretYaw, StaysOnBearingOnlyWhereTraverseBearsFromAnyReadBack) {
  const float nan = std::nanf("");
  struct Case {
    float yaw, yt, jj, step;
    bool bears;
  } cases[] = {
      {10.f, 10.3f, 140.f, 0.5f, true},
      {10.f, 9.7f, 140.f, 0.5f, true},
      {10.f, 10.f, 140.f, 0.5f, true},
      {10.f, 10.495f, 140.f, 0.5f, false},  // within the step, not by the margin
      {10.f, 10.6f, 140.f, 0.5f, false},
      {359.9f, 0.2f, 140.f, 0.5f, true},  // across north
      {-0.2f, 359.9f, 140.f, 0.5f, true},  // a set yaw below zero
      {360.2f, 0.1f, 140.f, 0.5f, true},   // and one past a turn
      {139.8f, 140.f, 140.f, 0.5f, true},  // the arc's limit is inside the arc
      {140.f, 140.1f, 140.f, 0.5f, false},  // just outside it
      {200.f, 200.f, 140.f, 0.5f, false},   // dead arc
      {179.9f, 180.1f, 180.f, 0.5f, true},  // a turret without a dead arc
      {10.f, 10.f, 140.f, 0.f, false},      // no time, no step
      {10.f, 10.f, 140.f, 0.005f, false},   // a step below the margin
      {nan, 10.f, 140.f, 0.5f, false},
      {10.f, nan, 140.f, 0.5f, false},
      {10.f, 10.f, 140.f, nan, false},
      {1e9f, 10.f, 140.f, 0.5f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paota::StaysOnBearing(c.yaw, c.yt, c.jj, c.step), c.bears) << c.yaw << " " << c.yt;
    if (!c.bears) continue;
    const float y0 = engine::EulerYaw(engine::Euler(0.f, c.yaw, 0.f));
    const battle::TraverseStep s = battle::Traverse(y0, c.yt, c.jj, c.step, 30.f);
    EXPECT_EQ(s.yaw, c.yt) << c.yaw;
    EXPECT_EQ(s.f, 0.f) << c.yaw;
  }
  // Wherever it says so, Traverse from the read-back yaw bears, all round the circle.
  for (float yaw = -1.f; yaw < 361.f; yaw += 0.25f)
    for (float d = -0.6f; d <= 0.6f; d += 0.01f) {
      const float yt = battle::WrapDegrees(yaw + d);
      if (!paota::StaysOnBearing(yaw, yt, 140.f, 0.5f)) continue;
      const battle::TraverseStep s = battle::Traverse(engine::EulerYaw(engine::Euler(0.f, yaw, 0.f)), yt, 140.f, 0.5f, 30.f);
      ASSERT_TRUE(s.yaw == yt && s.f == 0.f) << yaw << " " << yt;
    }
}

// Each training step sets the rotation and traverse time the full computation gives: the start
// yaw read from the turret's rotation, the look's yaw, and Traverse.
TEST_F(TurretTest, TrainingStepsMatchTheFullComputation) {
  ShipController& s = Player();
  engine::Transform& hull = s.transform();
  struct Frame {
    Vector3 aim;
    float hull_yaw;
    Vector3 hull_at;
    int frames;
  } frames[] = {
      {{60, 0.5f, -40}, 0.f, {0, 0, -40}, 200},    // comes to bear, then holds still
      {{60, 0.5f, -40}, 0.f, {0, 0, -40}, 20},     // an unchanged pose
      {{60, 0.5f, -40}, 10.f, {0, 0, -40}, 5},     // the hull turns under the turrets
      {{0, 0.5f, -120}, 10.f, {0, 0, -40}, 400},   // astern: some swing round, some stop at the arc
      {{-60, 0.5f, 20}, 350.f, {3, 0, -38}, 400},  // across north
  };
  std::uint64_t checked = 0;
  for (const Frame& fr : frames) {
    for (int i = 0; i < fr.frames; ++i) {
      hull.eulerAngles(Vector3(0.f, fr.hull_yaw + 0.01f * static_cast<float>(i % 3), 0.f));
      hull.position(fr.hull_at + Vector3(0.001f * static_cast<float>(i), 0.f, 0.f));
      if (i == fr.frames / 2) s.paokong->paotas.front()->transform().localEulerAngles(Vector3(0.f, 77.f, 0.f));
      for (auto& t : s.paokong->paotas) {
        engine::Transform& tr = t->transform();
        const float y0 = engine::EulerYaw(tr.localRotation());
        const Vector3 here = tr.position();
        const float yt = engine::EulerYaw(tr.LookAtLocalRotation(Vector3(fr.aim.x, here.y, fr.aim.z)));
        const battle::TraverseStep want =
            battle::Traverse(y0, yt, t->jj, t->palstance * engine::Time::deltaTime(), t->palstance);
        const engine::Quaternion want_rotation = engine::Euler(0.f, want.yaw, 0.f);
        t->LookAt(fr.aim);
        const engine::Quaternion got = tr.localRotation();
        ASSERT_EQ(std::memcmp(&got, &want_rotation, sizeof got), 0) << checked;
        ASSERT_EQ(t->f, want.f) << checked;
        ++checked;
      }
    }
  }
}

TEST_F(TurretTest, TurretsRegisterByNumberAndStartUnloaded) {
  ShipController& s = Player();
  auto& battery = *s.paokong;
  ASSERT_EQ(battery.paotas.size(), 6u);
  for (int n = 1; n <= 6; ++n) {
    ASSERT_TRUE(battery.hash.count(n));
    EXPECT_EQ(battery.hash[n]->num, n);
  }
  auto& t = *battery.paotas.front();
  EXPECT_EQ(t.reload_time, s.reload_time);
  EXPECT_NEAR(t.time, s.reload_time - kDt, 1e-4f);  // unloaded at the start
  EXPECT_EQ(t.paokou.size(), 1u);
  EXPECT_NEAR(t.jiange, engine::Mathf::Lerp(3.f, 5.f, s.max_attack_distance / 130.f), 1e-5f);
  EXPECT_TRUE(t.penhuo);  // the player's turrets flash
  EXPECT_FALSE(t.penhuo->activeSelf());
}

TEST_F(TurretTest, APressFiresOneTurretAndAHeldButtonRipples) {
  ShipController& s = Player();
  Bear(s, Vector3(60, 0.5f, -40));  // abeam: every turret bears
  LoadAll(s);
  s.paokong->fire_down = true;
  Step(kDt);
  EXPECT_EQ(ShellsOut(), 1);
  EXPECT_FALSE(s.paokong->fire_down);
  EXPECT_EQ(Played("Fire"), 1);
  // A second press fires the next loaded turret at once, whatever fire_time says.
  s.paokong->fire_down = true;
  Step(kDt);
  EXPECT_EQ(ShellsOut(), 2);
  // Held: one turret every 0.4 s.
  s.paokong->fire = true;
  Step(kDt, 12);  // 0.2 s: fire_time still running
  EXPECT_EQ(ShellsOut(), 2);
  Step(kDt, 13);  // past 0.4 s
  EXPECT_EQ(ShellsOut(), 3);
  Step(kDt, 24);
  EXPECT_EQ(ShellsOut(), 4);
}

TEST_F(TurretTest, RefusalsTellSteeringFromReloading) {
  ShipController& s = Player();
  EventCounter events({"Reload", "Steering"});
  Aim(Vector3(60, 0.5f, -40));  // abeam to starboard: every turret has to turn
  s.paokong->fire_down = true;
  Step(kDt);
  EXPECT_EQ(ShellsOut(), 0);
  EXPECT_EQ(events["Steering"], 1);
  EXPECT_EQ(s.paokong->reload, 0.f);
  EXPECT_EQ(game().ca->p, 0);
  Bear(s, Vector3(60, 0.5f, -40));
  for (auto& t : s.paokong->paotas) t->time = 1.f;
  s.paokong->fire_down = true;
  Step(kDt);
  EXPECT_EQ(events["Reload"], 1);
  EXPECT_GT(s.paokong->reload, 0.f);
  EXPECT_EQ(game().ca->p, 6);
}

TEST_F(TurretTest, NoFireWhileTheClockIsOutButTurretsTrain) {
  ShipController& s = Player();
  Bear(s, Vector3(60, 0.5f, -40));
  LoadAll(s);
  game().time = 0.f;
  s.paokong->fire = true;
  s.paokong->fire_down = true;
  // Astern: the after turrets swing round and bear, the forward ones stop at their arc.
  BearOne(*s.paokong->paotas.back(), Vector3(0, 0.5f, -120));
  EXPECT_EQ(ShellsOut(), 0);
  EXPECT_EQ(s.paokong->paotas.front()->f, battle::kOutOfArc);
  EXPECT_EQ(s.paokong->reload, 1.f);
  EXPECT_EQ(game().ca->p, 3);
}

TEST_F(TurretTest, ASunkShipNeitherTrainsNorFires) {
  ShipController& s = Player();
  LoadAll(s);
  s.hp = 0.f;
  s.paokong->fire = true;
  const float yaw = s.paokong->paotas.front()->transform().localEulerAngles().y;
  Aim(Vector3(60, 0.5f, -40));
  Step(kDt, 30);
  EXPECT_EQ(ShellsOut(), 0);
  EXPECT_EQ(s.paokong->paotas.front()->transform().localEulerAngles().y, yaw);
}

TEST_F(TurretTest, SalvoBeyondRangeUsesTheLongestFlight) {
  ShipController& s = Player();
  auto& t = *s.paokong->paotas.front();
  BearOne(t, Vector3(0, 0.5f, 500));
  t.time = 0.f;
  ASSERT_TRUE(t.kaipao({}));
  // The pool hands out from its front: the shell just launched is the first one.
  Ref<GameObject> obj = GameObject::Find("Paodans/paodan0");
  ASSERT_TRUE(obj);
  Ref<paodan> shell = obj->GetComponent<paodan>();
  const float flight = (500.f - shell->position.z) / shell->v1.z;
  EXPECT_GE(flight, 0.95f * s.paodan_time - 0.05f);
  EXPECT_LE(flight, 1.05f * s.paodan_time + 0.05f);
  EXPECT_NEAR(t.time, t.reload_time, 1e-6f);
}

TEST_F(TurretTest, OnlyThePlayersSalvoShakesTheMainCamera) {
  ShipController& s = Player();
  auto lens = GameObject::Create("main_lens");
  lens->tag("MainCamera");
  lens->AddComponent<engine::Camera>();
  auto shake = lens->AddComponent<cameraShake>();
  Step(kDt);
  ASSERT_FALSE(shake->enabled());  // idle until a salvo
  auto& t = *s.paokong->paotas.front();
  BearOne(t, Vector3(0, 0.5f, 60));
  t.time = 0.f;
  ASSERT_TRUE(t.kaipao2({}));
  EXPECT_FALSE(shake->enabled());
  t.time = 0.f;
  ASSERT_TRUE(t.kaipao({}));
  EXPECT_TRUE(shake->enabled());
  EXPECT_FLOAT_EQ(shake->shake_intensity, cameraShake::kIntensityPerUnit);
}

TEST_F(TurretTest, ComputerTurretKeepsToItsArc) {
  ShipController& s = Player();
  auto& t = *s.paokong->paotas.front();
  t.time = 0.f;
  t.f = 0.f;
  s.paokong->dajidian = Vector3(0, 0.5f, -200);  // dead astern of a bow turret: beyond 140 degrees
  EXPECT_FALSE(t.kaipao2({}));
  EXPECT_EQ(ShellsOut(), 0);
  EXPECT_TRUE(t.kaipao({}));  // the player's shot has no such test
}

TEST_F(TurretTest, ComputerOpensFireOnlyOnAVisibleTargetInClearRange) {
  Sandbox(3);
  ShipController& me = MakeShip("mine_ship_01", Vector3(0, 0, -40), 0.f, 0);
  ShipController& foe = MakeShip("alone_ship_02", Vector3(0, 0, 10), 180.f, 2);
  foe.findTarget();
  me.detected = false;  // not yet visible to the enemy's side
  Step(kDt);
  paota& bow = *foe.paokong->paotas.front();
  for (auto& t : foe.paokong->paotas) t->time = 0.f;
  Step(kDt, 60);
  EXPECT_LE(bow.time, 0.f);  // loaded and bearing, but holding fire
  EXPECT_EQ(ShellsOut(), 0);
  // Behind an island it holds fire too.
  auto rock = GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0, 0, -15));
  rock->AddComponent<engine::PrismCollider>()->MakeCylinder(4.f, 10.f);
  me.detected = true;
  Step(kDt, 5);
  EXPECT_LE(bow.time, 0.f);
  engine::Destroy(rock);
  Step(kDt, 2);
  EXPECT_GT(bow.time, 0.f);  // the salvo went: the turret reloads
  EXPECT_GT(ShellsOut(), 0);
  EXPECT_TRUE(foe.detected);
  EXPECT_EQ(Played("Fire"), 0);  // the computer's salvo is silent
}

// --- Torpedoes -------------------------------------------------------------------------------------

TEST(TorpedoFan, DirectionsSpreadFromMinusFiveToFive) {
  const Vector3 v(0, 0, 10);
  auto angle = [&](int i, int n) {
    const Vector3 d = torpedoController::FanDirection(v, i, n);
    return std::atan2(d.x, d.z) * engine::Mathf::Rad2Deg;
  };
  struct Case {
    int n;
    std::vector<float> want;
  } cases[] = {{1, {0.f}}, {2, {-5.f, 5.f}}, {3, {-5.f, 0.f, 5.f}}, {5, {-5.f, -2.5f, 0.f, 2.5f, 5.f}}};
  for (const auto& c : cases)
    for (int i = 0; i < c.n; ++i) {
      const float a = angle(i, c.n);
      EXPECT_FALSE(std::isnan(a));
      // A positive fan angle turns the direction from +z toward -x here (x cos a - z sin a).
      EXPECT_NEAR(-a, c.want[static_cast<std::size_t>(i)], 1e-3f) << c.n << " " << i;
    }
  EXPECT_EQ(torpedoController::FanDirection(Vector3(0.f), 0, 3), Vector3(0.f));  // no aim, no NaN
}

class TorpedoTest : public WeaponsTest {
 protected:
  ShipController& Destroyer() {
    Sandbox(3);
    ShipController& s = MakeShip("mine_ship_09", Vector3(0, 0, -40), 0.f, 0);
    Step(kDt);
    launcher = s.paokong->tc;
    return s;
  }
  Vector3 Bearing(const ShipController& s, float degrees, float range = 30.f) {
    const float r = degrees * engine::Mathf::Deg2Rad;
    return s.transform().position() + Vector3(std::sin(r), 0, std::cos(r)) * range;
  }
  int TorpedoesOut() { return GameController::kTorpedoPool - static_cast<int>(game().yuleis.size()); }
  battle::Link<torpedoController> launcher;
};

TEST_F(TorpedoTest, BeamTest) {
  ShipController& s = Destroyer();
  ASSERT_TRUE(launcher);
  ASSERT_GT(launcher->num, 1);
  struct Case {
    float bearing;
    int want;
  } cases[] = {{29.f, -1}, {30.5f, 1}, {149.5f, 1}, {151.f, -1}, {-29.f, -1}, {-90.f, 1}, {180.f, -1}, {0.f, -1}};
  for (const auto& c : cases) {
    launcher->time = 0.f;
    EXPECT_EQ(launcher->kaipao(Bearing(s, c.bearing)), c.want) << c.bearing;
  }
  launcher->time = 0.f;
  EXPECT_EQ(launcher->kaipao(Bearing(s, 90.f)), 1);
  EXPECT_EQ(launcher->kaipao(Bearing(s, 90.f)), 0);  // reloading
}

TEST_F(TorpedoTest, ASalvoLaunchesTheFanFromTheSideFacingTheAim) {
  ShipController& s = Destroyer();
  launcher->time = 0.f;
  ASSERT_EQ(launcher->kaipao(Bearing(s, 90.f)), 1);
  EXPECT_EQ(TorpedoesOut(), launcher->num);
  EXPECT_EQ(launcher->time, launcher->interval);
  EXPECT_EQ(Played("Yulei"), 1);
  // Every torpedo starts just off the starboard launch point and runs at 7 units per second.
  for (auto* c : GameObject::Find("Yuleis")->transform().children()) {
    if (!c->gameObject().activeSelf()) continue;
    auto t = c->gameObject().GetComponent<torpedo>();
    EXPECT_NEAR(engine::Distance(t->s_position, launcher->t2->position()), 0.1f, 1e-3f);
    EXPECT_NEAR(engine::Magnitude(t->dir), 7.f, 1e-4f);
    EXPECT_TRUE(t->player);
    EXPECT_TRUE(t->tx->activeSelf());
  }
}

TEST_F(TorpedoTest, TorpedoesHitAnyShipAndExpireWithoutABang) {
  Sandbox(3);
  ShipController& mate = MakeShip("alone_ship_01", Vector3(0, 0, 10), 90.f, 1);
  Step(kDt);
  const float hp = mate.hp;
  auto t = game().getYulei(Vector3(0, 0, 0))->GetComponent<torpedo>();
  t->go(Vector3(0, 0, 0), Vector3(0, 0, 1), 30.f, 120.f, 7.f);
  t->player = true;
  int frames = 0;
  while (mate.hp == hp && frames++ < 180) Step(1.f / 60.f);
  EXPECT_EQ(hud().sh_text[mate.id], 120);  // gathered for the damage number
  Step(1.f / 60.f, 180 - frames);
  EXPECT_EQ(mate.hp, hp - 120.f);  // no side: an ally is hit all the same
  EXPECT_FALSE(t->gameObject().activeSelf());
  EXPECT_EQ(Played("Baozha"), 1);

  auto u = game().getYulei(Vector3(0, 0, -100))->GetComponent<torpedo>();
  u->go(Vector3(0, 0, -100), Vector3(-1, 0, 0), 1.f, 50.f, 7.f);
  StepSeconds(1.1f);
  EXPECT_FALSE(u->gameObject().activeSelf());
  EXPECT_EQ(Played("Baozha"), 1);
  EXPECT_EQ(TorpedoesOut(), 0);
  EXPECT_NEAR(u->calcPosition(1.f).x, -7.f, 1e-4f);
  EXPECT_NEAR(u->calcPosition(1.f).z, -100.f, 1e-4f);
}

TEST_F(TorpedoTest, ComputerLaunchesOnlyWithAClearLine) {
  Sandbox(3);
  MakeShip("mine_ship_01", Vector3(30, 0, -40), 0.f, 0);
  ShipController& dd = MakeShip("alone_boss_14", Vector3(0, 0, -40), 0.f, 2);  // a destroyer with torpedoes
  Step(kDt);
  auto tc = dd.paokong->tc;
  ASSERT_TRUE(tc);
  ASSERT_GT(tc->num, 0);
  dd.findTarget();
  dd.attack_distance = 10.f;  // out of torpedo range
  tc->time = 0.f;
  Step(kDt, 3);
  EXPECT_EQ(TorpedoesOut(), 0);
  dd.attack_distance = 60.f;
  // A ship of its own side between them blocks the launch.
  ShipController& friendly = MakeShip("alone_ship_01", Vector3(15, 0, -40), 0.f, 2);
  Step(kDt, 3);
  EXPECT_EQ(TorpedoesOut(), 0);
  engine::Destroy(friendly.gameObject());
  Step(kDt, 3);
  EXPECT_EQ(TorpedoesOut(), tc->num);
}

TEST_F(TorpedoTest, TheOverlayGoesWithAShipWithoutTorpedoes) {
  Sandbox(3);
  ShipController& s = MakeShip("mine_ship_01", Vector3(0.f), 0.f, 0);
  ASSERT_LE(s.yulei_reload_time, 0.f);
  Ref<YuleiMianpian> arc = game().yl_pian;
  ASSERT_TRUE(arc);
  arc->init(s);
  Step(kDt);
  EXPECT_FALSE(arc);
}

TEST_F(TorpedoTest, OverlayShowsLoadAndBearing) {
  ShipController& s = Destroyer();
  YuleiMianpian& arc = *game().yl_pian;
  arc.init(s);
  ASSERT_TRUE(arc.t1 && arc.t2);
  launcher->time = 1.f;
  Step(kDt);
  EXPECT_EQ(arc.t1->GetColor("_TintColor"), arc.c3);  // reloading: hidden
  launcher->time = 0.f;
  game().ca->transform().eulerAngles(Vector3(0, 10, 0));  // within 30 of the bow
  Step(kDt);
  EXPECT_EQ(arc.t1->GetColor("_TintColor"), arc.c1);
  EXPECT_EQ(arc.t2->GetColor("_TintColor"), arc.c2);
  game().ca->transform().eulerAngles(Vector3(0, 90, 0));
  Step(kDt);
  EXPECT_EQ(arc.t2->GetColor("_TintColor"), arc.c1);
  s.hp = 0.f;
  Step(kDt);
  EXPECT_EQ(arc.t1->GetColor("_TintColor"), arc.c3);
}

}  // namespace

namespace {

using battle::testing::BattleTest;
using engine::Vector3;

class WeaponFaultTest : public BattleTest {};

TEST_F(WeaponFaultTest, AnEmptyShellPoolSkipsTheShellsButNotTheSalvo) {
  Sandbox(3);
  ShipController& me = MakeShip("alone_ship_02", Vector3(0, 0, -40), 0.f, 0);
  Step(1.f / 60.f);
  while (game().getPaodan(Vector3(0, -50, 0))) {
  }
  auto& t = *me.paokong->paotas.front();
  t.time = 0.f;
  t.f = 0.f;
  EXPECT_TRUE(t.kaipao({}));
  EXPECT_EQ(t.time, t.reload_time);
  Step(1.f / 60.f);
}

TEST_F(WeaponFaultTest, ZeroLengthDirectionsGiveNoNaN) {
  Sandbox(3);
  auto t = game().getYulei(Vector3(1, 0, 1))->GetComponent<torpedo>();
  t->go(Vector3(1, 0, 1), Vector3(0.f), 5.f, 10.f, 7.f);
  Step(1.f / 60.f, 3);
  const Vector3 p = t->transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  EXPECT_EQ(p, Vector3(1, 0, 1));  // a torpedo without a heading stays put

  ShipController& me = MakeShip("mine_ship_09", Vector3(0, 0, 0), 0.f, 0);
  Step(1.f / 60.f);
  auto tc = me.paokong->tc;
  tc->time = 0.f;
  EXPECT_EQ(tc->kaipao(tc->transform().position()), -1);  // an aim on the launcher is on no beam

  // An AI ship whose target sits exactly on it.
  ShipController& e = MakeShip("alone_ship_01", Vector3(40, 0, 0), 0.f, 2);
  Step(1.f / 60.f);
  e.targets = nullptr;
  e.target = engine::Ref<engine::Transform>(&e.transform());
  game().ai = true;
  e.zhuanwan_time = 0.f;
  auto keep = e.target;
  Step(1.f / 60.f);
  EXPECT_TRUE(std::isfinite(e.fangx.x) && std::isfinite(e.heading()));
  (void)keep;
}

TEST_F(WeaponFaultTest, MuzzleOrderWrapsAndStaysInRange) {
  Sandbox(3);
  ShipController& me = MakeShip("alone_ship_01", Vector3(0, 0, 0), 0.f, 0);
  Step(1.f / 60.f);
  auto& t = *me.paokong->paotas.front();
  ASSERT_EQ(t.paokou.size(), 2u);
  const auto a = t.StartPosition();
  const auto b = t.StartPosition();
  const auto c = t.StartPosition();
  EXPECT_NE(a[0], b[0]);
  EXPECT_EQ(a[0], c[0]);  // back to the first muzzle
  EXPECT_NEAR(a[1].x, (a[0].x - t.transform().position().x) * t.jiange, 1e-4f);
  EXPECT_EQ(a[1].y, 0.f);
  t.start = 99;  // a stale index starts over at the first muzzle
  EXPECT_EQ(t.StartPosition()[0], a[0]);
}

TEST_F(WeaponFaultTest, StoredGradesOutsideTheListsUseTheNearestGrade) {
  LoadBattle(false);
  auto* info = env().getShip();
  info->ship_level = {9, -3, 7, 12};
  GameController& g = game();
  auto obj = g.setShip("");
  ASSERT_TRUE(obj);
  auto& s = *obj->GetComponent<ShipController>();
  EXPECT_EQ(s.max_hp, static_cast<float>(info->hp_list.front()));
  EXPECT_EQ(s.max_dam, static_cast<float>(info->gun_maxdmg_list.back()));
  EXPECT_EQ(s.reload_time, info->reload_list.back());
}

}  // namespace
