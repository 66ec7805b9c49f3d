// A whole online match in process, as `naval online --in-process --autopilot` plays it: the game
// from the loading screen through the login, sign-up, menus and a full match of six ships (five
// of them bots this client steers) to the result and the account back, with the development
// server stepped on the same simulated clock. "speedup" is game seconds per real second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/online_run.h"
#include "engine/prefs.h"
#include "server/settings.h"

namespace {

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
  double game_seconds = 0, real_seconds = 0;
  int frames = 0;
  for (auto _ : state) {
    std::ostringstream out;
    const std::unique_ptr<engine::PrefStore> store = engine::PrefStore::OpenMemory();
    naval::app::OnlineWith with;
    with.store = store.get();
    with.server_settings = settings;
    const auto start = std::chrono::steady_clock::now();
    const naval::app::OnlineRunResult r = naval::app::RunOnline(o, out, with);
    const auto end = std::chrono::steady_clock::now();
    if (!r.error.empty() || !r.account_back) {
      state.SkipWithError(("the match did not end with the account back: " + r.error).c_str());
      return;
    }
    game_seconds += r.game_seconds;
    real_seconds += std::chrono::duration<double>(end - start).count();
    frames = r.frames;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.counters["speedup"] = real_seconds > 0 ? game_seconds / real_seconds : 0;
  state.counters["frames"] = frames;
  state.counters["game_s"] = state.iterations() ? game_seconds / static_cast<double>(state.iterations()) : 0;
}

// The play settings: a five-minute battle after the queue and the countdown.
void BM_OnlineMatchInProcess(benchmark::State& state) { PlayOnlineMatch(state, 300.0); }
BENCHMARK(BM_OnlineMatchInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
