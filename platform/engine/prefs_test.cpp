#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "engine/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "engine-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                       (info ? info->name() : "x");
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised test names contain slashes
    path_ = fs::temp_directory_path() / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

fs::path Suffixed(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

// A second connection to the same file, as a tool or a test would open it.
class RawDb {
 public:
  explicit RawDb(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  ~RawDb() { sqlite3_close(db_); }
  void Exec(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
  }
  std::string Text(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK);
    if (sqlite3_step(stmt) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

const std::string kLongText = [] {
  std::string s;
  for (int i = 0; i < (1 << 20); ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

const std::vector<std::string> kTexts = {
    "",
    "plain",
    "it's \"quoted\" and 'single'",
    "Robert'); DROP TABLE prefs;--",
    "line\nbreak\ttab\r",
    "舰队 ⚓ Ωmega 🚢",
    std::string("nul\0inside", 10),
    "\xff\xfe not utf-8 \xc3",
    " 12 ",
    kLongText,
};

const std::vector<std::int32_t> kInts = {0, 1, -1, 11, 123456789, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()};

const std::vector<std::uint32_t> kFloatBits = {
    0x00000000,  // 0
    0x80000000,  // -0
    0x3f000000,  // 0.5
    0x40000000,  // 2
    0x3eaaaaab,  // 1/3
    0x00800000,  // smallest normal
    0x00000001,  // smallest denormal
    0x80000001,  // negative denormal
    0x00400001,  // mid denormal
    0x7f7fffff,  // max
    0xff7fffff,  // -max
    0x7f800000,  // inf
    0xff800000,  // -inf
    0x7fc00000,  // quiet NaN
    0x7fa00001,  // NaN with payload
    0xffc00000,  // negative NaN
};

// Writes every table value under its own key and checks them back.
void WriteAll(PrefStore& store) {
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    ASSERT_TRUE(store.SetString("text." + std::to_string(i), kTexts[i]));
    ASSERT_TRUE(store.SetString(kTexts[i], "keyed by " + std::to_string(i)));  // the texts as keys
  }
  for (std::size_t i = 0; i < kInts.size(); ++i) ASSERT_TRUE(store.SetInt("int." + std::to_string(i), kInts[i]));
  for (std::size_t i = 0; i < kFloatBits.size(); ++i)
    ASSERT_TRUE(store.SetFloat("float." + std::to_string(i), std::bit_cast<float>(kFloatBits[i])));
}

void CheckAll(const PrefStore& store) {
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    auto value = store.GetString("text." + std::to_string(i));
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(*value == kTexts[i]) << "size " << value->size() << " vs " << kTexts[i].size();
    EXPECT_EQ(store.GetString(kTexts[i]), "keyed by " + std::to_string(i));
  }
  for (std::size_t i = 0; i < kInts.size(); ++i) EXPECT_EQ(store.GetInt("int." + std::to_string(i)), kInts[i]);
  for (std::size_t i = 0; i < kFloatBits.size(); ++i) {
    auto value = store.GetFloat("float." + std::to_string(i));
    ASSERT_TRUE(value.has_value()) << i;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), kFloatBits[i]) << std::hex << "bits 0x" << kFloatBits[i];
  }
}

TEST(PrefStore, EveryKindRoundTripsExactlyInMemory) {
  auto store = PrefStore::OpenMemory();
  ASSERT_TRUE(store->InMemory());
  WriteAll(*store);
  CheckAll(*store);
}

TEST(PrefStore, OverwriteReplacesValueAndKind) {
  auto store = PrefStore::OpenMemory();
  store->SetInt("k", 5);
  store->SetInt("k", 6);
  EXPECT_EQ(store->GetInt("k"), 6);
  store->SetString("k", "six");
  EXPECT_EQ(store->Kind("k"), PrefKind::Text);
  EXPECT_EQ(store->GetString("k"), "six");
  EXPECT_EQ(store->GetInt("k"), std::nullopt);
  store->SetFloat("k", 6.5f);
  EXPECT_EQ(store->Kind("k"), PrefKind::Float);
  EXPECT_EQ(store->GetFloat("k"), 6.5f);
}

TEST(PrefStore, ReadOfAnotherKindGivesNothing) {
  auto store = PrefStore::OpenMemory();
  store->SetString("text", "12");
  store->SetString("empty", "");
  store->SetInt("int", 12);
  store->SetFloat("float", 12.f);
  store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());

  struct Case {
    const char* key;
    PrefKind kind;
    bool text, integer, real;
  } const cases[] = {
      {"text", PrefKind::Text, true, false, false},   {"empty", PrefKind::Text, true, false, false},
      {"int", PrefKind::Int, false, true, false},     {"float", PrefKind::Float, false, false, true},
      {"nan", PrefKind::Float, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(store->HasKey(c.key));
    EXPECT_EQ(store->Kind(c.key), c.kind);
    EXPECT_EQ(store->GetString(c.key).has_value(), c.text);
    EXPECT_EQ(store->GetInt(c.key).has_value(), c.integer);
    EXPECT_EQ(store->GetFloat(c.key).has_value(), c.real);
  }
  EXPECT_FALSE(store->HasKey("missing"));
  EXPECT_EQ(store->Kind("missing"), std::nullopt);
  EXPECT_EQ(store->GetString("missing"), std::nullopt);
  EXPECT_EQ(store->GetInt("missing"), std::nullopt);
  EXPECT_EQ(store->GetFloat("missing"), std::nullopt);
}

TEST(PrefStore, DeleteAndKeys) {
  auto store = PrefStore::OpenMemory();
  for (const char* key : {"b", "a", "B", "a.b", ""}) store->SetInt(key, 1);
  store->SetString(std::string("a\0z", 3), "x");
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"", "B", "a", std::string("a\0z", 3), "a.b", "b"}));

  EXPECT_TRUE(store->DeleteKey("a"));
  EXPECT_TRUE(store->DeleteKey("never there"));
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_TRUE(store->HasKey(std::string("a\0z", 3)));  // a key is not cut at a NUL
  EXPECT_TRUE(store->HasKey("a.b"));
  EXPECT_TRUE(store->DeleteKey(""));
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"B", std::string("a\0z", 3), "a.b", "b"}));

  EXPECT_TRUE(store->DeleteAll());
  EXPECT_TRUE(store->Keys().empty());
  EXPECT_TRUE(store->SetInt("after", 2));
  EXPECT_EQ(store->GetInt("after"), 2);
}

