#include "battle/steering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace battle;

TEST(SteeringTest, CheckLimitsToPlusMinusB) {
  struct Case {
    float a, b, want;
  } cases[] = {{0.5f, 1.f, 0.5f}, {-0.5f, 1.f, -0.5f}, {1.f, 1.f, 1.f},
               {3.f, 1.f, 1.f},   {-3.f, 1.f, -1.f},   {0.f, 0.f, 0.f}};
  for (const auto& c : cases) EXPECT_EQ(Check(c.a, c.b), c.want) << c.a << " " << c.b;
  EXPECT_EQ(Fuhao(-0.1f), -1.f);
  EXPECT_EQ(Fuhao(0.f), 1.f);
}

TEST(SteeringTest, RudderSwingsAtItsRateAndNeverPastCentre) {
  // zhuan_su 2 at 60 frames per second: full right after 0.5 s, back to 0 in 0.5 s.
  const float rate = 2.f / 60.f;
  float z = 0.f;
  for (int i = 0; i < 30; ++i) z = StepRudder(z, 1.f, rate);
  EXPECT_NEAR(z, 1.f, 1e-5f);
  EXPECT_LE(z, 1.f);
  for (int i = 0; i < 30; ++i) z = StepRudder(z, 0.f, rate);
  EXPECT_NEAR(z, 0.f, 1e-5f);
  for (int i = 0; i < 5; ++i) z = StepRudder(z, 0.f, rate);
  EXPECT_EQ(z, 0.f);  // never past the centre

  // Holding left at full right leaves it there (the allowance is 1 - |rudder|).
  EXPECT_EQ(StepRudder(1.f, -1.f, rate), 1.f);
  EXPECT_EQ(StepRudder(-1.f, 1.f, rate), -1.f);
  // A small step back to centre stops at 0 exactly.
  EXPECT_EQ(StepRudder(0.01f, 0.f, rate), 0.f);
  EXPECT_EQ(StepRudder(-0.01f, 0.f, rate), 0.f);
}

TEST(SteeringTest, GearsTable) {
  struct Case {
    int dang;
    float lock;
    bool w, s;
    float t;
    int want_dang;
    float want_lock;
  } cases[] = {
      {1, 0.f, true, false, 0.f, 2, 0.f},     // W up
      {3, 0.f, true, false, 0.f, 3, 0.f},     // W at top stays
      {0, 0.f, false, true, 0.f, 0, 0.f},     // S at bottom stays
      {2, 0.2f, false, true, 0.f, 1, 0.f},    // S ignores and clears the lock
      {1, 0.f, false, false, 1.f, 2, 0.2f},   // HUD request sets the lock
      {1, 0.2f, false, false, 1.f, 1, 0.2f},  // locked: nothing
      {2, 0.f, false, false, -1.f, 1, 0.2f},  // down
      {1, 0.f, false, false, 0.5f, 1, 0.2f},  // floor(0.5) = 0 still takes the lock
      {1, 0.f, true, true, -1.f, 2, 0.f},     // W wins over S and the request
      {3, 0.f, false, false, 1.f, 3, 0.2f},   // request past the top
  };
  for (const auto& c : cases) {
    int dang = c.dang;
    float lock = c.lock;
    StepGear(dang, lock, c.w, c.s, c.t);
    EXPECT_EQ(dang, c.want_dang) << "from " << c.dang << " t " << c.t;
    EXPECT_EQ(lock, c.want_lock) << "from " << c.dang << " t " << c.t;
  }
}

TEST(SteeringTest, GearSpeedIntegration) {
  // Gear 3 with top speed 30: 0.3 x 30 = 9 per second, so 30 after 1/0.3 s.
  float speed = 0.f;
  const float dt = 1.f / 60.f;
  int frames = 0;
  while (speed < 30.f && frames < 1000) {
    speed = StepGearSpeed(speed, 3, 30.f, dt);
    ++frames;
  }
  EXPECT_EQ(speed, 30.f);
  EXPECT_NEAR(frames * dt, 1.f / 0.3f, 2 * dt);
  for (int i = 0; i < 600; ++i) speed = StepGearSpeed(speed, 0, 30.f, dt);
  EXPECT_EQ(speed, -15.f);
  // Stop gear from astern comes back to 0 exactly.
  for (int i = 0; i < 600; ++i) speed = StepGearSpeed(speed, 1, 30.f, dt);
  EXPECT_EQ(speed, 0.f);
  // A zero frame time changes nothing; a gear outside 0..3 reads as the nearest gear.
  EXPECT_EQ(StepGearSpeed(5.f, 3, 30.f, 0.f), 5.f);
  EXPECT_EQ(GearSpeed(7, 30.f), 30.f);
  EXPECT_EQ(GearSpeed(-2, 30.f), -15.f);
}

