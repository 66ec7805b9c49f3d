/*
 * Checks the generator at three levels: exact golden outputs, the bounds and rough distribution of
 * each mapping, and the static facade that forwards to a replaceable stream. Seeds are fixed, so
 * even the statistical tests give the same result on each run. Streams advance with every draw, so
 * adding, dropping or reordering a draw changes the numbers that later checks on that stream see.
 * The facade tests share process-wide state, which their fixture resets after each one.
 */
#include "engine/random.h"

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RandomStream, GoldenSequences) {
  // Catches any change to the generator or to the mappings: saved games, replays and golden
  // transcripts depend on these numbers.
  struct Case {
    std::uint32_t seed;
    std::array<std::uint32_t, 5> first;
  };
  const Case cases[] = {
      {0, {0x60cdbf8eu, 0x58f28c4eu, 0xb170c527u, 0x36ce430bu, 0x1c3135c0u}},
      {42, {0xb6477b74u, 0xf98e86cfu, 0x271bd285u, 0x60eaafb0u, 0x29a9b83au}},
  };
  for (const Case& c : cases) {
    RandomStream r(c.seed);
    for (std::uint32_t expected : c.first) EXPECT_EQ(r.NextUInt32(), expected) << "seed " << c.seed;
  }

  RandomStream r(7);
  const int ranges[] = {94, 7, 27, 78, 35, 24, 24, 40};
  // These draws and the Value() draws below come from one stream, so the floats also depend on how
  // many raw numbers Range consumed.
  for (int expected : ranges) EXPECT_EQ(r.Range(0, 100), expected);
  const float values[] = {0.0523682274f, 0.238234952f, 0.552413464f, 0.413906902f};
  // Exact float equality is intended: a change in the last bit of the mapping must fail.
  for (float expected : values) EXPECT_EQ(r.Value(), expected);
}

TEST(RandomStream, SameSeedSameSequence) {
  RandomStream a(123), b(123), other(124);
  bool differs = false;
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(a.NextUInt32(), b.NextUInt32());
    ASSERT_EQ(a.Range(-50, 50), b.Range(-50, 50));
    ASSERT_EQ(a.Range(0.5f, 3.f), b.Range(0.5f, 3.f));
    ASSERT_EQ(a.InsideUnitSphere(), b.InsideUnitSphere());
    ASSERT_EQ(a.OnUnitSphere(), b.OnUnitSphere());
    if (a.NextUInt32() != other.NextUInt32()) differs = true;
    // Matches the draw a made in the comparison above; without it b would lag by one and the next
    // pass would fail.
    b.NextUInt32();
  }
  EXPECT_TRUE(differs);

  // Reseeding restarts; a copy continues identically.
  RandomStream c(9);
  const std::uint32_t first = c.NextUInt32();
  c.Seed(9);
  EXPECT_EQ(c.NextUInt32(), first);
  RandomStream copy = c;
  EXPECT_EQ(copy, c);
  EXPECT_EQ(copy.Range(0, 1000000), c.Range(0, 1000000));
  // Default construction is the default seed.
  EXPECT_EQ(RandomStream(), RandomStream(RandomStream::kDefaultSeed));
}

