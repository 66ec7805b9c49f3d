// A fuzz target's seeds in the ordinary suite: each seed, every truncation of it and each of its
// bytes flipped go through the target (under the suite's sanitizers), so the inputs that the
// encoders make, and their near misses, are checked on every run without libFuzzer.
#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_target.h"

namespace {

TEST(FuzzSeeds, EverySeedAndItsNearMissesRunCleanly) {
  const auto seeds = NavalFuzzSeeds();
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) {
    for (std::size_t n = 0; n <= seed.size(); ++n) NavalFuzzOne(seed.data(), n);
    std::vector<std::uint8_t> flipped = seed;
    for (std::size_t i = 0; i < flipped.size(); ++i) {
      for (std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
        flipped[i] ^= mask;
        NavalFuzzOne(flipped.data(), flipped.size());
        flipped[i] ^= mask;
      }
    }
  }
}

}  // namespace