TEST(SteeringTest, TurnRateFollowsSpeedAndAsternTurnsTheOtherWay) {
  EXPECT_EQ(TurnRate(10.f, 20.f, 10.f), 5.f);  // half speed, half rate
  EXPECT_EQ(TurnRate(0.f, 20.f, 10.f), 0.f);
  EXPECT_EQ(TurnRate(40.f, 20.f, 10.f), 10.f);  // clamped
  EXPECT_EQ(TurnRate(-10.f, 20.f, 10.f), 5.f);  // astern uses |speed|
  EXPECT_EQ(TurnRate(5.f, 0.f, 10.f), 0.f);     // no top speed, no turning (and no NaN)
  EXPECT_EQ(StepHeading(0.f, 20.f, 20.f, 10.f, 1.f, 1.f), 10.f);
  EXPECT_EQ(StepHeading(0.f, -10.f, 20.f, 10.f, 1.f, 1.f), -5.f);  // right rudder astern turns left
  EXPECT_EQ(StepHeading(0.f, 0.f, 20.f, 10.f, 1.f, 1.f), 0.f);
  EXPECT_EQ(StepHeading(3.f, 20.f, 20.f, 10.f, 1.f, 0.f), 3.f);
}

TEST(SteeringTest, AngleBetweenIsExactAstern) {
  EXPECT_EQ(AngleBetween(0, 0, 1, 0, 0, -1), 180.f);
  EXPECT_EQ(AngleBetween(0, 0, 1, 0, 0, 5), 0.f);
  EXPECT_NEAR(AngleBetween(0, 0, 1, 1, 0, 0), 90.f, 1e-4f);
  EXPECT_EQ(AngleBetween(0, 0, 1, 0, 0, 0), 0.f);  // zero length: 0, not NaN
  // Nearly parallel vectors whose ratio rounds past 1 still give a number.
  EXPECT_FALSE(std::isnan(AngleBetween(0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f)));
}

struct TurnCase {
  const char* name;
  float a, s;
  bool flow;
  float want_m;
  bool want_flow;
};

TEST(SteeringTest, ApproachDecisions) {
  const float zuo = 1.f;
  const TurnCase cases[] = {
      {"dead ahead", 0.f, 0.f, true, 0.f, true},
      {"exactly astern", 180.f, 0.f, true, -zuo, true},
      {"175 off the bow", 175.f, 0.087f, true, 0.f, true},
      {"40 right, flow", 40.f, 0.643f, true, 1.f, false},
      {"40 left, flow", 40.f, -0.643f, true, -1.f, false},
      {"20 right, flow holds", 20.f, 0.342f, true, 0.f, true},
      {"20 right, turning keeps turning", 20.f, 0.342f, false, 1.f, false},
      {"20 left, turning", 20.f, -0.342f, false, -1.f, false},
      {"5 right ends the turn", 5.f, 0.087f, false, 0.f, true},
  };
  for (const auto& c : cases) {
    bool flow = c.flow;
    EXPECT_EQ(ApproachTurn(c.a, c.s, flow, zuo), c.want_m) << c.name;
    EXPECT_EQ(flow, c.want_flow) << c.name;
  }
  bool flow = true;
  EXPECT_EQ(ApproachTurn(180.f, 0.f, flow, -1.f), 1.f);  // the other preferred side
}

TEST(SteeringTest, BroadsideDecisions) {
  const TurnCase cases[] = {
      {"abeam", 90.f, 0.f, false, 0.f, true},
      {"80 off, flow holds", 80.f, 0.f, true, 0.f, true},
      {"60 off turns left", 60.f, 0.f, true, -1.f, false},
      {"120 off turns right", 120.f, 0.f, true, 1.f, false},
      {"80 off while turning keeps turning", 80.f, 0.f, false, -1.f, false},
      {"100 off while turning", 100.f, 0.f, false, 1.f, false},
      {"within 3 degrees settles", 92.9f, 0.f, false, 0.f, true},
  };
  for (const auto& c : cases) {
    bool flow = c.flow;
    EXPECT_EQ(BroadsideTurn(c.a, flow), c.want_m) << c.name;
    EXPECT_EQ(flow, c.want_flow) << c.name;
  }
}

}  // namespace
