// Building the content table: 198 records with their lists, plus one preference read per
// progress key (284 keys). Target: under 1 ms per build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "content/init.h"
#include "core/file_utils.h"
#include "engine/prefs.h"

namespace {

// A first start: nothing stored.
void BM_BuildContentTable_FreshStore(benchmark::State& state) {
  auto store = engine::PrefStore::OpenMemory();
  engine::PlayerPrefs::SetStore(store.get());
  for (auto _ : state) {
    Korvel::Info::Init init;
    benchmark::DoNotOptimize(init.hash.size());
  }
  engine::PlayerPrefs::SetStore(nullptr);
}
BENCHMARK(BM_BuildContentTable_FreshStore)->Unit(benchmark::kMicrosecond);

// A player far into the game: every ship and mission has saved progress.
void BM_BuildContentTable_AllProgressStored(benchmark::State& state) {
  auto store = engine::PrefStore::OpenMemory();
  engine::PlayerPrefs::SetStore(store.get());
  {
    Korvel::Info::Init init;
    for (auto& [key, record] : init.hash) {
      if (auto* const* ship = std::get_if<Korvel::Info::ShipInfo*>(&record)) {
        (*ship)->ship_level = {4, 3, 2, 1};
        (*ship)->have = 1;
        (*ship)->save();
      } else if (auto* const* level = std::get_if<Korvel::Info::LevelInfo*>(&record)) {
        (*level)->have = 1;
        (*level)->complete = 1;
        (*level)->stars = 3;
        (*level)->save();
      }
    }
  }
  for (auto _ : state) {
    Korvel::Info::Init init;
    benchmark::DoNotOptimize(init.hash.size());
  }
  engine::PlayerPrefs::SetStore(nullptr);
}
BENCHMARK(BM_BuildContentTable_AllProgressStored)->Unit(benchmark::kMicrosecond);

void BM_ContentLookup(benchmark::State& state) {
  auto store = engine::PrefStore::OpenMemory();
  engine::PlayerPrefs::SetStore(store.get());
  Korvel::Info::Init init;
  const std::string keys[] = {"ship_dd_03", "mission27", "alone_boss_21", "coin01"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(init.getShip(keys[i++ & 3]));
  }
  engine::PlayerPrefs::SetStore(nullptr);
}
BENCHMARK(BM_ContentLookup);

}  // namespace
