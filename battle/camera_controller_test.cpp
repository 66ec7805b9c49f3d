// The battle camera rig: drag, scope, aim points, lock and the ships it shows.
#include "battle/camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "battle/battle_test_fixture.h"
#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/type_registry.h"

namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

constexpr float kDt = 1.f / 60.f;
const Vector3 kCameraOffset(0.f, 5.f, -12.f);  // behind and above the pivot

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Stands in for the HUD's after-frame step, which clears the drag.
class DragClearer : public engine::Component {
 public:
  void LateUpdate() override {
    if (auto g = GameController::instance; g && g->ca) g->ca->move = Vector2(0.f);
  }
};

struct Mode {
  bool ai = true;  // a single-player mission
  bool freshman = false;
  bool low = false;
  bool clearer = false;  // a drag-clearing step created before the rig
};

// A battle scene whose rig has its camera: HUD, rig with camera child, battle controller.
void RegisterCameraScene(const std::string& name, bool freshman, bool clearer) {
  engine::Engine::RegisterScene(name, [freshman, clearer] {
    if (clearer) engine::GameObject::Create("hud_step")->AddComponent<DragClearer>();
    auto hud = engine::GameObject::Create("UI Root");
    auto ui = hud->AddComponent<PlayingButton>();
    auto rig = engine::GameObject::Create("CameraRig");
    auto ca = rig->AddComponent<CameraController>();
    auto cam = engine::GameObject::Create("Main Camera", &rig->transform());
    cam->transform().localPosition(kCameraOffset);
    ca->c = cam->AddComponent<engine::Camera>();
    ca->cm = Ref<engine::Transform>(&cam->transform());
    ca->ui = ui;
    auto root = engine::GameObject::Create("GameController");
    auto game = root->AddComponent<GameController>();
    // Online set-up (no mission), the device rules switched on by the test afterwards.
    game->ai = freshman;
    game->freshman = freshman;
    game->ui = ui;
    game->ca = ca;
  });
}

class CameraTest : public battle::testing::BattleTest {
 protected:
  void Load(const Mode& m) {
    const std::string name = std::string("camera_test") + (m.freshman ? "_freshman" : "") + (m.clearer ? "_hud" : "");
    RegisterCameraScene(name, m.freshman, m.clearer);
    LoadScene(name);
    game().ai = m.ai;
    game().low = m.low;
    game().time = 600.f;
  }
  CameraController& rig() { return *game().ca; }

  // The player's ship at the origin heading north, bound as the battle controller binds it.
  ShipController& Player(const Mode& m = {}) {
    Load(m);
    ShipController& s = MakeShip("alone_ship_02", Vector3(0.f), 0.f, 0);
    rig().calc();
    Step(kDt);
    return s;
  }
  // A visible enemy (or, kind 1, an ally) frozen in place, so the geometry stays put.
  // Height of the top of a ship's hull box, where a view ray from above meets it.
  static float HullTop(const ShipController& s) {
    return s.transform().Find("chuanti")->gameObject().GetComponent<engine::BoxCollider>()->bounds().max().y;
  }
  ShipController& Other(const Vector3& at, float heading, int kind = 2) {
    ShipController& s = MakeShip("alone_ship_01", at, heading, kind);
    Step(kDt);
    s.enabled(false);
    s.transform().position(at);
    s.transform().eulerAngles(Vector3(0.f, heading, 0.f));
    s.detected = true;
    return s;
  }
  // Points the rig's pitch and steps one frame without a drag.
  void Pitch(float degrees) {
    rig().eee.x = degrees;
    rig().move = Vector2(0.f);
    Step(kDt);
  }
  bool Drawn(const ShipController& s) {
    for (auto& r : s.GetComponentsInChildren<engine::Renderer>(true))
      if (r && !r->enabled()) return false;
    return true;
  }
};

// --- Lowest pitch and following ----------------------------------------------------------------

TEST_F(CameraTest, CalcSetsTheLowestPitchFromTheRangeAndTurnsToTheShip) {
  ShipController& s = Player();
  s.transform().eulerAngles(Vector3(0.f, 70.f, 0.f));
  s.max_attack_distance = 80.f;
  rig().transform().eulerAngles(Vector3(12.f, 0.f, 0.f));
  const float h = rig().cm->position().y;  // taken before the rig turns
  rig().calc();
  EXPECT_NEAR(rig().y, h, 1e-5f);
  EXPECT_FLOAT_EQ(rig().max_attack_distance, 80.f);
  const float expected = (std::asin(h / 80.f) - std::atan(0.3f / 80.f)) * engine::Mathf::Rad2Deg;
  EXPECT_NEAR(rig().minj, expected, 1e-3f);
  EXPECT_NEAR(rig().eee.x, 0.f, 1e-4f);  // clamped only by the next step
  EXPECT_NEAR(rig().eee.y, 70.f, 1e-3f);
  Step(kDt);
  EXPECT_NEAR(rig().eee.x, rig().minj, 1e-4f);
}

