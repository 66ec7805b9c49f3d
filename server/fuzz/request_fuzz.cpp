// Fuzz target of the server's request handling: any bytes as a script of clients that connect,
// log in, send any request with any arguments, move, drop and wait (server/fuzz/fuzz_script.h),
// against a fresh in-memory server. Nothing may crash, throw or break an invariant of the
// accounts and battles it checks after every step.
#include <cstdio>
#include <cstdlib>

#include "server/fuzz/fuzz_script.h"
#include "tests/fuzz/fuzz_target.h"

void NavalFuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string broken = server::fuzz::RunFuzzScript(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "server request fuzz: %s\n", broken.c_str());
    std::abort();
  }
}

NavalFuzzSeedList NavalFuzzSeeds() { return server::fuzz::Seeds(); }
