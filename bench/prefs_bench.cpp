// Preference store on a real file: one committed write, and a read.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/prefs.h"

namespace {
namespace fs = std::filesystem;

// A file store in a directory named after the process id, so that benchmark processes running at
// once do not share files. The directory lives exactly as long as the object, so anything else
// opened inside it must be closed first.
class TempStore {
 public:
  TempStore() {
    dir_ = fs::temp_directory_path() / ("prefs-bench-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so that the store starts
    // without old keys.
    fs::remove_all(dir_);
    store_ = engine::PrefStore::OpenFile(dir_ / "prefs.db");
    // A store the size a player's would be.
    for (int i = 0; i < 200; ++i) store_->SetString("Ship" + std::to_string(i) + "Grade", std::to_string(i));
  }
  ~TempStore() {
    // The store is released before its directory is deleted, so no files are removed from under an
    // open database. The error code overload keeps a failed removal from throwing out of the
    // destructor.
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  engine::PrefStore& store() { return *store_; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::unique_ptr<engine::PrefStore> store_;
};

void BM_PrefsWriteText(benchmark::State& state) {
  TempStore temp;
  // An in-memory store would time something other than a file write. Once the state is marked as
  // skipped, the timed loop below makes no passes.
  if (temp.store().InMemory()) state.SkipWithError("no file store");
  int i = 0;
  for (auto _ : state) {
    // The first pass inserts the key and later ones update it. The counter gives each pass a new
    // value, so no write merely repeats the stored one.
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

// The limit of a write: one prepared upsert into a table of the store's shape, on a database in
// WAL mode with the store's synchronous setting, beside the store on the same disk. Nothing else.
class BareUpsert {
 public:
  explicit BareUpsert(const fs::path& file) {
    // The steps are chained, so the first failure stops the rest and leaves ok_ false. In WAL mode
    // with synchronous NORMAL, a commit appends to the log without waiting for a sync; syncing is
    // left to checkpoints.
    ok_ = sqlite3_open(file.c_str(), &db_) == SQLITE_OK &&
          sqlite3_exec(db_,
                       "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                       "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
                       " value ANY NOT NULL) STRICT, WITHOUT ROWID;",
                       nullptr, nullptr, nullptr) == SQLITE_OK &&
          sqlite3_prepare_v3(db_,
                             "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) ON CONFLICT (key) DO UPDATE "
                             "SET kind = excluded.kind, value = excluded.value",
                             -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK;
    // The same 200 rows as in TempStore, so both writes search a table with the same keys. Nothing
    // is written if the setup failed, as there may be no statement.
    for (int i = 0; ok_ && i < 200; ++i) Write("Ship" + std::to_string(i) + "Grade", std::to_string(i));
  }
  ~BareUpsert() {
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one. After a failed setup it is null, which sqlite3_finalize accepts.
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
  }
  bool ok() const { return ok_; }
  bool Write(const std::string& key, const std::string& value) {
    // SQLITE_STATIC makes SQLite keep the pointer without copying the text. Both strings must
    // therefore outlive the step below, which they do as the caller holds them throughout the
    // call.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, 1);
    sqlite3_bind_text(upsert_, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    // No transaction is open, so each step commits on its own. An upsert returns no rows, and
    // success is therefore SQLITE_DONE.
    const bool done = sqlite3_step(upsert_) == SQLITE_DONE;
    // Without the reset, the next call could not bind new values to the statement.
    sqlite3_reset(upsert_);
    return done;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool ok_ = false;
};

// A store write and a bare upsert in turn, so that both see the same disk and machine at the same
// moment: "ratio" is the store's time per write over the bare upsert's.
void BM_PrefsWriteOverBareUpsert(benchmark::State& state) {
  TempStore temp;
  if (temp.store().InMemory()) state.SkipWithError("no file store");
  // Declared after temp, so it is destroyed first and its database is closed before the directory
  // goes. It also relies on that directory, since SQLite creates the file but not its folder.
  BareUpsert bare(temp.dir() / "bare.db");
  if (!bare.ok()) state.SkipWithError("no bare database");
  using Clock = std::chrono::steady_clock;
  double store_s = 0, bare_s = 0;
  int i = 0;
  const std::string key = "Coins";
  for (auto _ : state) {
    const std::string value = std::to_string(i++);
    const auto t0 = Clock::now();
    bool ok = temp.store().SetString(key, value);
    const auto t1 = Clock::now();
    // The &= does not short-circuit, so the bare write runs even when the store's write failed and
    // the two keep alternating.
    ok &= bare.Write(key, value);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(ok);
    store_s += std::chrono::duration<double>(t1 - t0).count();
    bare_s += std::chrono::duration<double>(t2 - t1).count();
    // Only the store's write counts as the iteration's time; the bare one shows up in the counters
    // alone.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  // Totals in seconds become microseconds per write: 0.012 s over 1000 passes is 12. With 8 for
  // the bare upsert, the ratio is 1.5.
  state.counters["store_us"] = store_s * 1e6 / n;
  state.counters["bare_us"] = bare_s * 1e6 / n;
  state.counters["ratio"] = bare_s > 0 ? store_s / bare_s : 0;
}
BENCHMARK(BM_PrefsWriteOverBareUpsert)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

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
    // The filled keys all have the form Ship<n>Grade, so this lookup finds nothing.
    bool has = temp.store().HasKey("Level12jinru");
    benchmark::DoNotOptimize(has);
  }
}
BENCHMARK(BM_PrefsReadMissing)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
