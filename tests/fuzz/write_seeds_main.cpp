// Writes a fuzz target's seeds into a corpus folder: `<target>_seeds DIR`.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/fuzz_target.h"

int main(int argc, char** argv) {
  // A wrong call exits with 2 and a failed write with 1, so a script can tell them apart.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // Makes missing parent folders too and accepts a folder that already exists; a failure throws.
  std::filesystem::create_directories(dir);
  int n = 0;
  for (const auto& seed : NavalFuzzSeeds()) {
    std::ofstream out(dir / ("seed-" + std::to_string(n++)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write into %s\n", argv[1]);
      return 1;
    }
  }
  std::printf("%d seeds in %s\n", n, argv[1]);
  return 0;
}