TEST_F(CameraTest, CalcWithARangeWithinTheCameraHeightStaysFinite) {
  ShipController& s = Player();
  for (float range : {0.f, 3.f, rig().cm->position().y}) {
    s.max_attack_distance = range;
    rig().calc();
    EXPECT_TRUE(std::isfinite(rig().minj)) << range;
    Step(kDt);
    EXPECT_TRUE(Finite(rig().eee)) << range;
    EXPECT_TRUE(Finite(rig().mubiao)) << range;
  }
}

TEST_F(CameraTest, TheRigFollowsThePlayerShip) {
  ShipController& s = Player();
  s.transform().position(Vector3(40.f, 0.f, -25.f));
  Step(kDt);
  EXPECT_EQ(rig().transform().position(), Vector3(40.f, 0.f, -25.f));
}

TEST_F(CameraTest, WithoutItsCameraTheRigFollowsButLeavesTheAimAlone) {
  // The shared battle scene's rig has no camera below it.
  Sandbox();
  ShipController& s = MakeShip("alone_ship_02", Vector3(0.f), 0.f, 0);
  ShipController& e = MakeShip("alone_ship_01", Vector3(0.f, 0.f, 40.f), 0.f, 2);  // well within spotting
  rig().mubiao = rig().dajidian = Vector3(7.f, 0.5f, 9.f);
  rig().move = Vector2(30.f, 10.f);
  Step(kDt);
  s.transform().position(Vector3(3.f, 0.f, 4.f));
  Step(kDt);
  EXPECT_EQ(rig().transform().position(), Vector3(3.f, 0.f, 4.f));
  EXPECT_EQ(rig().mubiao, Vector3(7.f, 0.5f, 9.f));
  EXPECT_EQ(rig().dajidian, Vector3(7.f, 0.5f, 9.f));
  EXPECT_FALSE(e.detected);  // the rig does not spot it
  EXPECT_TRUE(log_.Contains("has no camera"));
}

// --- Drag ---------------------------------------------------------------------------------------

struct DragCase {
  const char* name;
  bool low;
  float fov;  // set before the frame; 11 is the scope view
  Vector2 drag;
  float start_pitch;
  float yaw_rate, pitch_rate;  // per unit of drag, before time and sensitivity
  float max_pitch;
};

