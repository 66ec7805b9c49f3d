/*
 * Checks the traverse arithmetic on plain numbers, with no scene or turret. Single steps are
 * compared with a table, then steps are chained until the turret bears, and last come zero rates
 * and the wrapping of angles.
 */
#include "battle/traverse.h"

#include <gtest/gtest.h>

namespace {

using namespace battle;

TEST(TraverseTest, SuanPicksTheAngularlyNearer) {
  EXPECT_EQ(Suan(10.f, 350.f, 0.f), 350.f);  // a tie goes to b
  EXPECT_EQ(Suan(10.f, 30.f, 0.f), 10.f);
  EXPECT_EQ(Suan(-5.f, 5.f, 355.f), -5.f);  // across the wrap
  // Here 95 is 155 degrees away from 250 and 105 is 145 away, so the larger yaw wins.
  EXPECT_EQ(Suan(95.f, 105.f, 250.f), 105.f);
}

TEST(TraverseTest, ArcTable) {
  // These values put the dead arc between 140 and 220 and turn the turret half a degree per step.
  const float J = 140.f, S = 0.5f, rate = 30.f;
  struct Case {
    const char* name;
    float y0, yt;
    float want_yaw, want_f;
  } cases[] = {
      {"bears within a step", 10.f, 10.4f, 10.4f, 0.f},
      {"bears across the wrap", 359.8f, 0.1f, 0.1f, 0.f},
      {"turns right toward the aim", 10.f, 40.f, 10.5f, 29.5f / rate},
      {"turns left toward the aim", 40.f, 10.f, 39.5f, 29.5f / rate},
      {"100 to 250 turns through the bow", 100.f, 250.f, 99.5f, (99.5f + 360.f - 250.f) / rate},
      {"250 to 100 turns through the bow", 250.f, 100.f, 250.5f, (100.f + 360.f - 250.5f) / rate},
      {"dead arc 180 goes to 140", 100.f, 180.f, 100.5f, kOutOfArc},
      {"dead arc 185 goes to 220", 300.f, 185.f, 299.5f, kOutOfArc},
      {"dead arc, already at the limit", 139.8f, 180.f, 140.f, kOutOfArc},
      {"dead arc far limit from the bow side", 10.f, 200.f, 9.5f, kOutOfArc},
  };
  for (const auto& c : cases) {
    const TraverseStep s = Traverse(c.y0, c.yt, J, S, rate);
    EXPECT_NEAR(s.yaw, c.want_yaw, 1e-4f) << c.name;
    // The out-of-arc value is a marker, so it is compared exactly; computed times get a tolerance.
    if (c.want_f == kOutOfArc)
      EXPECT_EQ(s.f, kOutOfArc) << c.name;
    else
      EXPECT_NEAR(s.f, c.want_f, 1e-4f) << c.name;
  }
}

TEST(TraverseTest, ReachesTheBearingAndThenBears) {
  float y = 0.f;
  TraverseStep s;
  int frames = 0;
  do {
    s = Traverse(y, 60.f, 140.f, 30.f / 60.f, 30.f);
    // Traverse may return a yaw outside the circle but expects its start inside it, so each result
    // is wrapped before reuse.
    y = WrapDegrees(s.yaw);
    ++frames;
  } while (s.f != 0.f && frames < 1000);
  // Exact equality holds because the last step assigns the bearing itself instead of adding to the
  // yaw.
  EXPECT_EQ(y, 60.f);
  EXPECT_NEAR(frames / 60.f, 2.f, 2.f / 60.f);  // 60 degrees at 30 deg/s
}

TEST(TraverseTest, ZeroRatesGiveNoNaN) {
  const TraverseStep stuck = Traverse(10.f, 40.f, 140.f, 0.f, 0.f);
  EXPECT_EQ(stuck.f, kOutOfArc);  // a turret that cannot turn never bears
  EXPECT_EQ(stuck.yaw, 10.f);
  // A turret already on its bearing reports 0 even at rate zero, since the within-step test comes
  // before the rate is used.
  EXPECT_EQ(Traverse(10.f, 10.f, 140.f, 0.f, 0.f).f, 0.f);
  EXPECT_EQ(WrapDegrees(-10.f), 350.f);
  EXPECT_EQ(WrapDegrees(720.f), 0.f);
}

}  // namespace