TEST(RandomStream, IntRangeExcludesTheTop) {
  RandomStream r(1);
  std::array<int, 10> seen{};
  for (int i = 0; i < 20000; ++i) {
    const int v = r.Range(0, 10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    ++seen[static_cast<std::size_t>(v)];
  }
  // About 2000 hits per value are expected, so a zero means a value cannot be reached.
  for (int count : seen) EXPECT_GT(count, 0);

  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 3);
    ASSERT_EQ(r.Range(4, 5), 4);
    // The span is 2^32 - 1, too wide for int, so Range must work in 64 bits. The largest scaled
    // draw is 2^32 - 2, which lands on INT_MAX - 1.
    const int wide = r.Range(INT_MIN, INT_MAX);
    ASSERT_LT(wide, INT_MAX);
  }
  // Empty or reversed ranges give a, and still draw nothing odd.
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 3), 5);
  EXPECT_EQ(r.Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(RandomStream, FloatRangeIncludesBothEnds) {
  // Seeds found by search whose first draw has the lowest and the highest 24-bit value.
  RandomStream low(2913725), high(13577598);
  EXPECT_EQ(RandomStream(2913725).Value(), 0.f);
  EXPECT_EQ(RandomStream(13577598).Value(), 1.f);
  EXPECT_EQ(low.Range(0.1f, 0.7f), 0.1f);
  EXPECT_EQ(high.Range(0.1f, 0.7f), 0.7f);
  // With reversed bounds t = 1 still selects the second argument, here the smaller one.
  EXPECT_EQ(RandomStream(13577598).Range(0.7f, 0.1f), 0.1f);

  RandomStream r(3);
  for (int i = 0; i < 20000; ++i) {
    const float v = r.Range(0.95f, 1.05f);
    ASSERT_GE(v, 0.95f);
    ASSERT_LE(v, 1.05f);
    const float reversed = r.Range(2.f, -2.f);
    ASSERT_GE(reversed, -2.f);
    ASSERT_LE(reversed, 2.f);
    const float unit = r.Value();
    ASSERT_GE(unit, 0.f);
    ASSERT_LE(unit, 1.f);
  }
  // Both clamp limits are 3 here, so the result is exact whatever t is drawn.
  EXPECT_EQ(r.Range(3.f, 3.f), 3.f);
}

TEST(RandomStream, RoughlyUniform) {
  RandomStream r(2024);
  constexpr int kDraws = 100000;
  std::array<int, 10> buckets{};
  std::array<int, 10> float_buckets{};
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    ++buckets[static_cast<std::size_t>(r.Range(0, 10))];
    const float v = r.Value();
    sum += v;
    // Value() can return exactly 1, which would index slot 10 of a ten-element array, so it counts
    // in the last bucket.
    ++float_buckets[static_cast<std::size_t>(v >= 1.f ? 9 : int(v * 10.f))];
  }
  for (std::size_t i = 0; i < 10; ++i) {
    // Each bucket expects 10000 hits and may be off by 1000, roughly ten standard deviations.
    EXPECT_NEAR(buckets[i], kDraws / 10, kDraws / 100) << "bucket " << i;
    EXPECT_NEAR(float_buckets[i], kDraws / 10, kDraws / 100) << "float bucket " << i;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

TEST(RandomStream, CircleAndSphere) {
  RandomStream r(77);
  constexpr int kDraws = 20000;
  int inner_circle = 0;
  Vector3 mean_on(0.f);
  Vector2 mean_circle(0.f);
  for (int i = 0; i < kDraws; ++i) {
    const Vector2 c = r.InsideUnitCircle();
    ASSERT_LE(SqrMagnitude(c), 1.f);
    if (Magnitude(c) < 0.5f) ++inner_circle;
    mean_circle += c;
    ASSERT_LE(SqrMagnitude(r.InsideUnitSphere()), 1.f);
    const Vector3 on = r.OnUnitSphere();
    // Dividing by the rounded square root leaves a tiny error, so the length is compared with a
    // tolerance.
    ASSERT_NEAR(Magnitude(on), 1.f, 1e-6f);
    mean_on += on;
  }
  // Uniform over the area: a quarter falls within half the radius.
  EXPECT_NEAR(double(inner_circle) / kDraws, 0.25, 0.02);
  EXPECT_LT(Magnitude(mean_circle / float(kDraws)), 0.02f);
  // Directions spread evenly cancel out, so a mean far from zero would reveal a favoured side.
  EXPECT_LT(Magnitude(mean_on / float(kDraws)), 0.03f);
}

// Puts the process default back whatever a test did.
class RandomFacade : public ::testing::Test {
 protected:
  // Also drops the pointer to a test's local stream, which is already destroyed by now; Reset
  // overwrites it without dereferencing it.
  void TearDown() override { Random::Reset(); }
};

TEST_F(RandomFacade, DrawsFromTheInjectedStream) {
  RandomStream injected(5);
  // Same seed as the injected stream, so it predicts each facade draw as long as both make the
  // same calls in the same order.
  RandomStream mirror(5);
  Random::SetStream(&injected);
  EXPECT_EQ(&Random::Stream(), &injected);
  EXPECT_EQ(Random::Range(0, 1000), mirror.Range(0, 1000));
  EXPECT_EQ(Random::Range(-1.f, 1.f), mirror.Range(-1.f, 1.f));
  EXPECT_EQ(Random::value(), mirror.Value());
  EXPECT_EQ(Random::insideUnitCircle(), mirror.InsideUnitCircle());
  EXPECT_EQ(Random::insideUnitSphere(), mirror.InsideUnitSphere());
  EXPECT_EQ(Random::onUnitSphere(), mirror.OnUnitSphere());
  EXPECT_EQ(Random::NextUInt32(), mirror.NextUInt32());

  // Seed applies to the current stream.
  Random::Seed(99);
  // Seeding discards the old state, so the earlier draws leave no trace in the comparison.
  EXPECT_EQ(injected, RandomStream(99));

  // nullptr restores the default, untouched by the draws above.
  Random::Reset(11);
  Random::SetStream(&injected);
  Random::SetStream(nullptr);
  EXPECT_NE(&Random::Stream(), &injected);
  EXPECT_EQ(Random::Stream(), RandomStream(11));
}

TEST_F(RandomFacade, SeedingTheDefaultRepeatsTheRun) {
  // No stream is injected in this test, so Seed reaches the process default.
  Random::Seed(31);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 6));
  Random::Seed(31);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 6), first[static_cast<std::size_t>(i)]);
}

}  // namespace
}  // namespace engine