class CameraDragTest : public CameraTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(CameraDragTest, DragTurnsAtTheViewsRatesWithinItsPitchWindow) {
  const DragCase& k = GetParam();
  Player({.low = k.low});
  rig().c->fieldOfView(k.fov);
  rig().eee = Vector3(k.start_pitch, 30.f, 0.f);
  rig().move = k.drag;
  Step(kDt);
  const float sens = env().Sensitivity();
  const float yaw = 30.f + k.drag.x * kDt * k.yaw_rate * sens;
  const float pitch =
      engine::Mathf::Clamp(k.start_pitch - k.drag.y * kDt * k.pitch_rate * sens, rig().minj, k.max_pitch);
  EXPECT_NEAR(rig().eee.y, yaw, 1e-3f);
  EXPECT_NEAR(rig().eee.x, pitch, 1e-3f);
  EXPECT_NEAR(engine::Mathf::DeltaAngle(rig().transform().eulerAngles().y, yaw), 0.f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Views, CameraDragTest,
    ::testing::Values(DragCase{"normal", false, 50.f, Vector2(12.f, -6.f), 10.f, 2.f, 1.f, 25.f},
                      DragCase{"scope", false, 11.f, Vector2(12.f, -6.f), 10.f, 1.f, 0.5f, 15.f},
                      DragCase{"low", true, 50.f, Vector2(12.f, -6.f), 10.f, 5.f, 3.f, 25.f},
                      DragCase{"barely_not_scope", false, 11.0001f, Vector2(12.f, -6.f), 10.f, 2.f, 1.f, 25.f},
                      DragCase{"normal_top", false, 50.f, Vector2(0.f, -400.f), 24.f, 2.f, 1.f, 25.f},
                      DragCase{"scope_top", false, 11.f, Vector2(0.f, -400.f), 14.f, 1.f, 0.5f, 15.f},
                      DragCase{"low_top", true, 50.f, Vector2(0.f, -400.f), 24.f, 5.f, 3.f, 25.f},
                      DragCase{"normal_floor", false, 50.f, Vector2(0.f, 900.f), 8.f, 2.f, 1.f, 25.f},
                      DragCase{"low_floor", true, 50.f, Vector2(0.f, 900.f), 8.f, 5.f, 3.f, 25.f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, OnTheLowTierTheCameraClearsTheDragItself) {
  Player({.low = true});
  rig().move = Vector2(5.f, 2.f);
  Step(kDt);
  EXPECT_EQ(rig().move, Vector2(0.f));
  const float yaw = rig().eee.y;
  Step(kDt);
  EXPECT_FLOAT_EQ(rig().eee.y, yaw);  // applied once
}

TEST_F(CameraTest, TheDragIsAppliedBeforeTheHudsStepClearsIt) {
  // The clearing step is created first: only the rig's execution order puts the rig ahead.
  EXPECT_LT(engine::TypeRegistry::Get<CameraController>().order, engine::TypeRegistry::Get<DragClearer>().order);
  Player({.clearer = true});
  const float yaw = rig().eee.y;
  rig().move = Vector2(20.f, 0.f);
  Step(kDt);
  EXPECT_EQ(rig().move, Vector2(0.f));
  EXPECT_NEAR(rig().eee.y, yaw + 20.f * kDt * 2.f * env().Sensitivity(), 1e-4f);
}

// --- Aim points -------------------------------------------------------------------------------

TEST_F(CameraTest, TheSeaAimPointIsWhereTheViewMeetsTheAimPlane) {
  Player();
  Pitch(20.f);
  // Camera at (0, 5, -12) from the pivot, pitched 20 degrees down: it meets y = 0.1 at z 14.344.
  EXPECT_NEAR(rig().mubiao.x, 0.f, 1e-3f);
  EXPECT_FLOAT_EQ(rig().mubiao.y, 0.1f);
  EXPECT_NEAR(rig().mubiao.z, 14.3443f, 2e-3f);
  EXPECT_FLOAT_EQ(rig().fy(), 0.1f);
  // The gun aim point rises with range: 0.3 at the ship, 1 from 150 units on.
  EXPECT_NEAR(rig().dajidian.y, engine::Mathf::Lerp(0.3f, 1.f, engine::Magnitude(rig().mubiao) / 150.f), 1e-4f);
  EXPECT_NEAR(rig().dajidian.z, rig().mubiao.z, 1e-5f);
}

TEST_F(CameraTest, TheGunAimPointStopsRisingAt150Units) {
  ShipController& s = Player();
  s.max_attack_distance = 1000.f;
  rig().calc();
  Pitch(rig().minj);
  ASSERT_GT(engine::Magnitude(rig().mubiao), 150.f);
  EXPECT_FLOAT_EQ(rig().dajidian.y, 1.f);
}

TEST_F(CameraTest, AViewThatNeverMeetsTheSeaKeepsTheLastAimPoint) {
  Player();
  Pitch(20.f);
  const Vector3 sea = rig().mubiao;
  // Tilt the camera above the horizon within its rig.
  for (float tilt : {-20.f, -40.f}) {
    rig().cm->localEulerAngles(Vector3(tilt, 0.f, 0.f));
    Pitch(20.f);
    EXPECT_EQ(rig().mubiao, sea) << tilt;
    EXPECT_TRUE(Finite(rig().dajidian)) << tilt;
  }
  Vector3 out(1.f, 2.f, 3.f);
  EXPECT_FALSE(rig().SeaPoint(out));
  EXPECT_EQ(out, Vector3(1.f, 2.f, 3.f));
}

TEST_F(CameraTest, LowTierAimsAtTheSeaOrAComputerShipAndKeepsBothOnAnIsland) {
  Player({.low = true});
  Pitch(20.f);
  EXPECT_NEAR(rig().mubiao.z, 14.3443f, 2e-3f);
  EXPECT_EQ(rig().dajidian, rig().mubiao);  // no lift on the low tier
  const Vector3 sea = rig().mubiao;

  auto rock = engine::GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0.f, 1.f, 14.f));
  rock->AddComponent<engine::BoxCollider>()->size(Vector3(6.f, 2.f, 12.f));
  rig().mubiao = rig().dajidian = Vector3(-1.f);
  Pitch(20.f);
  EXPECT_EQ(rig().mubiao, Vector3(-1.f));
  EXPECT_EQ(rig().dajidian, Vector3(-1.f));
  engine::Destroy(rock);
  Step(kDt);

  ShipController& foe = Other(Vector3(0.f, 0.f, 14.f), 0.f);
  Pitch(20.f);
  EXPECT_EQ(rig().target.get(), &foe.transform());
  EXPECT_NEAR(rig().dajidian.y, HullTop(foe), 1e-3f);
  EXPECT_EQ(rig().mubiao, sea);
  // Looking past every hull and island: the ray misses, the aim falls back to the sea.
  rig().cm->localEulerAngles(Vector3(-40.f, 0.f, 0.f));
  Pitch(20.f);
  EXPECT_EQ(rig().mubiao, sea);
  EXPECT_TRUE(Finite(rig().dajidian));
}

// --- Hull distance and lock -------------------------------------------------------------------

struct HullCase {
  const char* name;
  Vector3 ship;
  float heading;
  Vector3 aim;
  float expected;
};

class HullDistanceTest : public CameraTest, public ::testing::WithParamInterface<HullCase> {};

TEST_P(HullDistanceTest, MeasuresFlatInTheShipsFrameWithTheFullBoxAsMargin) {
  const HullCase& k = GetParam();
  Load({});
  auto obj = engine::GameObject::Create("hull");
  auto box = obj->AddComponent<engine::BoxCollider>();
  box->size(Vector3(2.f, 3.f, 10.f));
  box->center(Vector3(0.f, 0.f, 4.f));  // ignored
  auto s = obj->AddComponent<ShipController>();
  obj->transform().position(k.ship);
  obj->transform().eulerAngles(Vector3(0.f, k.heading, 0.f));
  EXPECT_NEAR(CameraController::HullDistance(k.aim, *s), k.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HullDistanceTest,
    ::testing::Values(HullCase{"centre", Vector3(10, 0, 5), 0.f, Vector3(10, 0.1f, 5), 0.f},
                      HullCase{"within_width", Vector3(10, 0, 5), 0.f, Vector3(11.9f, 0.1f, 14.f), 0.f},
                      HullCase{"abeam", Vector3(10, 0, 5), 0.f, Vector3(15.f, 0.1f, 5), 3.f},
                      HullCase{"ahead", Vector3(10, 0, 5), 0.f, Vector3(10, 0.1f, 19.f), 4.f},
                      HullCase{"corner", Vector3(10, 0, 5), 0.f, Vector3(15.f, 0.1f, 19.f), 5.f},
                      HullCase{"turned", Vector3(10, 0, 5), 90.f, Vector3(24.f, 0.1f, 5), 4.f},
                      HullCase{"turned_abeam", Vector3(10, 0, 5), 90.f, Vector3(10, 0.1f, 10.f), 3.f},
                      HullCase{"height_ignored", Vector3(10, 7, 5), 0.f, Vector3(15.f, 40.f, 5), 3.f}),
    [](const auto& info) { return std::string(info.param.name); });

class LockTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    Player();
    Pitch(20.f);  // view ray to (0, 0.1, 14.3), clear of the ships below
  }
  // An enemy ahead, far from the view ray, whose hull box is `gap` units from aim_ (x only). The
  // box is resized so the distances come out exact.
  ShipController& EnemyAt(float gap, float z = 60.f) {
    ShipController& e = Other(Vector3(0.f, 0.f, z), 0.f);
    e.GetComponent<engine::BoxCollider>()->size(Vector3(2.f, 2.f, 10.f));
    aim_ = Vector3(2.f + gap, 0.1f, z);
    return e;
  }
  void Aim(const Vector3& a, bool moved) {
    rig().mubiao = a;
    rig().findTarget(moved);
  }
  Vector3 aim_{0.f};
};

