#pragma once
// Number helpers shared by the player state, the battle and the lobby: the number inside a
// record key, the online rank tier and its score band, the player-name filter, date
// differences, and the packings of a sea position and a horizontal direction for server calls.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/value.h"

namespace Korvel::Constant {

class Constant {
 public:
  static constexpr std::int32_t STAR_CASH = 5;
  static constexpr std::int32_t BULLET_CASH = 1;
  static constexpr std::int32_t SCORE_CASH = 10;
};

class MyUtil {
 public:
  // The number formed by every decimal digit of s, in order ("ship_ca_03" gives 3, "a1b2"
  // gives 12); 0 without digits. Wraps like 32-bit arithmetic on very long digit runs.
  static std::int32_t getNum(std::string_view s);

  // Online rank tier 1..5 by score: thresholds 500, 1000, 2000, 3000.
  static std::int32_t fenji(std::int32_t t);
  // The score band {low, high} shown for the tier of t; tier 4 reads {2000, 3000}.
  static std::array<std::int32_t, 2> jisuan(std::int32_t t);

  // s with every character but ASCII letters, digits and the space removed.
  static std::string Name(std::string_view s);

  // (Z + 3000) * 10000 + (X + 3000), X and Z the position's x and z in tenths, rounded half to
  // even. Each is clamped to -3000..6999, the range in which both fields decode.
  static std::int32_t PositionToInt(const engine::Vector3& p);
  // Sign flags (1: x >= 0, 2: z >= 0) * 1000000 + three digits of |z| * 1000 + three digits of
  // |x|, of the horizontal direction scaled to length 1. Without a horizontal direction (zero,
  // too short to scale, or not finite) it logs and gives kNoDirection.
  static std::int32_t DirectionToInt(const engine::Vector3& p);
  static constexpr std::int32_t kNoDirection = 3000000;

  // 0 for none; an integer value as int32; a text parsed as a decimal int32. Anything else
  // (fractions, out of range, other kinds) logs and gives 0.
  static std::int32_t Int8(const engine::Value& a);

  // Whole seconds, days and hours from ticks2 to ticks1 (100 ns ticks), rounded toward zero.
  static std::int64_t DateDiff(std::int64_t ticks1, std::int64_t ticks2);
  static std::int64_t DateDiffDay(std::int64_t ticks1, std::int64_t ticks2);
  static std::int64_t DateDiffTimeHour(std::int64_t ticks1, std::int64_t ticks2);

  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerHour = kTicksPerSecond * 3600;
  static constexpr std::int64_t kTicksPerDay = kTicksPerHour * 24;
};

}  // namespace Korvel::Constant
