/*
 * Plays missions 1 to 40 on autopilot with seeds 1 and 2 and prints one hash and frame count for
 * each run. A frame callback mixes the ships' positions, angles, hp and speed into the shared h,
 * and the run's text output is mixed in at the end. h is reset before each run, so a line depends
 * on its own run alone.
 */
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include "app/game_run.h"
#include "battle/game_controller.h"
#include "battle/ship_controller.h"
#include "battle/ship_item.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
static unsigned long long h = 1469598103934665603ull;
static void mix(const void* p, size_t n) { auto* b = (const unsigned char*)p; for (size_t i = 0; i < n; ++i) { h ^= b[i]; h *= 1099511628211ull; } }
static void mixv(const engine::Vector3& v) { mix(&v, sizeof v); }
int main() {
  for (int seed = 1; seed <= 2; ++seed) for (int m = 1; m <= 40; ++m) {
    naval::app::Options o; o.command = naval::app::Options::Command::Mission; o.mission = m; o.seed = seed; o.autopilot = true; o.max_seconds = 1200.f;
    auto store = engine::PrefStore::OpenMemory();
    std::ostringstream out; h = 1469598103934665603ull;
    naval::app::RunWith with; with.store = store.get();
    with.on_frame = [] {
      // Samples every 20th frame only: frame 40 is hashed, 41 is not.
      if (engine::Time::frameCount() % 20) return;
      GameController* g = GameController::instance.get(); if (!g) return;
      auto ship = [](ShipController* s) { if (!s) return; mixv(s->transform().position()); mixv(s->transform().eulerAngles()); mix(&s->hp, 4); mix(&s->speed, 4); };
      ship(g->ship.get()); ship(g->teammate.get());
      if (g->enemy_ships) for (auto& it : *g->enemy_ships) if (it) ship(it->ship.get());
    };
    auto r = naval::app::RunGame(o, out, with);
    std::string t = out.str(); mix(t.data(), t.size());
    std::printf("m%d s%d %016llx frames %d\n", m, seed, h, r.frames);
  }
}