TEST(PrefStore, WritesFromSeveralThreadsAllLand) {
  auto store = PrefStore::OpenMemory();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 200; ++i) {
        std::string key = std::to_string(t) + "." + std::to_string(i);
        store->SetInt(key, i);
        EXPECT_EQ(store->GetInt(key), i);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(store->Keys().size(), 800u);
}

class PrefStoreFile : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path path_ = dir_ / "data" / "prefs.db";
};

TEST_F(PrefStoreFile, ValuesSurviveARestart) {
  {
    auto store = PrefStore::OpenFile(path_);
    ASSERT_FALSE(store->InMemory());
    EXPECT_EQ(store->Path(), path_);
    EXPECT_TRUE(store->DamagedCopy().empty());
    WriteAll(*store);
    store->SetInt("gone", 1);
    store->DeleteKey("gone");
  }
  auto store = PrefStore::OpenFile(path_);
  ASSERT_FALSE(store->InMemory());
  CheckAll(*store);
  EXPECT_FALSE(store->HasKey("gone"));
  EXPECT_EQ(RawDb(path_).Text("PRAGMA journal_mode"), "wal");
}

TEST_F(PrefStoreFile, CommittedWritesSurviveAProcessCrash) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dies with the WAL never checkpointed and the connection never closed.
    auto store = PrefStore::OpenFile(path_);
    bool ok = store->SetInt("coins", 1200) && store->SetString("name", "Ada") && store->SetInt("coins", 1300);
    ::_exit(ok && !store->InMemory() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(Suffixed(path_, "-wal")));

  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0u);
  EXPECT_TRUE(store->DamagedCopy().empty());
  EXPECT_EQ(store->GetInt("coins"), 1300);
  EXPECT_EQ(store->GetString("name"), "Ada");
}

