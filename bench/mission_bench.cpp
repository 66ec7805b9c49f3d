// Whole missions played headless by the autopilot, as `naval mission N --autopilot` does: every
// engine, physics, AI and HUD step of a real battle. "speedup" is game seconds per real second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_run.h"
#include "app/options.h"
#include "engine/prefs.h"

namespace {

// Peak resident set of the process so far, in MB (ru_maxrss is in KB on Linux).
double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// CPU time of this thread: what other jobs on a shared machine take is not counted.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

naval::app::Options MissionOptions(int mission, float max_seconds) {
  naval::app::Options o;
  o.command = naval::app::Options::Command::Mission;
  o.mission = mission;
  o.seed = 1;
  o.fps = 60.f;
  o.autopilot = true;
  o.max_seconds = max_seconds;
  o.data_dir = "/tmp/naval-mission-bench";  // never opened: the store is in memory
  return o;
}

// Plays the mission once per iteration; `must_hand_off` fails the run when the battle does not
// reach the loading screen (a faster build that changed the outcome is no speed-up).
void PlayMission(benchmark::State& state, int mission, float max_seconds, bool must_hand_off) {
  const naval::app::Options options = MissionOptions(mission, max_seconds);
  double game_seconds = 0, real_seconds = 0, cpu_seconds = 0;
  int frames = 0;
  std::string first_transcript;
  for (auto _ : state) {
    std::ostringstream out;
    const std::unique_ptr<engine::PrefStore> store = engine::PrefStore::OpenMemory();
    naval::app::RunWith with;
    with.store = store.get();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ThreadSeconds();
    const naval::app::RunResult r = naval::app::RunGame(options, out, with);
    const double cpu_end = ThreadSeconds();
    const auto end = std::chrono::steady_clock::now();
    if (!r.error.empty()) {
      state.SkipWithError(("run failed: " + r.error).c_str());
      return;
    }
    if (must_hand_off && !r.handed_off) {
      state.SkipWithError("the mission did not reach the hand-off");
      return;
    }
    // Same seed, same run: a transcript that drifts between iterations means leaked state.
    if (first_transcript.empty()) {
      first_transcript = out.str();
    } else if (out.str() != first_transcript) {
      state.SkipWithError("the transcript changed between iterations");
      return;
    }
    game_seconds += r.game_seconds;
    real_seconds += std::chrono::duration<double>(end - start).count();
    cpu_seconds += cpu_end - cpu_start;
    frames = r.frames;
    benchmark::DoNotOptimize(r.frames);
  }
  state.counters["speedup"] = real_seconds > 0 ? game_seconds / real_seconds : 0;
  // Game seconds per second of this thread's CPU time: the figure for one core of its own.
  state.counters["cpu_speedup"] = cpu_seconds > 0 ? game_seconds / cpu_seconds : 0;
  state.counters["frames"] = frames;
  state.counters["game_s"] = state.iterations() ? game_seconds / static_cast<double>(state.iterations()) : 0;
  state.counters["peak_MB"] = PeakResidentMb();
}

// Mission 1: three waves (2, 3, 1 ships), won by the autopilot in about 67 s of game time.
void BM_Mission1Autopilot(benchmark::State& state) { PlayMission(state, 1, 1200.f, true); }
BENCHMARK(BM_Mission1Autopilot)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mission 7: four waves (4, 3, 3, 1 ships), the widest opening wave; the autopilot wins it in
// about 124 s and hands off at about 131 s; the 200 s cap keeps the run bounded.
void BM_Mission7Autopilot(benchmark::State& state) { PlayMission(state, 7, 200.f, true); }
BENCHMARK(BM_Mission7Autopilot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
