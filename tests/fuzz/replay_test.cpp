// A fuzz target in the ordinary suite. Its seed folder must hold exactly what the encoders make
// under each seed's name (other files there are inputs kept from earlier findings), and every file
// of the folder, with its truncations and byte flips, goes through the target under the suite's
// sanitizers, so the seeds and their near misses are checked on every run without libFuzzer.
//
// `<target>_replay --write-seeds` rewrites the encoders' seeds into the folder after a deliberate
// change of the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSeedDir = NAVAL_FUZZ_SEED_DIR;
// Near misses per input: every position of a short one, evenly spread ones of a long one.
constexpr std::size_t kPositions = 64;

NavalFuzzInput ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return NavalFuzzInput(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, NavalFuzzInput> Committed() {
  std::map<std::string, NavalFuzzInput> files;
  if (!fs::is_directory(kSeedDir)) return files;
  for (const auto& entry : fs::directory_iterator(kSeedDir))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

std::vector<std::size_t> Positions(std::size_t size) {
  std::vector<std::size_t> at;
  if (size <= kPositions) {
    for (std::size_t i = 0; i < size; ++i) at.push_back(i);
  } else {
    for (std::size_t i = 0; i < kPositions; ++i) at.push_back(i * size / kPositions);
  }
  return at;
}

void RunWithNearMisses(NavalFuzzInput input) {
  NavalFuzzOne(input.data(), input.size());
  for (std::size_t n : Positions(input.size())) NavalFuzzOne(input.data(), n);
  for (std::size_t i : Positions(input.size())) {
    for (std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
      input[i] ^= mask;
      NavalFuzzOne(input.data(), input.size());
      input[i] ^= mask;
    }
  }
}

TEST(FuzzSeeds, TheSeedFolderHoldsWhatTheEncodersMake) {
  const auto committed = Committed();
  const auto seeds = NavalFuzzSeeds();
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, bytes] : seeds) {
    auto it = committed.find(name);
    ASSERT_NE(it, committed.end()) << "seed \"" << name << "\" is missing from " << kSeedDir
                                   << "; run this binary with --write-seeds";
    EXPECT_EQ(it->second, bytes) << "seed \"" << name << "\" in " << kSeedDir
                                 << " differs from what the encoder makes now; if the format changed on purpose, "
                                    "run this binary with --write-seeds";
  }
}

TEST(FuzzSeeds, EveryKeptInputAndItsNearMissesRunCleanly) {
  const auto committed = Committed();
  ASSERT_FALSE(committed.empty()) << "no inputs in " << kSeedDir;
  for (const auto& [name, bytes] : committed) {
    SCOPED_TRACE(name);
    RunWithNearMisses(bytes);
  }
}

int WriteSeeds() {
  fs::create_directories(kSeedDir);
  for (const auto& [name, bytes] : NavalFuzzSeeds()) {
    std::ofstream out(kSeedDir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (kSeedDir / name).c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", (kSeedDir / name).c_str(), bytes.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--write-seeds") == 0) return WriteSeeds();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
