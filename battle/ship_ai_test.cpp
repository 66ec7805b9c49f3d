// The ship AI in a device battle: targets, steering, obstacle probes, back-off and speed.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_test_fixture.h"
#include "engine/physics.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

constexpr float kDt = 1.f / 60.f;

class ShipAITest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    Sandbox(3);
  }
  // An enemy at a pose with a fixed preferred side, started.
  ShipController& Enemy(const Vector3& at, float heading, float zuo = 1.f) {
    ShipController& e = MakeShip("alone_ship_01", at, heading, 2);
    Step(kDt);
    // Decide afresh from here on, with the side the case asks for.
    e.zuo = zuo;
    e.zhuanwan = 0.f;
    e.zhuanwan_time = 0.f;
    e.flow = true;
    e.findTarget();
    return e;
  }
  ShipController& Ally(const Vector3& at) {
    ShipController& a = MakeShip("alone_ship_01", at, 0.f, 1);
    a.ai = false;  // a sitting target
    a.isPlayer = true;
    return a;
  }
  static Ref<GameObject> Wall(const Vector3& at, const Vector3& size) {
    auto w = GameObject::Create("wall");
    w->layer(engine::Layers::qiang);
    w->transform().position(at);
    w->AddComponent<engine::BoxCollider>()->size(size);
    return w;
  }
};

TEST_F(ShipAITest, WithoutOpponentsItHeadsForTheOrigin) {
  ShipController& e = Enemy(Vector3(0, 0, -60), 90.f);
  Step(kDt);
  ASSERT_TRUE(e.target);
  EXPECT_EQ(e.target->gameObject().name(), "null_target");
  EXPECT_EQ(e.target->position(), Vector3(0.f));
  Ref<engine::Transform> first = e.target;
  Step(kDt, 5);
  EXPECT_EQ(e.target, first);  // made once
  // Turning toward the origin: it lies to the left of a ship heading east from (0, -60).
  StepSeconds(3.f);
  EXPECT_LT(e.zhuanwan, 0.f);
}

TEST_F(ShipAITest, TargetsTheNearestLivingOpponent) {
  ShipController& near = Ally(Vector3(0, 0, 0));
  ShipController& far = Ally(Vector3(0, 0, 40));
  ShipController& e = Enemy(Vector3(0, 0, 80), 180.f);
  Step(kDt);
  EXPECT_EQ(e.target.get(), &far.transform());
  far.hp = 0.f;
  Step(kDt);
  EXPECT_EQ(e.target.get(), &near.transform());
  near.hp = 0.f;
  Step(kDt);
  EXPECT_EQ(e.target.get(), &near.transform());  // none alive: the target stays
}

