#include "engine/random.h"

#include <atomic>

namespace engine {

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
// Odd increment selecting one of PCG's streams; fixed so that only the seed matters.
constexpr std::uint64_t kIncrement = 0x9e3779b97f4a7c15ULL | 1ULL;

// 2^24 - 1: Value() maps the top 24 bits onto [0, 1] with both ends reachable, exactly.
constexpr float kUnitScale = 16777215.f;

}  // namespace

void RandomStream::Seed(std::uint32_t seed) {
  state_ = 0;
  NextUInt32();
  state_ += seed;
  NextUInt32();
}

std::uint32_t RandomStream::NextUInt32() {
  const std::uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int RandomStream::Range(int a, int b) {
  if (b <= a) return a;
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(b) - a);
  // Multiply-shift with rejection of the few low products that would bias the result.
  std::uint64_t m = std::uint64_t{NextUInt32()} * span;
  auto low = static_cast<std::uint32_t>(m);
  if (low < span) {
    const std::uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = std::uint64_t{NextUInt32()} * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(m >> 32));
}

float RandomStream::Value() { return static_cast<float>(NextUInt32() >> 8) / kUnitScale; }

float RandomStream::Range(float a, float b) {
  const float t = Value();
  // This form hits a at t = 0 and b at t = 1 exactly; the clamp absorbs rounding in between.
  const float r = a * (1.f - t) + b * t;
  const float lo = a < b ? a : b;
  const float hi = a < b ? b : a;
  return r < lo ? lo : (r > hi ? hi : r);
}

// Rejection sampling: only exact arithmetic, no trigonometry whose last bits vary by libm.
Vector2 RandomStream::InsideUnitCircle() {
  for (;;) {
    const Vector2 p(Value() * 2.f - 1.f, Value() * 2.f - 1.f);
    if (p.x * p.x + p.y * p.y <= 1.f) return p;
  }
}

Vector3 RandomStream::InsideUnitSphere() {
  for (;;) {
    const Vector3 p(Value() * 2.f - 1.f, Value() * 2.f - 1.f, Value() * 2.f - 1.f);
    if (SqrMagnitude(p) <= 1.f) return p;
  }
}

Vector3 RandomStream::OnUnitSphere() {
  for (;;) {
    const Vector3 p(Value() * 2.f - 1.f, Value() * 2.f - 1.f, Value() * 2.f - 1.f);
    const float sqr = SqrMagnitude(p);
    if (sqr <= 1.f && sqr > 1e-4f) return p / std::sqrt(sqr);
  }
}

// --- process-wide facade ----------------------------------------------------------------------

namespace {

RandomStream& DefaultStream() {
  static RandomStream stream;
  return stream;
}

std::atomic<RandomStream*> g_current{nullptr};

}  // namespace

void Random::SetStream(RandomStream* stream) { g_current.store(stream); }

RandomStream& Random::Stream() {
  RandomStream* current = g_current.load();
  return current ? *current : DefaultStream();
}

void Random::Reset(std::uint32_t seed) {
  g_current.store(nullptr);
  DefaultStream().Seed(seed);
}

}  // namespace engine