TEST_F(PrefStoreFile, FilesAreOwnerOnlyWhateverTheUmask) {
  mode_t old = ::umask(0);
  auto store = PrefStore::OpenFile(path_);
  ::umask(old);
  store->SetInt("k", 1);
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(ModeOf(Suffixed(path_, "-wal")), 0600u);
  EXPECT_EQ(ModeOf(Suffixed(path_, "-shm")), 0600u);
}

TEST_F(PrefStoreFile, AnExistingFileIsTightened) {
  PrefStore::OpenFile(path_)->SetInt("k", 7);
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  auto store = PrefStore::OpenFile(path_);
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(store->GetInt("k"), 7);
}

TEST_F(PrefStoreFile, AnEmptyFileIsAFreshStoreNotDamage) {
  fs::create_directories(path_.parent_path());
  WriteBytes(path_, "");
  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0u);
  EXPECT_TRUE(store->DamagedCopy().empty());
  EXPECT_TRUE(store->SetString("k", "v"));
}

TEST_F(PrefStoreFile, AFailedWriteIsLoggedAndKeepsTheOldValue) {
  auto store = PrefStore::OpenFile(path_);
  store->SetString("locked", "old");
  store->SetInt("other", 1);
  // Make the database refuse changes to one key, as a full or failing disk would refuse them all.
  RawDb raw(path_);
  raw.Exec(
      "CREATE TRIGGER no_insert BEFORE INSERT ON prefs WHEN NEW.key = 'locked' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER no_update BEFORE UPDATE ON prefs WHEN OLD.key = 'locked' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER no_delete BEFORE DELETE ON prefs WHEN OLD.key = 'locked' BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  LogCapture log;
  EXPECT_FALSE(store->SetString("locked", "new"));
  EXPECT_FALSE(store->SetInt("locked", 3));
  EXPECT_FALSE(store->DeleteKey("locked"));
  EXPECT_FALSE(store->DeleteAll());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 4u);
  EXPECT_EQ(log.Count("\"locked\""), 3u);
  EXPECT_TRUE(log.Contains("refused"));
  EXPECT_TRUE(log.Contains("unchanged"));

  EXPECT_EQ(store->GetString("locked"), "old");
  EXPECT_EQ(store->GetInt("other"), 1);  // the failed DeleteAll took nothing with it
  EXPECT_TRUE(store->SetInt("other", 2));
  EXPECT_EQ(store->GetInt("other"), 2);
}

TEST_F(PrefStoreFile, ARowOfUnknownKindReadsAsAbsentUntilRewritten) {
  auto store = PrefStore::OpenFile(path_);
  store->SetInt("odd", 5);
  RawDb(path_).Exec("UPDATE prefs SET kind = 9 WHERE key = 'odd'");
  LogCapture log;
  EXPECT_FALSE(store->HasKey("odd"));
  EXPECT_EQ(store->GetInt("odd"), std::nullopt);
  EXPECT_TRUE(log.Contains("unknown kind 9"));
  EXPECT_TRUE(store->SetInt("odd", 6));
  EXPECT_EQ(store->GetInt("odd"), 6);
}

TEST_F(PrefStoreFile, NoUsableFolderFallsBackToMemory) {
  WriteBytes(dir_ / "file", "not a folder");
  const fs::path path = dir_ / "file" / "prefs.db";
  LogCapture log;
  auto store = PrefStore::OpenFile(path);
  EXPECT_TRUE(store->InMemory());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(path.string()));
  EXPECT_TRUE(log.Contains("in memory"));
  EXPECT_EQ(ReadBytes(dir_ / "file"), "not a folder");
  EXPECT_TRUE(store->SetInt("k", 4));
  EXPECT_EQ(store->GetInt("k"), 4);
}

