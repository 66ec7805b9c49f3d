/*
 * Pins the results of MyUtil to exact numbers, so a change in rounding, packing or clamping shows
 * up as a failed row. The table tests stream the input into the message, which names the row that
 * failed. Where bad input has to be logged, a LogCapture is created before the calls and queried
 * after them.
 */
#include "content/my_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/log.h"

namespace {

using engine::Value;
using engine::Vector3;
using Korvel::Constant::MyUtil;

struct NumCase {
  const char* s;
  std::int32_t num;
};

// Digits count wherever they stand, so "a1b2c3" joins to 123, and the minus of "x-7" is skipped
// rather than read as a sign. 2147483647 is the largest result without wrapping.
TEST(MyUtilGetNum, JoinsEveryDigitInOrder) {
  const NumCase cases[] = {
      {"", 0},           {"LimitedOfferBuy", 0}, {"ship_ca_03", 3},     {"TaskInfo_14", 14}, {"buck05", 5},
      {"coin12", 12},    {"a1b2c3", 123},        {"Recharge coin4", 4}, {"0000", 0},         {"2147483647", 2147483647},
      {"x-7", 7},        {"\xd9\xa3", 0},  // an Arabic-Indic three is not a decimal digit here
  };
  for (const NumCase& c : cases) EXPECT_EQ(MyUtil::getNum(c.s), c.num) << '"' << c.s << '"';
}

TEST(MyUtilGetNum, LongDigitRunsWrapLike32BitArithmetic) {
  // 2147483648 is one past the int32 range; 4294967296 + 5 wraps to 5.
  EXPECT_EQ(MyUtil::getNum("2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(MyUtil::getNum("4294967301"), 5);
  // 99999999999 is 23 * 4294967296 + 1215752191, and that remainder fits int32, so the wrapped
  // result is positive.
  EXPECT_EQ(MyUtil::getNum("99999999999"), static_cast<std::int32_t>(99999999999LL % 4294967296LL));
}

struct RankCase {
  std::int32_t score;
  std::int32_t tier;
  std::int32_t low, high;
};

// Each threshold is probed by the last score below it and the first one on it; the int32 limits
// show that the lowest and highest tiers are open-ended.
TEST(MyUtilRank, TiersAndBandsAtTheirThresholds) {
  const RankCase cases[] = {
      {std::numeric_limits<std::int32_t>::min(), 1, 0, 499},
      {-1, 1, 0, 499},
      {0, 1, 0, 499},
      {499, 1, 0, 499},
      {500, 2, 500, 999},
      {999, 2, 500, 999},
      {1000, 3, 1000, 1999},
      {1999, 3, 1000, 1999},
      {2000, 4, 2000, 3000},
      {2500, 4, 2000, 3000},
      {2999, 4, 2000, 3000},
      {3000, 5, 3000, 9999},
      {std::numeric_limits<std::int32_t>::max(), 5, 3000, 9999},
  };
  for (const RankCase& c : cases) {
    EXPECT_EQ(MyUtil::fenji(c.score), c.tier) << c.score;
    const auto band = MyUtil::jisuan(c.score);
    EXPECT_EQ(band[0], c.low) << c.score;
    EXPECT_EQ(band[1], c.high) << c.score;
  }
}

// Spaces stay, leading and trailing ones included, and nothing takes the place of a dropped
// character: "Cat_99" closes up to "Cat99".
TEST(MyUtilName, KeepsOnlyAsciiLettersDigitsAndSpaces) {
  EXPECT_EQ(MyUtil::Name("Tom Cat_99!"), "Tom Cat99");
  EXPECT_EQ(MyUtil::Name("  a  "), "  a  ");
  EXPECT_EQ(MyUtil::Name("Jos\xc3\xa9"), "Jos");          // accented letter dropped whole
  EXPECT_EQ(MyUtil::Name("\xe8\x88\xb0\xe9\x95\xbf"), "");  // other scripts
  EXPECT_EQ(MyUtil::Name("\t-+.,;"), "");
  EXPECT_EQ(MyUtil::Name(""), "");
}

struct PackCase {
  Vector3 p;
  std::int32_t packed;
};

// 1.25 is exact in binary, so its tenths are a true half: 12.5 goes to 12, as 13.5 goes to 14. The
// rows at -300 and 699.9 are the corners of the range and give the smallest and largest packed
// values, 0 and 99999999.
TEST(MyUtilPositionToInt, PacksTenthsWithHalvesToEven) {
  const PackCase cases[] = {
      {{0.f, 0.f, 0.f}, 30003000},
      {{0.f, 123.f, 0.f}, 30003000},  // height ignored
      {{1.25f, 0.f, -2.5f}, 29753012},
      {{1.35f, 0.f, 0.f}, 30003014},  // 13.5 -> 14
      {{-1.25f, 0.f, 0.f}, 30002988},
      {{10.f, 0.f, 20.f}, 32003100},
      {{-300.f, 0.f, -300.f}, 0},
      {{699.9f, 0.f, 699.9f}, 99999999},
  };
  for (const PackCase& c : cases) EXPECT_EQ(MyUtil::PositionToInt(c.p), c.packed) << c.p.x << ", " << c.p.z;
}

// Clamping one axis leaves the other untouched. Infinite x and negative infinite z end at 6999 and
// -3000, so -30000000 + 6999 + 30003000 = 9999; NaN counts as 0 and packs like the origin.
TEST(MyUtilPositionToInt, ClampsToTheRangeThatDecodes) {
  engine::LogCapture log;
  const PackCase cases[] = {
      {{700.f, 0.f, 0.f}, 30009999},
      {{-300.1f, 0.f, 0.f}, 30000000},
      {{0.f, 0.f, 1e9f}, 99993000},
      {{0.f, 0.f, -1e9f}, 3000},
      {{std::numeric_limits<float>::infinity(), 0.f, -std::numeric_limits<float>::infinity()}, 9999},
      {{std::nanf(""), 0.f, 0.f}, 30003000},
  };
  for (const PackCase& c : cases) {
    const std::int32_t packed = MyUtil::PositionToInt(c.p);
    EXPECT_EQ(packed, c.packed) << c.p.x << ", " << c.p.z;
    // Both fields read back inside their four digits.
    EXPECT_GE(packed, 0);
    EXPECT_LE(packed % 10000, 9999);
    EXPECT_LE(packed / 10000, 9999);
  }
  EXPECT_TRUE(log.Contains("is not a number"));
}

// x = -0.5 and z = 0.25 scale to 0.894 and 0.447; only z is non-negative, which gives 2000000 +
// 447000 + 894. A zero component counts as non-negative, hence flags 3 for the first row. The
// square of 3e38 overflows a float, so the last row depends on the scaling before normalizing.
TEST(MyUtilDirectionToInt, PacksSignFlagsAndThreeDigitsOfEachComponent) {
  const PackCase cases[] = {
      {{1.f, 0.f, 0.f}, 3000100},
      {{0.f, 0.f, -1.f}, 1100000},
      {{-1.f, 0.f, 0.f}, 2000100},
      {{0.f, 0.f, 1.f}, 3100000},
      {{0.f, 5.f, 2.f}, 3100000},  // height ignored, length scaled away
      {{1.f, 0.f, 1.f}, 3707707},
      {{-2.f, 7.f, -2.f}, 707707},
      {{3.f, 0.f, -4.f}, 1800600},
      {{-0.5f, 0.f, 0.25f}, 2447894},
      {{0.1f, 0.f, 0.9f}, 3993110},
      {{3e38f, 0.f, 3e38f}, 3707707},  // huge but finite
  };
  for (const PackCase& c : cases)
    EXPECT_EQ(MyUtil::DirectionToInt(c.p), c.packed) << c.p.x << ", " << c.p.y << ", " << c.p.z;
}

TEST(MyUtilDirectionToInt, NoHorizontalDirectionReturnsAtOnceAndLogs) {
  const float inf = std::numeric_limits<float>::infinity();
  const Vector3 cases[] = {
      {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1e-6f, 0.f, 0.f}, {std::nanf(""), 0.f, 1.f}, {inf, 0.f, 0.f}, {1.f, 0.f, -inf},
  };
  for (const Vector3& p : cases) {
    // A fresh capture for each vector, so the count of one error belongs to this call alone.
    engine::LogCapture log;
    EXPECT_EQ(MyUtil::DirectionToInt(p), MyUtil::kNoDirection) << p.x << ", " << p.y << ", " << p.z;
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("has no horizontal direction"));
  }
}

TEST(MyUtilInt8, ReadsNumbersAndIntegerTexts) {
  EXPECT_EQ(MyUtil::Int8(Value()), 0);
  EXPECT_EQ(MyUtil::Int8(Value(42)), 42);
  EXPECT_EQ(MyUtil::Int8(Value(std::uint8_t{200})), 200);
  EXPECT_EQ(MyUtil::Int8(Value(std::int64_t{-7})), -7);
  EXPECT_EQ(MyUtil::Int8(Value("10007")), 10007);
  EXPECT_EQ(MyUtil::Int8(Value(" -12 ")), -12);
  EXPECT_EQ(MyUtil::Int8(Value("+3")), 3);
  EXPECT_EQ(MyUtil::Int8(Value(5.0)), 5);

  engine::LogCapture log;
  const Value bad[] = {Value("12a"), Value(""), Value("2147483648"), Value(std::uint64_t{1} << 40), Value(1.5f),
                       Value(true), Value::ListOf({1})};
  for (const Value& v : bad) EXPECT_EQ(MyUtil::Int8(v), 0) << v.ToString();
  // 0 is also a valid reading, so the result alone can't show that a value was refused; the number
  // of messages has to match too.
  EXPECT_EQ(log.Count("is not a 32-bit integer"), std::size(bad));
}

// One tick short of a day is 0 on both sides of midnight, where flooring would give -1 for the
// earlier one. The last case spans 2^64 - 1 ticks, too wide for a 64-bit subtraction, and comes to
// 1844674407370 seconds.
TEST(MyUtilDateDiff, WholeUnitsRoundedTowardZero) {
  constexpr std::int64_t s = MyUtil::kTicksPerSecond;
  constexpr std::int64_t day = MyUtil::kTicksPerDay;
  const std::int64_t midnight = 637000000000000000;  // some local midnight
  EXPECT_EQ(MyUtil::DateDiffDay(midnight + day - 1, midnight), 0);
  EXPECT_EQ(MyUtil::DateDiffDay(midnight + day, midnight), 1);
  EXPECT_EQ(MyUtil::DateDiffDay(midnight - day + 1, midnight), 0);
  EXPECT_EQ(MyUtil::DateDiffDay(midnight - 2 * day, midnight), -2);
  EXPECT_EQ(MyUtil::DateDiffTimeHour(midnight + 3 * 3600 * s + 59 * s, midnight), 3);
  EXPECT_EQ(MyUtil::DateDiff(midnight + 90 * s + s / 2, midnight), 90);
  EXPECT_EQ(MyUtil::DateDiff(midnight - s / 2, midnight), 0);
  // Any two tick counts, without overflow.
  EXPECT_EQ(MyUtil::DateDiff(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()),
            static_cast<std::int64_t>(((static_cast<__int128>(1) << 64) - 1) / s));
}

}  // namespace
