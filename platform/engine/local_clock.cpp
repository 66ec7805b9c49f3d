/*
 * Supplies local time in ticks, from the system clock or from an injected one. Set and SetFixed
 * replace the clock held in a shared, mutex-guarded state, and NowTicks asks whichever is current.
 */
#include "engine/local_clock.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>

namespace engine {
namespace {

struct ClockState {
  std::mutex mutex;
  std::function<std::int64_t()> clock;
  std::shared_ptr<std::int64_t> fixed;
};

ClockState& State() {
  static ClockState s;
  return s;
}

}  // namespace

std::int64_t LocalClock::SystemTicks() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Only the part below a second is taken from here, in 100 ns units: 1.25 s leaves 2,500,000
  // ticks.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const std::int64_t sub_second = (ns % 1'000'000'000) / 100;
  return kUnixEpochTicks + (static_cast<std::int64_t>(seconds) + local.tm_gmtoff) * kTicksPerSecond + sub_second;
}

std::int64_t LocalClock::NowTicks() {
  std::function<std::int64_t()> clock;
  {
    // The clock is copied under the lock and called outside it, so a clock that itself uses
    // LocalClock does not deadlock.
    std::lock_guard lock(State().mutex);
    clock = State().clock;
  }
  return clock ? clock() : SystemTicks();
}

void LocalClock::Set(std::function<std::int64_t()> clock) {
  std::lock_guard lock(State().mutex);
  State().clock = std::move(clock);
  // Detaches the fixed counter, so a later Advance does nothing.
  State().fixed.reset();
}

void LocalClock::SetFixed(std::int64_t ticks) {
  auto fixed = std::make_shared<std::int64_t>(ticks);
  std::lock_guard lock(State().mutex);
  State().fixed = fixed;
  // The closure shares the counter with the state, which is how Advance moves it.
  State().clock = [fixed] { return *fixed; };
}

void LocalClock::Advance(std::int64_t ticks) {
  std::lock_guard lock(State().mutex);
  if (State().fixed) *State().fixed += ticks;
}

}  // namespace engine
