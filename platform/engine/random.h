#pragma once
// Seedable deterministic random numbers. The generator (PCG32) and every mapping to a range are
// our own integer and IEEE arithmetic, so a seed gives the same numbers on every platform and
// library version (std::uniform_*_distribution does not promise that).
#include <cstdint>

#include "engine/math.h"

namespace engine {

class RandomStream {
 public:
  static constexpr std::uint32_t kDefaultSeed = 0;

  RandomStream() { Seed(kDefaultSeed); }
  explicit RandomStream(std::uint32_t seed) { Seed(seed); }

  // Restarts the sequence; the same seed always gives the same sequence.
  void Seed(std::uint32_t seed);

  std::uint32_t NextUInt32();
  // Uniform in [a, b); a when b <= a.
  int Range(int a, int b);
  // Uniform in [a, b], both ends included (also when b < a).
  float Range(float a, float b);
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform inside (or on) the unit circle / sphere.
  Vector2 InsideUnitCircle();
  Vector3 InsideUnitSphere();
  // Uniform direction of length 1.
  Vector3 OnUnitSphere();

  bool operator==(const RandomStream&) const = default;

 private:
  std::uint64_t state_ = 0;
};

// The process-wide stream the engine and the game draw from. It starts as a default stream
// seeded with RandomStream::kDefaultSeed; the host seeds it, tests may put their own in place.
// Main thread only.
class Random {
 public:
  static void Seed(std::uint32_t seed) { Stream().Seed(seed); }
  static std::uint32_t NextUInt32() { return Stream().NextUInt32(); }
  static int Range(int a, int b) { return Stream().Range(a, b); }
  static float Range(float a, float b) { return Stream().Range(a, b); }
  static float value() { return Stream().Value(); }
  static Vector2 insideUnitCircle() { return Stream().InsideUnitCircle(); }
  static Vector3 insideUnitSphere() { return Stream().InsideUnitSphere(); }
  static Vector3 onUnitSphere() { return Stream().OnUnitSphere(); }

  // Draws go to `stream` (not owned; it must outlive its use) until replaced; nullptr puts the
  // process default back.
  static void SetStream(RandomStream* stream);
  static RandomStream& Stream();
  // Reset point for fixtures: the default stream back in place, reseeded.
  static void Reset(std::uint32_t seed = RandomStream::kDefaultSeed);
};

}  // namespace engine