// Each way a file at the store's path can be unusable; the setup returns the bytes expected in the
// kept copy (nullopt for a folder).
struct Damage {
  const char* name;
  std::optional<std::string> (*make)(const fs::path& path);
};

std::optional<std::string> MakeGarbage(const fs::path& path) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) % 251);
  WriteBytes(path, bytes);
  return bytes;
}

std::optional<std::string> MakeTruncated(const fs::path& path) {
  {
    auto store = PrefStore::OpenFile(path);
    for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'x'));
  }
  EXPECT_FALSE(fs::exists(Suffixed(path, "-wal")));  // folded back on close
  fs::resize_file(path, fs::file_size(path) / 2);
  return ReadBytes(path);
}

std::optional<std::string> MakeShortHeader(const fs::path& path) {
  PrefStore::OpenFile(path)->SetInt("k", 1);
  fs::resize_file(path, 50);
  return ReadBytes(path);
}

std::optional<std::string> MakeForeignDatabase(const fs::path& path) {
  RawDb(path).Exec("CREATE TABLE prefs (name TEXT, score REAL); INSERT INTO prefs VALUES ('x', 1);");
  return ReadBytes(path);
}

std::optional<std::string> MakeFolder(const fs::path& path) {
  fs::create_directories(path / "inside");
  return std::nullopt;
}

class PrefStoreDamage : public PrefStoreFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefStoreDamage, IsKeptAsideLoggedAndReplacedByAFreshStore) {
  fs::create_directories(path_.parent_path());
  const std::optional<std::string> bytes = GetParam().make(path_);
  const fs::path kept = Suffixed(path_, ".damaged-1");

  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  ASSERT_FALSE(store->InMemory());
  EXPECT_EQ(store->DamagedCopy(), kept);
  ASSERT_EQ(log.CountLevel(LogLevel::Error), 1u);
  const std::string message = log.Entries().at(0).message;
  EXPECT_NE(message.find('"' + path_.string() + '"'), std::string::npos) << message;
  EXPECT_NE(message.find('"' + kept.string() + '"'), std::string::npos) << message;
  EXPECT_NE(message.find("fresh"), std::string::npos) << message;

  if (bytes) {
    EXPECT_TRUE(ReadBytes(kept) == *bytes);
  } else {
    EXPECT_TRUE(fs::is_directory(kept / "inside"));
  }
  EXPECT_TRUE(store->Keys().empty());
  EXPECT_TRUE(store->SetString("k", "fresh"));
  store.reset();
  log.Clear();
  EXPECT_EQ(PrefStore::OpenFile(path_)->GetString("k"), "fresh");
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrefStoreDamage,
                         ::testing::Values(Damage{"Garbage", MakeGarbage}, Damage{"Truncated", MakeTruncated},
                                           Damage{"ShortHeader", MakeShortHeader},
                                           Damage{"ForeignDatabase", MakeForeignDatabase},
                                           Damage{"Folder", MakeFolder}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreFile, LaterDamageNeverOverwritesAnEarlierKeptCopy) {
  fs::create_directories(path_.parent_path());
  // A name already taken by something else is skipped too.
  WriteBytes(Suffixed(path_, ".damaged-2"), "someone else's");

  WriteBytes(path_, "first garbage, long enough to not be a database header at all....................");
  WriteBytes(Suffixed(path_, "-wal"), "first wal");
  EXPECT_EQ(PrefStore::OpenFile(path_)->DamagedCopy(), Suffixed(path_, ".damaged-1"));

  fs::remove(Suffixed(path_, "-wal"));
  fs::remove(Suffixed(path_, "-shm"));
  WriteBytes(path_, "second garbage, long enough to not be a database header at all...................");
  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  EXPECT_EQ(store->DamagedCopy(), Suffixed(path_, ".damaged-3"));
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1u);

