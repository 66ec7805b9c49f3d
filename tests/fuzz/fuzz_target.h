#pragma once
// The two halves every fuzz target defines once (see naval_fuzz_target in cmake/naval.cmake):
// what one input does, and the seed inputs, made by the encoders at run time rather than
// committed. libFuzzer runs the first in the "fuzz" preset; the ordinary suite replays the seeds
// and their truncations and byte flips through it.
#include <cstddef>
#include <cstdint>
#include <vector>

// Must not crash, hang or leak for any input; aborts when an invariant of the target fails.
void NavalFuzzOne(const std::uint8_t* data, std::size_t size);
std::vector<std::vector<std::uint8_t>> NavalFuzzSeeds();
