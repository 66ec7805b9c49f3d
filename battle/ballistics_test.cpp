/*
 * Checks the shell path against hand-worked positions, then the launch velocity by flying it back
 * through ShellPosition, and last the flight times that LaunchVelocity has to replace.
 */
#include "battle/ballistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using battle::kShellGravity;
using battle::LaunchVelocity;
using battle::ShellPosition;
using engine::Vector3;

TEST(BallisticsTest, FormulaTable) {
  struct Case {
    Vector3 start, v;
    float tau;
    Vector3 want;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0.f, {0, 0, 0}},
      {{1, 2, 3}, {0, 0, 0}, 2.f, {1, 2 - 9.f, 3}},  // free fall: g t^2 / 2 = 9
      {{0, 1, 0}, {10, 4.5f, -5}, 1.f, {10, 1 + 4.5f - 2.25f, -5}},
      {{5, 0, 5}, {-1, 0, 2}, 0.5f, {4.5f, -0.5625f, 6}},
  };
  for (const auto& c : cases) {
    const Vector3 p = ShellPosition(c.start, c.v, kShellGravity, c.tau);
    EXPECT_NEAR(p.x, c.want.x, 1e-5f);
    EXPECT_NEAR(p.y, c.want.y, 1e-5f);
    EXPECT_NEAR(p.z, c.want.z, 1e-5f);
  }
}

// The two functions are tested against each other here, so a gravity error common to both would
// cancel out; the table above pins the path itself.
TEST(BallisticsTest, LaunchReachesTheAimAfterTheFlightTime) {
  const Vector3 s(2, 1.5f, -3), a(40, 0.5f, 60);
  for (float t : {0.5f, 1.f, 2.6f, 4.f}) {
    const Vector3 v = LaunchVelocity(s, a, kShellGravity, t);
    const Vector3 p = ShellPosition(s, v, kShellGravity, t);
    EXPECT_NEAR(p.x, a.x, 1e-3f) << t;
    EXPECT_NEAR(p.y, a.y, 1e-3f) << t;
    EXPECT_NEAR(p.z, a.z, 1e-3f) << t;
  }
}

TEST(BallisticsTest, ZeroOrBadFlightTimeGivesAFiniteLaunch) {
  const Vector3 s(0, 1, 0), a(0.5f, 0.3f, 0.5f);
  // The nan case matters because it fails every comparison: the launch's >= test sends it to the
  // minimum, where a < test would let it through.
  for (float t : {0.f, -1.f, std::nanf(""), 1e-30f}) {
    const Vector3 v = LaunchVelocity(s, a, kShellGravity, t);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << t;
    // The shell arrives after kMinFlightTime, not after t.
    const Vector3 p = ShellPosition(s, v, kShellGravity, battle::kMinFlightTime);
    EXPECT_NEAR(p.x, a.x, 1e-4f);
    EXPECT_NEAR(p.y, a.y, 1e-4f);
  }
}

}  // namespace
