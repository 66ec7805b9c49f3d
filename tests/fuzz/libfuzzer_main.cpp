/*
 * Hands each input that libFuzzer generates to the target's NavalFuzzOne.
 */
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NavalFuzzOne(data, size);
  return 0;
}