struct LockCase {
  const char* name;
  float gap;
  bool visible;
  float hp;
  bool locked;
};

class LockTakeTest : public LockTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockTakeTest, ALockIsTakenStrictlyWithinEightUnitsOfAVisibleLiveHull) {
  const LockCase& k = GetParam();
  ShipController& e = EnemyAt(k.gap);
  e.detected = k.visible;
  e.hp = k.hp;
  Aim(aim_, false);
  EXPECT_EQ(rig().target.get() == &e.transform(), k.locked);
  if (k.locked) {
    const Vector3 expected = aim_ - e.transform().position();  // heading 0: no turn
    EXPECT_NEAR(engine::Distance(rig().offset, expected), 0.f, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LockTakeTest,
                         ::testing::Values(LockCase{"inside", 7.9f, true, 100.f, true},
                                           LockCase{"exactly_eight", 8.f, true, 100.f, false},
                                           LockCase{"hidden", 1.f, false, 100.f, false},
                                           LockCase{"sunk", 1.f, true, 0.f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockTest, OfTwoEqualHullsTheEarlierInTheListWins) {
  ShipController& first = Other(Vector3(-5.f, 0.f, 60.f), 0.f);
  ShipController& second = Other(Vector3(5.f, 0.f, 60.f), 0.f);
  Aim(Vector3(0.f, 0.1f, 60.f), false);
  EXPECT_EQ(rig().target.get(), &first.transform());
  // Nearer wins over the order.
  rig().target = nullptr;
  Aim(Vector3(0.5f, 0.1f, 60.f), false);
  EXPECT_EQ(rig().target.get(), &second.transform());
}

TEST_F(LockTest, AHeldLockHoldsToTenUnitsUnlessThePlayerDrags) {
  ShipController& e = EnemyAt(5.f);
  Aim(aim_, false);
  ASSERT_EQ(rig().target.get(), &e.transform());
  struct Case {
    float gap;
    bool moved;
    bool held;
  };
  for (const Case& k : {Case{10.f, false, true}, Case{10.5f, false, false}, Case{9.f, true, false},
                        Case{8.f, true, false}, Case{5.f, true, true}}) {
    rig().target = Ref<engine::Transform>(&e.transform());
    rig().offset = Vector3(0.f);
    Aim(Vector3(2.f + k.gap, 0.1f, 60.f), k.moved);
    EXPECT_EQ(rig().target.get() == &e.transform(), k.held) << k.gap << " moved " << k.moved;
    if (k.held) {
      EXPECT_FLOAT_EQ(rig().offset.x, 2.f + k.gap) << k.gap;
    }
  }
  // Without a drag the locked point of a lock the nearest hull confirms stays where it was taken.
  Aim(Vector3(3.f, 0.1f, 60.f), false);
  EXPECT_FLOAT_EQ(rig().offset.x, 7.f);
  Aim(Vector3(3.f, 0.1f, 60.f), true);
  EXPECT_FLOAT_EQ(rig().offset.x, 3.f);
}

TEST_F(LockTest, AHeldTargetThatGoesHiddenIsDroppedWithoutTheRay) {
  ShipController& e = EnemyAt(9.f);  // held range, but beyond the taking range
  // An island under the view ray: the ray would set the gun aim point on it.
  auto rock = engine::GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0.f, 1.f, 14.f));
  rock->AddComponent<engine::BoxCollider>()->size(Vector3(6.f, 2.f, 12.f));

  rig().target = Ref<engine::Transform>(&e.transform());
  e.detected = false;
  Aim(aim_, false);
  EXPECT_FALSE(rig().target);
  EXPECT_FLOAT_EQ(rig().dajidian.x, aim_.x);  // the lifted sea point
  EXPECT_NEAR(rig().dajidian.y, engine::Mathf::Lerp(0.3f, 1.f, engine::Magnitude(aim_) / 150.f), 1e-4f);

  Aim(aim_, false);  // no lock now: the island takes the gun aim point
  EXPECT_NEAR(rig().dajidian.y, 2.f, 1e-3f);
  EXPECT_NEAR(rig().dajidian.x, 0.f, 1e-3f);
}

TEST_F(LockTest, AHeldTargetThatSankIsLeftAlone) {
  ShipController& e = EnemyAt(30.f);
  rig().target = Ref<engine::Transform>(&e.transform());
  e.hp = 0.f;
  Aim(aim_, false);
  EXPECT_EQ(rig().target.get(), &e.transform());
}

TEST_F(LockTest, TheViewRayOnAComputerShipOfAnotherTeamLocksIt) {
  // Hull under the view ray; its top is hit before the sea.
  ShipController& e = Other(Vector3(0.f, 0.f, 14.f), 0.f);
  Pitch(20.f);
  EXPECT_EQ(rig().target.get(), &e.transform());
  EXPECT_GT(HullTop(e), 0.f);
  EXPECT_NEAR(rig().dajidian.y, HullTop(e), 1e-3f);
  EXPECT_LT(rig().dajidian.z, rig().mubiao.z);
  // The locked point is the hit, turning with the target.
  e.transform().eulerAngles(Vector3(0.f, 30.f, 0.f));
  Pitch(20.f);
  EXPECT_NEAR(engine::Distance(engine::Euler(0.f, 30.f, 0.f) * rig().offset + e.transform().position(),
                               rig().dajidian),
              0.f, 1e-3f);
  EXPECT_FLOAT_EQ(rig().mubiao.y, 0.1f);
}

TEST_F(LockTest, AComputerShipOfTheSameTeamUnderTheViewTakesOnlyTheGunAimPoint) {
  ShipController& mate = Other(Vector3(0.f, 0.f, 14.f), 0.f, 1);
  mate.ai = true;
  mate.team = rig().shc->team;
  Pitch(20.f);
  EXPECT_FALSE(rig().target);
  EXPECT_NEAR(rig().dajidian.y, HullTop(mate), 1e-3f);
}

TEST_F(LockTest, AnyOtherHitTakesTheGunAimPointOnlyWhileNothingIsLocked) {
  // A ship that is not computer-controlled counts like an island.
  ShipController& remote = Other(Vector3(0.f, 0.f, 14.f), 0.f);
  remote.ai = false;
  remote.detected = false;  // and out of the nearest-hull choice
  ShipController& e = EnemyAt(9.f, 200.f);
  Pitch(20.f);
  EXPECT_FALSE(rig().target);
  EXPECT_NEAR(rig().dajidian.y, HullTop(remote), 1e-3f);
  rig().target = Ref<engine::Transform>(&e.transform());
  Aim(aim_, false);  // held: nine units from the hull
  ASSERT_EQ(rig().target.get(), &e.transform());
  EXPECT_FLOAT_EQ(rig().dajidian.z, 200.f);  // the lifted sea point, not the hull under the view
}

TEST_F(LockTest, TheLockTurnsTheYawAtOnceAndThePitchByATenthOfADegree) {
  // Beyond the sea point, off to the right; the hull is long enough to keep the aim in reach.
  ShipController& e = Other(Vector3(8.f, 0.f, 24.f), 0.f);
  rig().target = Ref<engine::Transform>(&e.transform());
  rig().offset = Vector3(0.f);
  float pitch = rig().eee.x;
  Step(kDt);
  EXPECT_NEAR(rig().eee.y, engine::Mathf::Rad2Deg * std::atan2(8.f, 24.f), 1e-2f);
  EXPECT_LE(std::abs(rig().eee.x - pitch), 0.1f + 1e-4f);
  EXPECT_LT(rig().eee.x, pitch);  // the target is farther than the view reached: raise it
  // It settles where the view meets the target's plane at the target.
  for (int i = 0; i < 300 && rig().target; ++i) {
    pitch = rig().eee.x;
    Step(kDt);
    ASSERT_LE(std::abs(rig().eee.x - pitch), 0.1f + 1e-4f);
  }
  ASSERT_EQ(rig().target.get(), &e.transform());
  // The view ray now rests on the hull, which keeps renewing the locked point where it touches.
  const Vector3 locked = e.transform().position() + rig().offset;
  const Vector3 from = rig().cm->position(), f = rig().cm->forward();
  const Vector3 g = from + f * ((locked.y - from.y) / f.y);
  EXPECT_LT(engine::Distance(g, locked), 0.05f);
  // The lock point turns with the target's heading.
  e.transform().eulerAngles(Vector3(0.f, 90.f, 0.f));
  rig().offset = Vector3(0.f, 0.f, 4.f);  // four units ahead of the bow: east now
  Step(kDt);
  EXPECT_NEAR(rig().eee.y, engine::Mathf::Rad2Deg * std::atan2(12.f, 24.f), 1e-2f);
}

TEST_F(LockTest, ALockPointOnThePivotGivesNoNaN) {
  ShipController& e = Other(Vector3(0.f, 0.f, 60.f), 0.f);
  rig().target = Ref<engine::Transform>(&e.transform());
  rig().offset = -e.transform().position();  // the locked point is the rig's own pivot
  Step(kDt, 3);
  EXPECT_TRUE(Finite(rig().eee));
  EXPECT_TRUE(Finite(rig().mubiao));
  EXPECT_TRUE(Finite(rig().dajidian));
}

// The lock's search works the camera's pose out without turning the rig: it must match what the
// transforms give once the rig is turned, bit for bit, or the lock would settle elsewhere.
struct LensCase {
  const char* name;
  Vector3 rig_at;
  Vector3 rig_scale;
  Vector3 lens_angles;  // the camera's own turn on the rig
  Vector3 angles;       // the rig's
};

class LensTest : public CameraTest, public ::testing::WithParamInterface<LensCase> {};

TEST_P(LensTest, TheWorkedOutPoseIsTheTurnedRigsToTheBit) {
  const LensCase& k = GetParam();
  Load({});
  engine::Transform& r = rig().transform();
  r.position(k.rig_at);
  r.localScale(k.rig_scale);
  rig().cm->localEulerAngles(k.lens_angles);
  const std::optional<CameraController::Lens> lens = rig().Mount();
  ASSERT_TRUE(lens);
  Vector3 from(0.f), forward(0.f);
  lens->At(k.angles, from, forward);
  r.eulerAngles(k.angles);
  EXPECT_EQ(from, rig().cm->position());
  EXPECT_EQ(forward, rig().cm->forward());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LensTest,
    ::testing::Values(LensCase{"level", Vector3(0.f), Vector3(1.f), Vector3(0.f), Vector3(0.f)},
                      LensCase{"lock_pitch", Vector3(40.f, 0.f, -25.f), Vector3(1.f), Vector3(0.f),
                               Vector3(12.3456f, 71.f, 0.f)},
                      LensCase{"lowest_pitch", Vector3(-3.5f, 0.2f, 900.f), Vector3(1.f), Vector3(0.f),
                               Vector3(-7.9f, -179.99f, 0.f)},
                      LensCase{"past_half_turn", Vector3(1e4f, 0.f, -1e4f), Vector3(1.f), Vector3(0.f),
                               Vector3(25.f, 359.5f, 0.f)},
                      LensCase{"scaled_rig", Vector3(5.f, 1.f, 5.f), Vector3(1.5f, 0.5f, 2.f), Vector3(0.f),
                               Vector3(3.f, 200.f, 0.f)},
                      LensCase{"shaken_lens", Vector3(0.f, 0.f, 60.f), Vector3(1.f), Vector3(0.7f, -0.3f, 0.2f),
                               Vector3(18.f, 33.f, 0.f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, TheLensIsNotWorkedOutUnderAParentOrForADeeperCamera) {
  Load({});
  auto holder = engine::GameObject::Create("holder");
  rig().transform().SetParent(&holder->transform());
  EXPECT_FALSE(rig().Mount());
  rig().transform().SetParent(nullptr);
  EXPECT_TRUE(rig().Mount());
  auto arm = engine::GameObject::Create("arm", &rig().transform());
  rig().cm->SetParent(&arm->transform());
  EXPECT_FALSE(rig().Mount());
}

TEST_F(LockTest, UnderAParentTheLockTurnsTheRigAsAtTheTopOfTheScene) {
  // The search turns the rig itself there; the lock comes out the same.
  ShipController& e = Other(Vector3(8.f, 0.f, 24.f), 0.f);
  auto lock = [&] {
    rig().target = Ref<engine::Transform>(&e.transform());
    rig().offset = Vector3(0.f);
    rig().eee = Vector3(10.f, 0.f, 0.f);
    rig().transform().eulerAngles(rig().eee);
    Step(kDt);
    return rig().eee;
  };
  const Vector3 at_top = lock();
  auto holder = engine::GameObject::Create("holder");
  rig().transform().SetParent(&holder->transform());
  EXPECT_EQ(lock(), at_top);
}

// The lock's loop skips ships whose hull is surely out of reach by a cheap bound; it must never
// skip one the exact measure would have taken.
struct HullBoundCase {
  const char* name;
  Vector3 ship;
  float heading;
  Vector3 size;
};

class HullBoundTest : public CameraTest, public ::testing::WithParamInterface<HullBoundCase> {};

TEST_P(HullBoundTest, TheBoundRejectsOnlyHullsAtTheLimitOrBeyond) {
  const HullBoundCase& k = GetParam();
  Load({});
  auto obj = engine::GameObject::Create("hull");
  obj->transform().position(k.ship);
  obj->transform().eulerAngles(Vector3(0.f, k.heading, 0.f));
  const engine::Transform& t = obj->transform();
  int rejected = 0;
  for (const float limit : {0.5f, 8.f, 10.f})
    for (float dx = -40.f; dx <= 40.f; dx += 0.25f)
      for (float dz = -40.f; dz <= 40.f; dz += 0.25f) {
        const Vector3 aim(k.ship.x + dx, 0.1f, k.ship.z + dz);
        if (!CameraController::HullBeyond(aim, t, k.size, limit)) continue;
        ++rejected;
        ASSERT_GE(CameraController::HullDistance(aim, t, k.size), limit) << dx << ", " << dz << " limit " << limit;
      }
  EXPECT_GT(rejected, 0);  // the bound does cut work
  // Far off it always rejects; a non-finite place is left to the exact measure.
  EXPECT_TRUE(CameraController::HullBeyond(k.ship + Vector3(500.f, 0.f, 0.f), t, k.size, 8.f));
  EXPECT_FALSE(CameraController::HullBeyond(Vector3(std::nanf(""), 0.f, 0.f), t, k.size, 8.f));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HullBoundTest,
    ::testing::Values(HullBoundCase{"square", Vector3(0.f), 0.f, Vector3(2.f, 3.f, 2.f)},
                      HullBoundCase{"long_turned", Vector3(10.f, 0.f, 5.f), 37.f, Vector3(2.f, 3.f, 10.f)},
                      HullBoundCase{"far_out", Vector3(3000.f, 0.f, -4000.f), 211.f, Vector3(1.5f, 3.f, 12.f)},
                      HullBoundCase{"no_box", Vector3(-20.f, 0.f, 7.f), 90.f, Vector3(0.f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, HullSizeTakesTheShipsOwnBoxThenOneBelowIt) {
  Load({});
  auto obj = engine::GameObject::Create("hull");
  auto s = obj->AddComponent<ShipController>();
  EXPECT_EQ(CameraController::HullSize(*s), Vector3(0.f));
  auto below = engine::GameObject::Create("chuanti", &obj->transform());
  below->AddComponent<engine::BoxCollider>()->size(Vector3(1.f, 2.f, 3.f));
  EXPECT_EQ(CameraController::HullSize(*s), Vector3(1.f, 2.f, 3.f));
  obj->AddComponent<engine::BoxCollider>()->size(Vector3(4.f, 5.f, 6.f));
  EXPECT_EQ(CameraController::HullSize(*s), Vector3(4.f, 5.f, 6.f));
}

// --- Scope ------------------------------------------------------------------------------------

TEST_F(CameraTest, ChangeTogglesTheScopeAndHidesThePlayerShip) {
  ShipController& s = Player();
  EXPECT_EQ(rig().c->fieldOfView(), 50.f);
  EXPECT_FLOAT_EQ(rig().c->nearClipPlane(), 0.3f);
  rig().Change();
  EXPECT_EQ(rig().c->fieldOfView(), 11.f);
  EXPECT_EQ(rig().c->nearClipPlane(), 15.f);
  EXPECT_TRUE(rig().scoped());
  EXPECT_FALSE(Drawn(s));
  rig().Change();
  EXPECT_EQ(rig().c->fieldOfView(), 50.f);
  EXPECT_FLOAT_EQ(rig().c->nearClipPlane(), 0.3f);
  EXPECT_TRUE(Drawn(s));
}

TEST_F(CameraTest, TabAndLeftShiftToggleTheScope) {
  Player();
  engine().input().QueueKeyDown(engine::KeyCode::Tab);
  Step(kDt);
  EXPECT_TRUE(rig().scoped());
  engine().input().QueueKeyDown(engine::KeyCode::LeftShift);
  Step(kDt);
  EXPECT_FALSE(rig().scoped());
}

TEST_F(CameraTest, ChangeBeforeThePlayerShipExistsDoesNothing) {
  Load({});
  Step(kDt);
  ASSERT_FALSE(rig().ship);
  rig().Change();
  EXPECT_EQ(rig().c->fieldOfView(), 50.f);
  engine().input().QueueKeyDown(engine::KeyCode::Tab);
  Step(kDt);
  EXPECT_EQ(rig().c->fieldOfView(), 50.f);
}

TEST_F(CameraTest, ASunkPlayerShipForcesTheNormalViewEveryFrame) {
  ShipController& s = Player();
  rig().Change();
  ASSERT_TRUE(rig().scoped());
  s.hp = 0.f;
  Step(kDt);
  EXPECT_EQ(rig().c->fieldOfView(), 50.f);
  EXPECT_FLOAT_EQ(rig().c->nearClipPlane(), 0.3f);
  EXPECT_TRUE(Drawn(s));
  rig().Change();
  EXPECT_EQ(rig().c->fieldOfView(), 50.f);
  rig().c->fieldOfView(11.f);
  Step(kDt);
  EXPECT_EQ(rig().c->fieldOfView(), 50.f);
}

TEST_F(CameraTest, TheScopeNearPlaneStopsShortOfTheSeaOrAnIslandAhead) {
  Player();
  rig().Change();
  Pitch(10.f);
  const Vector3 cam = rig().cm->position();
  const float sea = cam.y / std::sin(20.f * engine::Mathf::Deg2Rad);  // ten degrees below the view
  EXPECT_NEAR(rig().c->nearClipPlane(), sea, 1e-2f);

  auto rock = engine::GameObject::Create("rock");
  rock->layer(engine::Layers::shan);
  rock->transform().position(Vector3(0.f, 1.f, cam.z + 21.f));  // clear of the ship's hull
  rock->AddComponent<engine::BoxCollider>()->size(Vector3(4.f, 2.f, 4.f));
  Pitch(10.f);
  ASSERT_EQ(rig().cm->position(), cam);
  const float island = engine::Distance(Vector3(cam.x, 0.1f, cam.z + 19.f), cam) - 0.5f;
  ASSERT_LT(island, sea);
  EXPECT_NEAR(rig().c->nearClipPlane(), island, 1e-2f);
  // Beyond 20 units an island does not count.
  rock->transform().position(Vector3(0.f, 1.f, cam.z + 22.5f));
  Pitch(10.f);
  EXPECT_NEAR(rig().c->nearClipPlane(), sea, 1e-2f);
}

// --- Visibility -------------------------------------------------------------------------------

struct ShowCase {
  const char* name;
  bool ai;
  bool freshman;
  bool turret;
  bool detected;
  bool near;
  bool shown;
};

class VisibilityTest : public CameraTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(VisibilityTest, TheRigShowsAndHidesOpposingShips) {
  const ShowCase& k = GetParam();
  Player({.ai = k.ai, .freshman = k.freshman});
  ShipController& e = Other(Vector3(0.f, 0.f, k.near ? 20.f : 2000.f), 0.f);
  if (k.turret) e.type = "turrets";
  game().FindTargets();
  e.xianshi(k.detected);
  Step(kDt);
  EXPECT_EQ(e.detected, k.shown);
  EXPECT_EQ(Drawn(e), k.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VisibilityTest,
    ::testing::Values(ShowCase{"online_lost_contact", false, false, false, true, false, false},
                      ShowCase{"online_in_contact", false, false, false, true, true, true},
                      ShowCase{"online_spotted", false, false, false, false, true, true},
                      ShowCase{"online_unseen", false, false, false, false, false, false},
                      ShowCase{"online_turret_always", false, false, true, false, false, true},
                      ShowCase{"mission_never_hides", true, false, false, true, false, true},
                      ShowCase{"mission_spotted", true, false, false, false, true, true},
                      ShowCase{"tutorial_no_pass", true, true, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Tutorial ---------------------------------------------------------------------------------

TEST_F(CameraTest, TutorialStepFourAdvancesAfterAHundredUnitsOfDrag) {
  Player({.freshman = true});
  game().fresh_step = 4;
  rig().dist = 0.f;
  const float per_frame = 30.f;  // of accumulated drag
  const float x = per_frame / (kDt * 2.f * env().Sensitivity());
  for (int i = 0; i < 3; ++i) {
    rig().move = Vector2(x, 0.f);
    Step(kDt);
  }
  EXPECT_NEAR(rig().dist, 90.f, 1e-2f);
  EXPECT_EQ(game().fresh_step, 4);
  rig().move = Vector2(0.f, -x);  // vertical drag counts at half the horizontal weight
  Step(kDt);
  EXPECT_NEAR(rig().dist, 105.f, 1e-2f);
  EXPECT_EQ(game().fresh_step, 5);
}

TEST_F(CameraTest, TutorialStepSixAdvancesWhenTheViewTouchesTheTargetsHull) {
  Player({.freshman = true});
  game().fresh_step = 6;
  Pitch(20.f);
  EXPECT_EQ(game().fresh_step, 6);  // open sea
  ShipController& e = Other(Vector3(0.f, 0.f, 14.f), 90.f);
  e.team = 1;
  Pitch(20.f);
  ASSERT_EQ(rig().target.get(), &e.transform());
  EXPECT_EQ(game().fresh_step, 7);
}

}  // namespace
