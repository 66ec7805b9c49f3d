// Euler and EulerAngles asked again, in any order and mixed with other rotations, give the very
// bits they gave the first time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/math.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

struct Inputs {
  std::vector<Vector3> angles;
  std::vector<Quaternion> rotations;
};

Inputs MakeInputs() {
  Inputs in;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> deg(-720.f, 720.f), unit(-1.f, 1.f);
  for (int i = 0; i < 300; ++i) {
    in.angles.push_back({deg(rng), deg(rng), deg(rng)});
    in.rotations.push_back(glm::normalize(Quaternion(unit(rng), unit(rng), unit(rng), unit(rng))));
  }
  // Families that differ in one component only, so that no part of an input can stand for all.
  for (int k = 0; k < 100; ++k) {
    const float f = float(k);
    in.angles.push_back({10.f, 20.f, f * 3.f});
    in.angles.push_back({f * 3.f, 20.f, 10.f});
    in.rotations.push_back(Quaternion(0.5f, 0.5f, 0.5f, 0.01f * f));  // raw: EulerAngles normalises
    in.rotations.push_back(Quaternion(0.01f * f, 0.5f, 0.5f, 0.5f));
  }
  // Signed zeros, straight up and down, and a repeat of an earlier entry.
  for (float z : {0.f, -0.f}) {
    in.angles.push_back({z, z, z});
    in.angles.push_back({90.f, z, 0.f});
    in.rotations.push_back(Quaternion(1.f, z, z, z));
    in.rotations.push_back(Quaternion(z, 1.f, 0.f, z));
  }
  in.angles.push_back(in.angles[5]);
  in.rotations.push_back(in.rotations[5]);
  return in;
}

struct Results {
  std::vector<Quaternion> from_angles;
  std::vector<Vector3> from_rotations;
};

Results Convert(const Inputs& in, const std::vector<std::size_t>& order) {
  Results r{std::vector<Quaternion>(in.angles.size()), std::vector<Vector3>(in.rotations.size())};
  for (std::size_t i : order) {
    r.from_angles[i] = engine::Euler(in.angles[i]);
    r.from_rotations[i] = engine::EulerAngles(in.rotations[i]);
  }
  return r;
}

TEST(RotationRepeatTest, AnswersKeepTheirBitsWhateverWasAskedBefore) {
  const Inputs in = MakeInputs();
  ASSERT_EQ(in.angles.size(), in.rotations.size());
  std::vector<std::size_t> forward(in.angles.size());
  for (std::size_t i = 0; i < forward.size(); ++i) forward[i] = i;

  // The reference comes from a thread of its own, which has asked nothing before.
  Results first;
  std::thread([&] { first = Convert(in, forward); }).join();

  std::vector<std::size_t> shuffled = forward;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  std::vector<std::size_t> reversed(forward.rbegin(), forward.rend());
  for (const auto* order : {&forward, &shuffled, &reversed, &forward}) {
    const Results again = Convert(in, *order);
    for (std::size_t i = 0; i < forward.size(); ++i) {
      EXPECT_TRUE(SameBits(again.from_angles[i], first.from_angles[i])) << "Euler of entry " << i;
      EXPECT_TRUE(SameBits(again.from_rotations[i], first.from_rotations[i])) << "EulerAngles of entry " << i;
    }
  }
}

}  // namespace
