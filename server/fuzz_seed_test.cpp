// The request fuzz target's seeds: each runs cleanly and reaches what it was written for, so
// that the fuzzer starts from deep states (a battle with shots and hits, several sessions).
#include <gtest/gtest.h>

#include "server/fuzz/fuzz_script.h"

namespace server::fuzz {
namespace {

TEST(FuzzScriptSeeds, EachRunsCleanlyAndReachesItsState) {
  for (const auto& [name, bytes] : Seeds()) {
    Reach r;
    EXPECT_EQ(RunFuzzScript(bytes.data(), bytes.size(), &r), "") << name;
    EXPECT_GE(r.logins, 1u) << name;
    if (name == "lobby") {
      EXPECT_GT(r.calls, 10u) << name;
    } else if (name == "battle") {
      EXPECT_EQ(r.battles, 1u) << name;
      EXPECT_GT(r.shots, 0u) << name;
      EXPECT_GT(r.hits, 0u) << name;
    } else if (name == "sessions") {
      EXPECT_GE(r.logins, 2u) << name;
      EXPECT_GT(r.refusals, 0u) << name;
    }
  }
}

// Garbage is only refused: no crash, no broken invariant.
TEST(FuzzScriptSeeds, ArbitraryBytesBreakNothing) {
  std::vector<std::uint8_t> bytes(2048);
  std::uint32_t x = 12345;
  for (int round = 0; round < 20; ++round) {
    for (auto& b : bytes) {
      x = x * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(x >> 16);
    }
    EXPECT_EQ(RunFuzzScript(bytes.data(), bytes.size()), "") << round;
  }
}

}  // namespace
}  // namespace server::fuzz