TEST_F(ShipAITest, ApproachCases) {
  struct Case {
    const char* name;
    float target_bearing;  // degrees off the bow, + to the right
    float zuo;
    float want_m;
  } cases[] = {
      {"dead ahead", 0.f, 1.f, 0.f},
      {"exactly astern", 180.f, 1.f, -1.f},
      {"exactly astern, other side", 180.f, -1.f, 1.f},
      {"175 off the bow", 175.f, 1.f, 0.f},
      {"40 to the right", 40.f, 1.f, 1.f},
      {"40 to the left", -40.f, 1.f, -1.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float r = c.target_bearing * engine::Mathf::Deg2Rad;
    // The target 100 units off at that bearing, out of fighting range (30), the way clear.
    ShipController& a = Ally(Vector3(100.f * std::sin(r), 0.f, -60.f + 100.f * std::cos(r)));
    ShipController& e = Enemy(Vector3(0, 0, -60), 0.f, c.zuo);
    e.flow = true;
    e.zhuanwan_time = 0.f;
    Step(kDt);
    EXPECT_EQ(e.target.get(), &a.transform());
    EXPECT_EQ(e.zhuanwan, c.want_m);
    engine::Destroy(a.gameObject());
    engine::Destroy(e.gameObject());
    Step(kDt);
  }
}

TEST_F(ShipAITest, BroadsideInsideFightingRange) {
  // Target 60 degrees off the bow at 20 units (inside 30): more than 25 from abeam, turn left.
  const float r = 60.f * engine::Mathf::Deg2Rad;
  Ally(Vector3(20.f * std::sin(r), 0.f, 20.f * std::cos(r)));
  ShipController& e = Enemy(Vector3(0, 0, 0), 0.f);
  e.flow = true;
  Step(kDt);
  EXPECT_EQ(e.zhuanwan, -1.f);
  EXPECT_FALSE(e.flow);
}

TEST_F(ShipAITest, AWallAheadTurnsItToItsPreferredSide) {
  Ally(Vector3(0, 0, 130));                    // far ahead, beyond the wall
  Wall(Vector3(0, 0, 20), Vector3(4, 10, 2));  // narrow: the probe 30 degrees to the side passes it
  ShipController& e = Enemy(Vector3(0, 0, 0), 0.f, 1.f);
  Step(kDt);
  EXPECT_EQ(e.zhuanwan, 1.f);
  EXPECT_GE(e.zhuanwan_time, 2.f - kDt);  // holds it 2 to 3 s in single-player
  EXPECT_LE(e.zhuanwan_time, 3.f);
  const float held = e.zhuanwan_time;
  Step(kDt, 30);
  EXPECT_EQ(e.zhuanwan, 1.f);
  EXPECT_NEAR(e.zhuanwan_time, held - 30 * kDt, 1e-3f);
}

TEST_F(ShipAITest, AWallAheadAndToThePreferredSideTurnsItTheOtherWay) {
  Ally(Vector3(0, 0, 130));
  Wall(Vector3(0, 0, 20), Vector3(60, 10, 2));  // wide: the 30-degree probe hits too
  Wall(Vector3(15, 0, 10), Vector3(2, 10, 20));
  ShipController& e = Enemy(Vector3(0, 0, 0), 0.f, 1.f);
  Step(kDt);
  EXPECT_EQ(e.zhuanwan, -1.f);
}

TEST_F(ShipAITest, ObstacleProbeReachAndLayers) {
  // The 30-unit probe is a sphere of 5.5: an obstacle counts when its near face is within 35.5.
  // Meeting one re-arms the decision timer for 2 to 3 s; a clear way decides again next frame.
  enum Kind { kWall, kIsland, kShip, kCrate };
  struct Case {
    const char* name;
    Kind kind;
    float near_face;
    bool obstacle;
  } cases[] = {
      {"wall at 30", kWall, 30.f, true},
      {"wall at 35", kWall, 35.f, true},
      {"wall at 36", kWall, 36.f, false},
      {"island at 25", kIsland, 25.f, true},
      {"ship of its own side at 20", kShip, 20.f, true},
      {"crate at 10", kCrate, 10.f, false},
  };
  Ally(Vector3(0, 0, 140));  // far ahead: approach, the way otherwise clear
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> thing;
    switch (c.kind) {
      case kWall:
        thing = Wall(Vector3(0, 0, c.near_face + 1.f), Vector3(6, 10, 2));
        break;
      case kIsland:
        thing = GameObject::Create("rock");
        thing->layer(engine::Layers::shan);
        thing->transform().position(Vector3(0, 0, c.near_face + 3.f));
        thing->AddComponent<engine::PrismCollider>()->MakeCylinder(3.f, 10.f);
        break;
      case kShip:
        thing = MakeShip("alone_ship_01", Vector3(0, 0, c.near_face + 0.65f), 90.f, 2).gameObject();
        break;
      case kCrate:
        thing = game().setBox("1");
        thing->transform().position(Vector3(0, 0, c.near_face + 2.f));
        break;
    }
    ShipController& e = Enemy(Vector3(0, 0, 0), 0.f);
    Step(kDt);
    EXPECT_EQ(e.zhuanwan_time > 1.f, c.obstacle);
    engine::Destroy(thing);
    engine::Destroy(e.gameObject());
    Step(kDt);
  }
}

