// Fuzz target of the development server's request handling: any bytes as a script of clients
// that connect, log in and send any message with any arguments, with simulated time passing
// (server/fuzz_script.h). A broken invariant of the server's state is a finding.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/fuzz_script.h"
#include "tests/fuzz/fuzz_target.h"

void NavalFuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string broken = server::fuzz::RunFuzzScript(data, size);
  if (broken.empty()) return;
  std::fprintf(stderr, "server fuzz: %s\n", broken.c_str());
  std::abort();
}

NavalFuzzSeedList NavalFuzzSeeds() { return server::fuzz::Seeds(); }
