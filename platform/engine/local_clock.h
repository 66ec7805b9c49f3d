#pragma once
// The local date and time service: the only reader of the wall clock. Ticks are 100 ns units
// since 0001-01-01 00:00 local time. Tests and the headless host inject a clock.
#include <cstdint>
#include <functional>

namespace engine {

class LocalClock {
 public:
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
  static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  static std::int64_t NowTicks();
  // nullptr restores the system clock.
  static void Set(std::function<std::int64_t()> clock);
  // A clock that stands still at `ticks` until moved with Advance.
  static void SetFixed(std::int64_t ticks);
  static void Advance(std::int64_t ticks);
  static std::int64_t SystemTicks();
};

}  // namespace engine
