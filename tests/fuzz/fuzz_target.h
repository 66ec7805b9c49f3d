#pragma once
// The two halves every fuzz target defines once (see naval_fuzz_target in cmake/naval.cmake):
// what one input does, and the named seed inputs its encoders make. The seeds are also kept in
// tests/fuzz/seeds/<target>/<name>: libFuzzer starts from that folder in the "fuzz" preset, and
// the ordinary suite checks that it still holds what the encoders make (so a change of a wire
// or script format shows up) and replays every file in it, with near misses, through the target.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using NavalFuzzInput = std::vector<std::uint8_t>;
using NavalFuzzSeedList = std::vector<std::pair<std::string, NavalFuzzInput>>;

// Must not crash, hang or leak for any input; aborts (after printing why) when an invariant of
// the target fails.
void NavalFuzzOne(const std::uint8_t* data, std::size_t size);
NavalFuzzSeedList NavalFuzzSeeds();
