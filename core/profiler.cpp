/*
 * Start and stop calls, tagged or not, share one pattern: a start zeroes a stopwatch and sets it
 * running, and a stop adds the time since then to its total and logs that total. The watches live
 * in function-local statics reached through two accessors, and the resetter empties both. A stop
 * that finds no watch returns without logging.
 */
#include "core/profiler.h"

#include <cmath>

#include "core/dev.h"
#include "engine/engine.h"
#include "engine/reset.h"

namespace Zb::Devs {
namespace {

const std::string kDots(36, '.');

double Now() { return engine::Engine::Current().time().unscaled_time; }

const engine::StaticResetter kReset("Zb.Devs.Profiler", [] {
  Profiler::stopWatch().reset();
  Profiler::stopWatchs().clear();
});

}  // namespace

void Stopwatch::Reset() {
  elapsed_ = 0;
  running_ = false;
}

void Stopwatch::Start() {
  if (running_) return;
  started_ = Now();
  running_ = true;
}

void Stopwatch::Stop() {
  if (!running_) return;
  // Adds to the total, so Start after Stop without a Reset goes on counting: runs of 0.25 s and
  // 0.5 s read 750 ms.
  elapsed_ += Now() - started_;
  running_ = false;
}

std::int64_t Stopwatch::ElapsedMilliseconds() const {
  double seconds = elapsed_ + (running_ ? Now() - started_ : 0.0);
  // The clock sums float frame deltas: absorb the rounding below a microsecond.
  return static_cast<std::int64_t>(std::floor(seconds * 1000.0 + 1e-6));
}

std::optional<Stopwatch>& Profiler::stopWatch() {
  static std::optional<Stopwatch> watch;
  return watch;
}

std::map<std::string, Stopwatch, std::less<>>& Profiler::stopWatchs() {
  static std::map<std::string, Stopwatch, std::less<>> watches;
  return watches;
}

void Profiler::StartTrace() {
  Dev::Log::D("StartTrace" + kDots);
  auto& w = stopWatch();
  // Replaces any earlier watch, so a second start drops an unfinished run.
  w.emplace();
  w->Reset();
  w->Start();
}

void Profiler::StopTrace() {
  auto& w = stopWatch();
  if (!w) return;
  w->Stop();
  Dev::Log::D("StopTrace" + kDots + "Total Use:" + std::to_string(w->ElapsedMilliseconds()) + "ms");
}

void Profiler::StartTrace(std::string_view tag) {
  Dev::Log::D(std::string(tag) + " StartTrace" + kDots);
  auto& watches = stopWatchs();
  auto it = watches.find(tag);
  if (it == watches.end()) it = watches.emplace(std::string(tag), Stopwatch{}).first;
  // Reset must come first: Start returns early on a running watch and would keep its old start
  // time.
  it->second.Reset();
  it->second.Start();
}

void Profiler::StopTrace(std::string_view tag) {
  auto& watches = stopWatchs();
  auto it = watches.find(tag);
  if (it == watches.end()) return;
  it->second.Stop();
  Dev::Log::D(std::string(tag) + " StopTrace" + kDots + "Total Use:" + std::to_string(it->second.ElapsedMilliseconds()) +
              "ms");
}

}  // namespace Zb::Devs
