// A whole online match in process, as `naval online --in-process --autopilot` plays it: the game
// from the loading screen through the login, sign-up, menus and a full match of six ships (five
// of them bots this client steers) to the result and the account back, with the development
// server stepped on the same simulated clock. "speedup" is game seconds per real second,
// "cpu_speedup" game seconds per CPU second of this thread (the whole run is on it). The sign-up's
// password hash is made cheap here: its cost is set for security, paid once per account on a
// worker of a real server, and says nothing of the match; BM_SignUpPasswordHash shows it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/online_run.h"
#include "engine/prefs.h"
#include "server/password.h"
#include "server/settings.h"

namespace {

// CPU time of this thread: what other jobs on a shared machine take is not counted.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void PlayOnlineMatch(benchmark::State& state, double battle_seconds) {
  naval::app::OnlineOptions o;
  o.in_process = true;
  o.game.autopilot = true;
  o.game.seed = 1;
  o.game.fps = 60.f;
  o.game.max_seconds = 1200.f;
  // The password key file lives here; the preferences are in memory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "naval-online-bench";
  o.game.data_dir = dir.string();
  server::Settings settings;
  settings.battle_seconds = battle_seconds;
  const server::Settings fast = server::FastSettings();
  settings.scrypt_n = fast.scrypt_n;
  settings.scrypt_r = fast.scrypt_r;
  double game_seconds = 0, real_seconds = 0, cpu_seconds = 0;
  int frames = 0;
  for (auto _ : state) {
    std::ostringstream out;
    const std::unique_ptr<engine::PrefStore> store = engine::PrefStore::OpenMemory();
    naval::app::OnlineWith with;
    with.store = store.get();
    with.server_settings = settings;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ThreadSeconds();
    const naval::app::OnlineRunResult r = naval::app::RunOnline(o, out, with);
    const double cpu_end = ThreadSeconds();
    const auto end = std::chrono::steady_clock::now();
    if (!r.error.empty() || !r.account_back) {
      state.SkipWithError(("the match did not end with the account back: " + r.error).c_str());
      return;
    }
    // A match cut short (no battle, or a battle without its result) is no speed-up.
    if (!r.result.Is<engine::ValueMap>()) {
      state.SkipWithError("the match ended without a battle result");
      return;
    }
    game_seconds += r.game_seconds;
    real_seconds += std::chrono::duration<double>(end - start).count();
    cpu_seconds += cpu_end - cpu_start;
    frames = r.frames;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.counters["speedup"] = real_seconds > 0 ? game_seconds / real_seconds : 0;
  state.counters["cpu_speedup"] = cpu_seconds > 0 ? game_seconds / cpu_seconds : 0;
  state.counters["cpu_ms"] = state.iterations() ? 1000.0 * cpu_seconds / static_cast<double>(state.iterations()) : 0;
  state.counters["frames"] = frames;
  state.counters["game_s"] = state.iterations() ? game_seconds / static_cast<double>(state.iterations()) : 0;
}

// The play settings: a five-minute battle after the queue and the countdown.
void BM_OnlineMatchInProcess(benchmark::State& state) { PlayOnlineMatch(state, 300.0); }
BENCHMARK(BM_OnlineMatchInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The password hash the server makes at a sign-up, with the play settings.
void BM_SignUpPasswordHash(benchmark::State& state) {
  const server::Settings s;
  for (auto _ : state)
    benchmark::DoNotOptimize(server::HashPassword("a password", server::ScryptParams{s.scrypt_n, s.scrypt_r, s.scrypt_p}));
}
BENCHMARK(BM_SignUpPasswordHash)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