  EXPECT_EQ(ReadBytes(Suffixed(path_, ".damaged-1")).substr(0, 5), "first");
  EXPECT_EQ(ReadBytes(Suffixed(path_, ".damaged-1-wal")), "first wal");
  EXPECT_EQ(ReadBytes(Suffixed(path_, ".damaged-2")), "someone else's");
  EXPECT_EQ(ReadBytes(Suffixed(path_, ".damaged-3")).substr(0, 6), "second");
  EXPECT_TRUE(store->SetInt("k", 1));
}

TEST_F(PrefStoreFile, AStaleWalIsMovedWithItsDamagedDatabase) {
  // Without the move the fresh database would pick up the old log.
  {
    auto store = PrefStore::OpenFile(path_);
    store->SetInt("k", 1);
  }
  fs::create_directories(path_.parent_path());
  MakeGarbage(path_);
  WriteBytes(Suffixed(path_, "-wal"), "old log");
  auto store = PrefStore::OpenFile(path_);
  ASSERT_FALSE(store->InMemory());
  const fs::path kept = store->DamagedCopy();
  EXPECT_EQ(ReadBytes(Suffixed(kept, "-wal")), "old log");
  EXPECT_FALSE(store->HasKey("k"));
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void TearDown() override { PlayerPrefs::SetStore(nullptr); }
};

TEST_F(PlayerPrefsTest, ReadsAndWritesTheCurrentStore) {
  auto store = PrefStore::OpenMemory();
  PlayerPrefs::SetStore(store.get());
  EXPECT_EQ(&PlayerPrefs::Store(), store.get());

  PlayerPrefs::SetString("name", "Ada");
  PlayerPrefs::SetInt("coins", -3);
  PlayerPrefs::SetFloat("volume", 0.25f);
  PlayerPrefs::Save();
  EXPECT_EQ(store->GetString("name"), "Ada");
  EXPECT_EQ(store->GetInt("coins"), -3);
  EXPECT_EQ(store->GetFloat("volume"), 0.25f);
  EXPECT_TRUE(PlayerPrefs::HasKey("coins"));
  EXPECT_EQ(PlayerPrefs::GetString("name", "x"), "Ada");
  EXPECT_EQ(PlayerPrefs::GetInt("coins", 9), -3);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume", 9.f), 0.25f);

  // Missing keys and other kinds give the default.
  EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
  EXPECT_EQ(PlayerPrefs::GetString("coins", "def"), "def");
  EXPECT_EQ(PlayerPrefs::GetInt("name"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("volume", 5), 5);
  EXPECT_EQ(PlayerPrefs::GetFloat("coins", 1.5f), 1.5f);
  EXPECT_EQ(PlayerPrefs::GetFloat("missing"), 0.f);

  PlayerPrefs::DeleteKey("name");
  EXPECT_FALSE(PlayerPrefs::HasKey("name"));
  PlayerPrefs::DeleteAll();
  EXPECT_TRUE(store->Keys().empty());
}

TEST_F(PlayerPrefsTest, NullOrADestroyedStoreFallsBackToTheProcessDefault) {
  PlayerPrefs::SetStore(nullptr);
  PrefStore& fallback = PlayerPrefs::Store();
  EXPECT_TRUE(fallback.InMemory());
  EXPECT_EQ(&PlayerPrefs::Store(), &fallback);  // created once

  {
    auto store = PrefStore::OpenMemory();
    PlayerPrefs::SetStore(store.get());
    PlayerPrefs::SetInt("only.in.store", 1);
  }
  EXPECT_EQ(&PlayerPrefs::Store(), &fallback);
  EXPECT_FALSE(PlayerPrefs::HasKey("only.in.store"));
  PlayerPrefs::SetInt("default.key", 2);
  EXPECT_EQ(fallback.GetInt("default.key"), 2);
  fallback.DeleteKey("default.key");
}

}  // namespace
}  // namespace engine