TEST_F(ShipAITest, ATurnTowardAnObstacleIsCancelled) {
  // Target 40 right (turn right), a wall 40 units out on the right: the 50-unit turn probe sees it.
  const float r = 40.f * engine::Mathf::Deg2Rad;
  Ally(Vector3(100.f * std::sin(r), 0.f, 100.f * std::cos(r)));
  ShipController& e = Enemy(Vector3(0, 0, 0), 0.f);
  e.speed = e.max_speed;  // full speed: the probe turns by the full turn rate
  e.flow = true;
  Wall(Vector3(2, 0, 40), Vector3(8, 10, 2));
  Step(kDt);
  EXPECT_EQ(e.zhuanwan, 0.f);
}

TEST_F(ShipAITest, BacksOffAfterAHeadOnCollisionUntilClear) {
  Ally(Vector3(0, 0, 130));
  auto wall = Wall(Vector3(0, 0, 12), Vector3(30, 10, 2));
  ShipController& e = Enemy(Vector3(0, 0, 0), 0.f);
  e.xianshi(true);
  e.daotui = 20.f;
  e.speed = 0.f;
  StepSeconds(3.f);
  EXPECT_LT(e.speed, 0.f);  // throttle -1: going astern
  EXPECT_GE(e.speed, -0.5f * e.max_speed - 1e-4f);
  EXPECT_GT(e.daotui, 0.f);
  engine::Destroy(wall);
  Step(kDt, 2);
  EXPECT_EQ(e.daotui, 0.f);  // the way is clear: the back-off ends
}

TEST_F(ShipAITest, AHiddenEnemyCreeps) {
  Ally(Vector3(0, 0, 130));
  ShipController& e = Enemy(Vector3(0, 0, 0), 0.f);
  ASSERT_FALSE(e.detected);
  e.speed = 1.f;
  Step(kDt);
  EXPECT_EQ(e.speed, 4.f);
  e.speed = -5.f;
  Step(kDt);
  EXPECT_EQ(e.speed, -3.f);
}

TEST_F(ShipAITest, EveryAIShipShowsItselfAfterThirtySeconds) {
  Ally(Vector3(0, 0, 130));
  ShipController& e = Enemy(Vector3(0, 0, 0), 0.f);
  StepSeconds(29.5f, 30.f);
  EXPECT_FALSE(e.detected);
  StepSeconds(1.f, 30.f);
  EXPECT_TRUE(e.detected);
}

TEST_F(ShipAITest, FightingSpeedIsDrawnAndFollowed) {
  Ally(Vector3(0, 0, 20));
  ShipController& e = Enemy(Vector3(0, 0, 0), 90.f);
  e.xianshi(true);
  e.random_time = 0.f;
  const float before = e.speed;
  Step(kDt);
  EXPECT_EQ(e.speed, before);  // the frame that draws changes no speed
  EXPECT_GE(e.random_time, 2.f);
  EXPECT_LE(e.random_time, 6.f);
  EXPECT_GE(e.random_speed, e.max_speed / 3.f);
  EXPECT_LE(e.random_speed, e.max_speed);
  // Then the speed closes on it at 0.2 x top speed per second and hovers there.
  e.random_time = 1000.f;
  const float want = e.random_speed;
  StepSeconds(6.f);
  EXPECT_NEAR(e.speed, want, e.max_speed * 0.2f * kDt * 1.5f);
}

TEST_F(ShipAITest, TurretsOnlyKeepATarget) {
  ShipController& a = Ally(Vector3(0, 0, 30));
  ShipController& t = MakeShip("alone_turrets_01", Vector3(0, 0, 0), 0.f, 2);
  Step(kDt);
  t.findTarget();
  const float heading = t.heading();
  StepSeconds(1.f);
  EXPECT_EQ(t.target.get(), &a.transform());
  EXPECT_EQ(t.heading(), heading);
  EXPECT_EQ(t.transform().position(), Vector3(0.f));
}

}  // namespace
