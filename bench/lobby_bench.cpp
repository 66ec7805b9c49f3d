// The menu's costs: a launch from "Loading" to the first frame in which the main page takes
// clicks (the loading screen's 3 s and the menu's 1 s are simulated frames), and one idle frame
// of the main page.
#include <benchmark/benchmark.h>

#include <ctime>

#include "assets/scenes/battle_scenes.h"
#include "assets/scenes/menu_scenes.h"
#include "assets/scenes/online_scenes.h"
#include "engine/engine.h"
#include "lobby/main_button.h"
#include "online/entity_types.h"
#include "tests/support/engine_fixture.h"

namespace {

bool TakesClicks() {
  MainButton* m = MainButton::instance.get();
  return m && m->now == MainUIStatus::MainPage && m->start_time >= 1.f && m->wait_time <= 0.f;
}

void Register() {
  assets::RegisterMenuScenes();
  assets::RegisterBattleScenes();
  assets::RegisterOnlineScenes();
  online::RegisterEntityTypes();
}

// Process (CPU) time per launch, in the "cpu_ms" counter.
void BM_LaunchToMainPage(benchmark::State& state) {
  for (auto _ : state) {
    naval::testing::EngineHarness h;
    Register();
    const std::clock_t start = std::clock();
    h.LoadScene("Loading");
    int frames = 0;
    while (!TakesClicks() && frames < 60 * 10) {
      h.Step();
      ++frames;
    }
    state.counters["cpu_ms"] = static_cast<double>(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
    state.counters["frames"] = frames;
    if (!TakesClicks()) state.SkipWithError("the main page never took clicks");
  }
}
BENCHMARK(BM_LaunchToMainPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleMainPageFrame(benchmark::State& state) {
  naval::testing::EngineHarness h;
  Register();
  h.LoadScene("Loading");
  for (int i = 0; i < 60 * 10 && !TakesClicks(); ++i) h.Step();
  if (!TakesClicks()) state.SkipWithError("the main page never took clicks");
  h.StepSeconds(3.f);  // the title bar's rolls settle
  for (auto _ : state) h.Step();
}
BENCHMARK(BM_IdleMainPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
