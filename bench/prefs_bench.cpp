// Preference store on a real file: one committed write, and a read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/prefs.h"

namespace {
namespace fs = std::filesystem;

class TempStore {
 public:
  TempStore() {
    dir_ = fs::temp_directory_path() / ("prefs-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    store_ = engine::PrefStore::OpenFile(dir_ / "prefs.db");
    // A store the size a player's would be.
    for (int i = 0; i < 200; ++i) store_->SetString("Ship" + std::to_string(i) + "Grade", std::to_string(i));
  }
  ~TempStore() {
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  engine::PrefStore& store() { return *store_; }

 private:
  fs::path dir_;
  std::unique_ptr<engine::PrefStore> store_;
};

void BM_PrefsWriteText(benchmark::State& state) {
  TempStore temp;
  if (temp.store().InMemory()) state.SkipWithError("no file store");
  int i = 0;
  for (auto _ : state) {
    bool ok = temp.store().SetString("Coins", std::to_string(i++));
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_PrefsWriteText)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PrefsWriteInt(benchmark::State& state) {
  TempStore temp;
  if (temp.store().InMemory()) state.SkipWithError("no file store");
  int i = 0;
  for (auto _ : state) {
    bool ok = temp.store().SetInt("Coins", i++);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_PrefsWriteInt)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PrefsReadText(benchmark::State& state) {
  TempStore temp;
  if (temp.store().InMemory()) state.SkipWithError("no file store");
  temp.store().SetString("Coins", "123456");
  for (auto _ : state) {
    auto value = temp.store().GetString("Coins");
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_PrefsReadText)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PrefsReadMissing(benchmark::State& state) {
  TempStore temp;
  for (auto _ : state) {
    bool has = temp.store().HasKey("Level12jinru");
    benchmark::DoNotOptimize(has);
  }
}
BENCHMARK(BM_PrefsReadMissing)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
