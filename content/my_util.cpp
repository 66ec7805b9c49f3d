/*
 * Turns names, scores, positions, directions, loose values and tick counts into plain numbers,
 * text or bands. The functions keep no state, so they can be called in any order; the helpers
 * ahead of them do the clamping, the text parsing and the wide subtraction. Bad input to the two
 * packings or to Int8 ends in a log entry and a substitute number, so a caller can't tell the
 * substitute 0 of Int8 from a real one.
 */
#include "content/my_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/log.h"

namespace Korvel::Constant {
namespace {

constexpr std::string_view kChannel = "content";

// The packed fields are four decimal digits each, offset by 3000.
constexpr std::int32_t kFieldMin = -3000;
constexpr std::int32_t kFieldMax = 6999;

std::int32_t PackedField(float coordinate, const char* axis, const engine::Vector3& p) {
  const float tenths = coordinate * 10.f;
  // NaN has to go first: the ordered comparisons with it are false, so it would pass the range
  // test below and reach the integer cast, which is undefined for it.
  if (std::isnan(tenths)) {
    engine::Log::Error(kChannel, std::string("MyUtil.PositionToInt: ") + axis + " of " + engine::Value(p).ToString() +
                                     " is not a number; packed as 0");
    return 0;
  }
  const float rounded = engine::Mathf::Round(tenths);
  // Compared while still a float, because casting an out-of-range float to an integer is
  // undefined. Infinity is caught here too. Rounding comes first, so 699.94 gives 6999 and is
  // kept, while 700 gives 7000 and is clamped.
  if (rounded < static_cast<float>(kFieldMin) || rounded > static_cast<float>(kFieldMax)) {
    engine::Log::Debug(kChannel, std::string("MyUtil.PositionToInt: ") + axis + " of " +
                                     engine::Value(p).ToString() + " is outside -300..699.9; clamped");
    return rounded < 0.f ? kFieldMin : kFieldMax;
  }
  return static_cast<std::int32_t>(rounded);
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  // from_chars takes a leading minus but no plus, and skips no whitespace, hence the trimming by
  // hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used up: "12a" parses as 12 but stops at the a, so it is refused.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return out;
}

std::optional<std::int32_t> ToInt32(const engine::Value& a) {
  return std::visit(
      [](const auto& v) -> std::optional<std::int32_t> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return ParseInt32(v);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
          if (std::in_range<std::int32_t>(v)) return static_cast<std::int32_t>(v);
          return std::nullopt;
        } else if constexpr (std::is_floating_point_v<T>) {
          // A whole number prints without a fraction, so its text parses.
          const double d = static_cast<double>(v);
          if (std::isfinite(d) && std::trunc(d) == d && d >= std::numeric_limits<std::int32_t>::min() &&
              d <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(d);
          return std::nullopt;
        } else {
          return std::nullopt;
        }
      },
      a.storage());
}

std::int64_t TickDiff(std::int64_t ticks1, std::int64_t ticks2, std::int64_t unit) {
  // Wide enough for any two tick counts; the quotient always fits again.
  const __int128 diff = static_cast<__int128>(ticks1) - static_cast<__int128>(ticks2);
  return static_cast<std::int64_t>(diff / unit);
}

}  // namespace

std::int32_t MyUtil::getNum(std::string_view s) {
  // Unsigned, since its overflow wraps by definition while signed overflow is undefined.
  std::uint32_t num = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') num = num * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return static_cast<std::int32_t>(num);
}

std::int32_t MyUtil::fenji(std::int32_t t) {
  if (t < 500) return 1;
  if (t < 1000) return 2;
  if (t < 2000) return 3;
  if (t < 3000) return 4;
  return 5;
}

std::array<std::int32_t, 2> MyUtil::jisuan(std::int32_t t) {
  // The bands repeat the thresholds of fenji as literals, so a change there has to be made here as
  // well.
  switch (fenji(t)) {
    case 1: return {0, 499};
    case 2: return {500, 999};
    case 3: return {1000, 1999};
    case 4: return {2000, 3000};
    default: return {3000, 9999};
  }
}

std::string MyUtil::Name(std::string_view s) {
  std::string out;
  for (char c : s) {
    // Works on bytes: those of a multi-byte UTF-8 character all lie outside these ranges, so such
    // a character disappears whole.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') out += c;
  }
  return out;
}

std::int32_t MyUtil::PositionToInt(const engine::Vector3& p) {
  const std::int32_t x = PackedField(p.x, "x", p);
  const std::int32_t z = PackedField(p.z, "z", p);
  // 30003000 is both offsets at once, 3000 * 10000 + 3000. With x = 1.25 and z = -2.5 the fields
  // are 12 and -25, giving -250000 + 12 + 30003000 = 29753012.
  return z * 10000 + x + 30003000;
}

std::int32_t MyUtil::DirectionToInt(const engine::Vector3& p) {
  engine::Vector3 flat(p.x, 0.f, p.z);
  if (std::isfinite(p.x) && std::isfinite(p.z) && !std::isfinite(engine::SqrMagnitude(flat))) {
    // Huge but finite: bring it into range first, or the length overflows to infinity.
    flat /= std::max(std::fabs(p.x), std::fabs(p.z));
  }
  const engine::Vector3 unit = engine::Normalized(flat);
  if (!std::isfinite(unit.x) || !std::isfinite(unit.z) || (unit.x == 0.f && unit.z == 0.f)) {
    engine::Log::Error(kChannel, "MyUtil.DirectionToInt: " + engine::Value(p).ToString() +
                                     " has no horizontal direction; packed as " + std::to_string(kNoDirection));
    return kNoDirection;
  }
  const std::int32_t flags = (unit.x >= 0.f ? 1 : 0) + (unit.z >= 0.f ? 2 : 0);
  float a = std::fabs(unit.x);
  float b = std::fabs(unit.z);
  // One of the two is at least 0.7, so this ends after at most three rounds.
  while (a * 10.f < 1000.f && b * 10.f < 1000.f) {
    a *= 10.f;
    b *= 10.f;
  }
  // The larger component ends between 100 and 999, so neither field spills into the next, and
  // kNoDirection, whose digit fields are both 0, can't come from a real direction. x = 3 and z =
  // -4 scale to 0.6 and 0.8, then 600 and 800: 1000000 + 800000 + 600 = 1800600. A component of
  // exactly 1 stops at 100.
  return flags * 1000000 + static_cast<std::int32_t>(std::floor(b)) * 1000 + static_cast<std::int32_t>(std::floor(a));
}

std::int32_t MyUtil::Int8(const engine::Value& a) {
  if (a.IsNone()) return 0;
  if (const std::optional<std::int32_t> n = ToInt32(a)) return *n;
  engine::Log::Error(kChannel, "MyUtil.Int8: " + a.ToString() + " is not a 32-bit integer; read as 0");
  return 0;
}

std::int64_t MyUtil::DateDiff(std::int64_t ticks1, std::int64_t ticks2) {
  return TickDiff(ticks1, ticks2, kTicksPerSecond);
}

std::int64_t MyUtil::DateDiffDay(std::int64_t ticks1, std::int64_t ticks2) {
  return TickDiff(ticks1, ticks2, kTicksPerDay);
}

std::int64_t MyUtil::DateDiffTimeHour(std::int64_t ticks1, std::int64_t ticks2) {
  return TickDiff(ticks1, ticks2, kTicksPerHour);
}

}  // namespace Korvel::Constant
