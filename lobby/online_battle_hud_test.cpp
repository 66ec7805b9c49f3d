// The matching clock and the scoreboard rows of the online battle.
#include "lobby/online_battle_hud.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchingClock, MinutesAndSecondsWaited) {
  struct Row {
    float seconds;
    const char* shown;
  };
  const Row rows[] = {{0.f, "00:00"}, {65.9f, "01:05"}, {3600.f, "60:00"}, {-1.f, "00:00"}};
  for (const Row& r : rows) EXPECT_EQ(NGUIMatchingPanel::Clock(r.seconds), r.shown) << r.seconds;
}

}  // namespace
