/*
 * Exercises the preference store from the outside, through its public calls plus raw file access
 * and a second SQLite connection. The value tables near the top are written and read back both in
 * memory and across a reopen; the fixture then gives each file test its own scratch folder with a
 * store path in it. Tests about damage first plant a bad file, then open the store and check what
 * was moved, logged and started afresh. Tests about crashes, lost permissions and contention fork
 * children, which report back as text through a pipe because a failed expectation in a child would
 * not reach the parent. The last group covers the static access used by game code, whose current
 * store is process-wide and has to be reset after each test.
 */
#include "engine/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include "engine/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// A scratch folder that lives as long as the object. Forked children leave through _exit, so their
// inherited copy of the fixture is not destroyed and the folder stays in place for the parent.
class TempDir {
 public:
  TempDir() {
    // The process id keeps parallel test runs apart and the counter keeps several folders of one
    // process apart.
    static std::atomic<int> counter{0};
    // Null when no test is running, hence the "x" used in the name below.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "engine-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                       (info ? info->name() : "x");
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised test names contain slashes
    path_ = fs::temp_directory_path() / name;
    // A process id can come round again, so whatever an earlier run left under this name is
    // cleared first.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which matters inside a destructor. A
    // folder that cannot be removed is simply left.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Reads in binary and follows links. A file that cannot be opened gives an empty string, not a
// failure, so compare with known non-empty content where existence matters.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the whole content, following a link if there is one. The parent folder must exist
// already; a failed write is not reported here.
void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Follows links, and the mask keeps just the nine permission bits, so results compare directly
// with values such as 0600.
unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Uses += because it extends the file name: "prefs.db" with "-wal" gives "prefs.db-wal", where the
// / operator would give "prefs.db/-wal".
fs::path Suffixed(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

// A second connection to the same file, as a tool or a test would open it.
class RawDb {
 public:
  // Creates the database when there is no file yet, which the foreign-database setups rely on.
  // Used as a temporary, the connection closes at the end of the statement and lets go of its
  // locks.
  explicit RawDb(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  ~RawDb() { sqlite3_close(db_); }
  // Takes several statements separated by semicolons and stops at the first that fails. SQLite
  // allocates the error text, so it goes back through sqlite3_free, which accepts null.
  void Exec(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
  }
  // Gives the first column of the first row, or an empty string when there is no row; that column
  // must not be NULL. The text is copied out before the statement is finalized, since SQLite's
  // pointer ends with it.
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

// 1 MiB (1 << 20 = 1048576 bytes) of repeating alphabet, so a piece stored at the wrong offset
// usually shows, which a single repeated letter would hide. It has to be defined above kTexts,
// which copies it during static initialisation in order of definition.
const std::string kLongText = [] {
  std::string s;
  for (int i = 0; i < (1 << 20); ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

// These serve as keys too, so they must differ from one another and from names like "text.0",
// "int.0" and "float.0", or one write would replace another. The text with a NUL needs its
// explicit length of 10 (3 + 1 + 6), as a plain literal would stop at the NUL.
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

// The two limits, -2147483648 and 2147483647, show that nothing is lost between the 32-bit
// interface and the 64-bit integer the store's Write takes.
const std::vector<std::int32_t> kInts = {0, 1, -1, 11, 123456789, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()};

// Given as bit patterns because float values cannot express the check: NaN differs from itself,
// and -0 equals 0.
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
  // A failed ASSERT returns from this helper alone, which is why it must return void. The calling
  // test carries on afterwards with whatever was written.
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    ASSERT_TRUE(store.SetString("text." + std::to_string(i), kTexts[i]));
    ASSERT_TRUE(store.SetString(kTexts[i], "keyed by " + std::to_string(i)));  // the texts as keys
  }
  for (std::size_t i = 0; i < kInts.size(); ++i) ASSERT_TRUE(store.SetInt("int." + std::to_string(i), kInts[i]));
  for (std::size_t i = 0; i < kFloatBits.size(); ++i)
    ASSERT_TRUE(store.SetFloat("float." + std::to_string(i), std::bit_cast<float>(kFloatBits[i])));
}

// Expects exactly what WriteAll wrote, on the same store or on one reopened from its file. Index i
// ties a key to its table entry, so "int.3" must read back 11.
void CheckAll(const PrefStore& store) {
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    auto value = store.GetString("text." + std::to_string(i));
    ASSERT_TRUE(value.has_value());
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes; EXPECT_EQ would dump up
    // to 1 MiB of text twice.
    EXPECT_TRUE(*value == kTexts[i]) << "size " << value->size() << " vs " << kTexts[i].size();
    EXPECT_EQ(store.GetString(kTexts[i]), "keyed by " + std::to_string(i));
  }
  for (std::size_t i = 0; i < kInts.size(); ++i) EXPECT_EQ(store.GetInt("int." + std::to_string(i)), kInts[i]);
  for (std::size_t i = 0; i < kFloatBits.size(); ++i) {
    auto value = store.GetFloat("float." + std::to_string(i));
    ASSERT_TRUE(value.has_value()) << i;
    // Compares bits, as == on floats would reject an intact NaN and accept 0 in place of -0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), kFloatBits[i]) << std::hex << "bits 0x" << kFloatBits[i];
  }
}

TEST(PrefStore, EveryKindRoundTripsExactlyInMemory) {
  auto store = PrefStore::OpenMemory();
  ASSERT_TRUE(store->InMemory());
  WriteAll(*store);
  CheckAll(*store);
}

// A key has one row, so the last write decides its kind as well as its value: once "six" is
// stored, the earlier 6 can no longer be read as an int.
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

// The values are picked to tempt a conversion: the text "12" looks like an int and 12.f is a whole
// number, yet neither may be read as an int. NaN is included because SQLite turns a NaN bound as a
// REAL into NULL, which could make the key look absent.
TEST(PrefStore, ReadOfAnotherKindGivesNothing) {
  auto store = PrefStore::OpenMemory();
  store->SetString("text", "12");
  store->SetString("empty", "");
  store->SetInt("int", 12);
  store->SetFloat("float", 12.f);
  store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());

  // The three flags say which of GetString, GetInt and GetFloat must give a value; in each row it
  // is the one matching `kind`.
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
  // Byte order, not alphabetical order: the empty key, "B" (0x42), "a" (0x61), then the longer
  // keys starting with "a", where NUL (0x00) sorts before "." (0x2e), and last "b" (0x62).
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"", "B", "a", std::string("a\0z", 3), "a.b", "b"}));

  EXPECT_TRUE(store->DeleteKey("a"));
  // Deleting a key that is absent counts as success, because false is kept for a write that
  // failed.
  EXPECT_TRUE(store->DeleteKey("never there"));
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_TRUE(store->HasKey(std::string("a\0z", 3)));  // a key is not cut at a NUL
  EXPECT_TRUE(store->HasKey("a.b"));
  EXPECT_TRUE(store->DeleteKey(""));
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"B", std::string("a\0z", 3), "a.b", "b"}));

  // Clears the rows but leaves the store working, as the write after it shows.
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
      // The thread number prefixes the key ("2.17"), so no other thread touches it and the read
      // straight after the write must see the same value. Four threads of 200 keys give the 800
      // counted at the end.
      for (int i = 0; i < 200; ++i) {
        std::string key = std::to_string(t) + "." + std::to_string(i);
        store->SetInt(key, i);
        EXPECT_EQ(store->GetInt(key), i);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(store->Keys().size(), 800u);
}

// Gives a test its own path for a store. `dir_` is declared first because the initialiser of
// `path_` uses it, and members are initialised in that order. The "data" folder is not created
// here: OpenFile makes it, while a test that writes the file by hand has to make it first.
class PrefStoreFile : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path path_ = dir_ / "data" / "prefs.db";
};

TEST_F(PrefStoreFile, ValuesSurviveARestart) {
  {
    // The enclosing block closes this store before the next one opens, so the values checked later
    // must come from the file.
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
  // WAL mode is recorded in the database file itself, so an unrelated connection reports it too.
  EXPECT_EQ(RawDb(path_).Text("PRAGMA journal_mode"), "wal");
}

TEST_F(PrefStoreFile, CommittedWritesSurviveAProcessCrash) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dies with the WAL never checkpointed and the connection never closed.
    auto store = PrefStore::OpenFile(path_);
    // "coins" is written twice, so the check after the crash tells the last commit (1300) from the
    // earlier one (1200). The exit status carries the result, as the parent cannot see the child's
    // memory.
    bool ok = store->SetInt("coins", 1200) && store->SetString("name", "Ada") && store->SetInt("coins", 1300);
    ::_exit(ok && !store->InMemory() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Closing the last connection normally folds the log back and removes it. Its presence shows the
  // child really died without closing, so the next open has to recover from the log.
  ASSERT_TRUE(fs::exists(Suffixed(path_, "-wal")));

  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  // Recovery after a crash is ordinary work, so it must not be logged as an error or lead to the
  // file being moved aside.
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0u);
  EXPECT_TRUE(store->DamagedCopy().empty());
  EXPECT_EQ(store->GetInt("coins"), 1300);
  EXPECT_EQ(store->GetString("name"), "Ada");
}

TEST_F(PrefStoreFile, FilesAndTheFoldersMadeForThemAreOwnerOnlyWhateverTheUmask) {
  // 0277 would leave a folder its owner cannot write into.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    // The mode is printed in decimal, so 022 gives "umask18" and 0277 gives "umask191". Distinct
    // names mean each mask starts with folders that do not exist yet.
    const fs::path top = dir_ / ("umask" + std::to_string(mask));
    const fs::path path = top / "naval" / "prefs.db";
    // The umask belongs to the whole process, so it is put back right after the open, before an
    // ASSERT can leave the test. With 0277 a plain request for 0700 comes out as 0500 and one for
    // 0600 as 0400, so exact modes show that the umask had no say.
    mode_t old = ::umask(mask);
    auto store = PrefStore::OpenFile(path);
    ::umask(old);
    ASSERT_FALSE(store->InMemory());
    EXPECT_TRUE(store->SetInt("k", 1));
    EXPECT_EQ(ModeOf(top), 0700u);
    EXPECT_EQ(ModeOf(path.parent_path()), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    // Checked while the store is still open, because a clean close removes the -wal and -shm
    // files.
    EXPECT_EQ(ModeOf(Suffixed(path, "-wal")), 0600u);
    EXPECT_EQ(ModeOf(Suffixed(path, "-shm")), 0600u);
  }
  // A folder that is already there is the user's: left as it is.
  fs::create_directories(dir_ / "mine");
  // Set with chmod because create_directories is subject to the umask. 0750 differs from the 0700
  // used for new folders, so any tightening would show.
  ASSERT_EQ(::chmod((dir_ / "mine").c_str(), 0750), 0);
  EXPECT_FALSE(PrefStore::OpenFile(dir_ / "mine" / "prefs.db")->InMemory());
  EXPECT_EQ(ModeOf(dir_ / "mine"), 0750u);
}

TEST_F(PrefStoreFile, AnExistingFileIsTightened) {
  // The temporary store is destroyed at the end of this statement, so the file is closed before
  // its mode is loosened.
  PrefStore::OpenFile(path_)->SetInt("k", 7);
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  auto store = PrefStore::OpenFile(path_);
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(store->GetInt("k"), 7);
}

TEST_F(PrefStoreFile, AnEmptyFileIsAFreshStoreNotDamage) {
  fs::create_directories(path_.parent_path());
  // SQLite takes a file of zero bytes for a new, empty database, so there is nothing to keep
  // aside.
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
  // Insert, update and delete are all covered, so the refusal does not depend on which one the
  // store uses to replace a row. RAISE(ABORT) undoes what the statement has done so far, which is
  // what lets "other" survive the failed DeleteAll.
  raw.Exec(
      "CREATE TRIGGER no_insert BEFORE INSERT ON prefs WHEN NEW.key = 'locked' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER no_update BEFORE UPDATE ON prefs WHEN OLD.key = 'locked' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER no_delete BEFORE DELETE ON prefs WHEN OLD.key = 'locked' BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  LogCapture log;
  EXPECT_FALSE(store->SetString("locked", "new"));
  EXPECT_FALSE(store->SetInt("locked", 3));
  EXPECT_FALSE(store->DeleteKey("locked"));
  EXPECT_FALSE(store->DeleteAll());
  // One error for each of the four refused calls. Three of them name the key; DeleteAll has no key
  // to name, hence the count of 3 on the next line.
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 4u);
  EXPECT_EQ(log.Count("\"locked\""), 3u);
  EXPECT_TRUE(log.Contains("refused"));
  EXPECT_TRUE(log.Contains("unchanged"));

  EXPECT_EQ(store->GetString("locked"), "old");
  EXPECT_EQ(store->GetInt("other"), 1);  // the failed DeleteAll took nothing with it
  // A refused write must not leave the connection stuck in a half-finished transaction, so an
  // unrelated key can still be changed.
  EXPECT_TRUE(store->SetInt("other", 2));
  EXPECT_EQ(store->GetInt("other"), 2);
}

TEST_F(PrefStoreFile, ARowOfUnknownKindReadsAsAbsentUntilRewritten) {
  auto store = PrefStore::OpenFile(path_);
  store->SetInt("odd", 5);
  // 9 lies outside the stored numbers 1 to 3 of PrefKind. The row is changed through another
  // connection while the store is open, so the store has to read it from the database again.
  RawDb(path_).Exec("UPDATE prefs SET kind = 9 WHERE key = 'odd'");
  LogCapture log;
  // The row exists, yet HasKey agrees with the getters and calls it absent. Writing the key again
  // replaces the row and gives it a known kind.
  EXPECT_FALSE(store->HasKey("odd"));
  EXPECT_EQ(store->GetInt("odd"), std::nullopt);
  EXPECT_TRUE(log.Contains("unknown kind 9"));
  EXPECT_TRUE(store->SetInt("odd", 6));
  EXPECT_EQ(store->GetInt("odd"), 6);
}

TEST_F(PrefStoreFile, NoUsableFolderFallsBackToMemory) {
  WriteBytes(dir_ / "file", "not a folder");
  // A regular file stands where the folder should be, so no folder can be made and the store
  // cannot live there. That file is not at the store's own path, so it must be left alone, as the
  // byte check further down confirms.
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
  // Becomes the last part of the test's name, so it may hold just letters, digits and underscores.
  const char* name;
  // Must leave `path` in its broken state with no connection open on it. The parent folder has to
  // exist beforehand.
  std::optional<std::string> (*make)(const fs::path& path);
};

// The same bytes on each run, with values from 0 to 250. They begin 0, 138, 25, which is not how
// an SQLite file starts, so it fails as "not a database".
std::optional<std::string> MakeGarbage(const fs::path& path) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) % 251);
  WriteBytes(path, bytes);
  return bytes;
}

std::optional<std::string> MakeTruncated(const fs::path& path) {
  {
    auto store = PrefStore::OpenFile(path);
    // 300 values of 200 bytes make over 60000 bytes, so half the file still holds the complete
    // 100-byte SQLite header. The damage therefore shows past the header, unlike in the
    // short-header case.
    for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'x'));
  }
  // With a log left behind, the main file might not hold the rows yet and cutting it would prove
  // little.
  EXPECT_FALSE(fs::exists(Suffixed(path, "-wal")));  // folded back on close
  fs::resize_file(path, fs::file_size(path) / 2);
  return ReadBytes(path);
}

std::optional<std::string> MakeShortHeader(const fs::path& path) {
  PrefStore::OpenFile(path)->SetInt("k", 1);
  // An SQLite header takes 100 bytes, so 50 leave a correct beginning and nothing usable after it.
  fs::resize_file(path, 50);
  return ReadBytes(path);
}

std::optional<std::string> MakeForeignDatabase(const fs::path& path) {
  // The table has the store's table name but other columns, so a check by name alone would wrongly
  // accept it.
  RawDb(path).Exec("CREATE TABLE prefs (name TEXT, score REAL); INSERT INTO prefs VALUES ('x', 1);");
  return ReadBytes(path);
}

// Another program's database: tables that are not ours, and no prefs table.
std::optional<std::string> MakeForeignTables(const fs::path& path) {
  RawDb(path).Exec("CREATE TABLE users (name TEXT, password TEXT); INSERT INTO users VALUES ('root', 'x');");
  return ReadBytes(path);
}

// Our table, and another program's beside it.
std::optional<std::string> MakeSharedDatabase(const fs::path& path) {
  PrefStore::OpenFile(path)->SetInt("k", 1);
  // Leaving WAL mode first means the new table goes straight into the main file, so the bytes read
  // next are the complete database.
  RawDb(path).Exec("PRAGMA journal_mode = DELETE; CREATE TABLE notes (text TEXT);");
  return ReadBytes(path);
}

// A folder has no bytes to compare, so nullopt tells the test to look for "inside" in the moved
// copy instead.
std::optional<std::string> MakeFolder(const fs::path& path) {
  fs::create_directories(path / "inside");
  return std::nullopt;
}

// PrefStoreFile already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class PrefStoreDamage : public PrefStoreFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefStoreDamage, IsKeptAsideLoggedAndReplacedByAFreshStore) {
  fs::create_directories(path_.parent_path());
  const std::optional<std::string> bytes = GetParam().make(path_);
  const fs::path kept = Suffixed(path_, ".damaged-1");

  // Created after the setup, since several setups open stores of their own and their messages are
  // not under test.
  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  ASSERT_FALSE(store->InMemory());
  EXPECT_EQ(store->DamagedCopy(), kept);
  // An ASSERT, because the next line reads the first entry and needs it to exist.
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
  // Closes the store so that the next open reads the file, and the log is cleared so that the last
  // check covers that open alone: a replaced store must not count as damaged again.
  store.reset();
  log.Clear();
  EXPECT_EQ(PrefStore::OpenFile(path_)->GetString("k"), "fresh");
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0u);
}

// The lambda names the cases after Damage::name, giving test names that end in "/Garbage" or
// "/Folder". That slash is what TempDir replaces in its folder name.
INSTANTIATE_TEST_SUITE_P(Kinds, PrefStoreDamage,
                         ::testing::Values(Damage{"Garbage", MakeGarbage}, Damage{"Truncated", MakeTruncated},
                                           Damage{"ShortHeader", MakeShortHeader},
                                           Damage{"ForeignDatabase", MakeForeignDatabase},
                                           Damage{"ForeignTables", MakeForeignTables},
                                           Damage{"SharedDatabase", MakeSharedDatabase},
                                           Damage{"Folder", MakeFolder}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreFile, LaterDamageNeverOverwritesAnEarlierKeptCopy) {
  fs::create_directories(path_.parent_path());
  // A name already taken by something else is skipped too.
  WriteBytes(Suffixed(path_, ".damaged-2"), "someone else's");

  WriteBytes(path_, "first garbage, long enough to not be a database header at all....................");
  // A log beside the bad file must travel with it. The number goes before the log's suffix, so it
  // ends up as "prefs.db.damaged-1-wal".
  WriteBytes(Suffixed(path_, "-wal"), "first wal");
  EXPECT_EQ(PrefStore::OpenFile(path_)->DamagedCopy(), Suffixed(path_, ".damaged-1"));

  // Makes sure nothing of the fresh store's log is left when its main file is overwritten.
  // Removing a file that is not there is no error.
  fs::remove(Suffixed(path_, "-wal"));
  fs::remove(Suffixed(path_, "-shm"));
  WriteBytes(path_, "second garbage, long enough to not be a database header at all...................");
  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  // 1 holds the first copy and 2 belongs to something else, so the next free number is 3. A plain
  // rename would have silently replaced either of them.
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
  // Overwrites a store that was closed cleanly, so the log planted next is the one thing beside
  // it.
  MakeGarbage(path_);
  WriteBytes(Suffixed(path_, "-wal"), "old log");
  auto store = PrefStore::OpenFile(path_);
  ASSERT_FALSE(store->InMemory());
  const fs::path kept = store->DamagedCopy();
  EXPECT_EQ(ReadBytes(Suffixed(kept, "-wal")), "old log");
  EXPECT_FALSE(store->HasKey("k"));
}

TEST_F(PrefStoreFile, AStoreIsNeverOpenedThroughASymbolicLink) {
  // Even a database shaped like ours is not written into when it is reached through a link.
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path theirs = elsewhere / "their.db";
  // The table is shaped like the store's own, so the link is the sole reason left to refuse the
  // file.
  RawDb(theirs).Exec(
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value ANY NOT NULL) STRICT, "
      "WITHOUT ROWID;");
  const std::string bytes = ReadBytes(theirs);
  fs::create_directories(path_.parent_path());
  fs::create_symlink(theirs, path_);

  LogCapture log;
  auto store = PrefStore::OpenFile(path_);
  ASSERT_FALSE(store->InMemory());
  EXPECT_TRUE(log.Contains("symbolic link"));
  EXPECT_TRUE(fs::is_symlink(store->DamagedCopy()));  // the link itself was moved aside
  EXPECT_TRUE(store->SetInt("k", 1));
  // symlink_status looks at the path itself without following it, so this shows a real file now
  // stands where the link was.
  EXPECT_EQ(fs::symlink_status(path_).type(), fs::file_type::regular);
  EXPECT_TRUE(ReadBytes(theirs) == bytes);
  // SQLite keeps its log beside the database it opens, so files here would betray that the link
  // had been followed even with the main bytes unchanged.
  EXPECT_FALSE(fs::exists(Suffixed(theirs, "-wal")));
  EXPECT_FALSE(fs::exists(Suffixed(theirs, "-shm")));
}

TEST_F(PrefStoreFile, ALinkPlantedForTheLogIsRemovedNotWrittenThrough) {
  PrefStore::OpenFile(path_)->SetInt("k", 1);  // closed cleanly: no -wal left
  const fs::path target = dir_ / "target";
  WriteBytes(target, "theirs");
  // The database itself is healthy. Just the planted link has to go, so nothing may be reported as
  // a damaged copy and "k" must still read 1.
  fs::create_symlink(target, Suffixed(path_, "-wal"));
  auto store = PrefStore::OpenFile(path_);
  ASSERT_FALSE(store->InMemory());
  EXPECT_TRUE(store->DamagedCopy().empty());
  EXPECT_EQ(store->GetInt("k"), 1);
  EXPECT_TRUE(store->SetInt("k", 2));
  EXPECT_EQ(ReadBytes(target), "theirs");
  // Checked while the store is open, when its log exists. A regular file here means the log was
  // created anew in place of the link.
  EXPECT_EQ(fs::symlink_status(Suffixed(path_, "-wal")).type(), fs::file_type::regular);
}

// Runs `check` in a child process that may not write what it does not own (root drops to
// nobody for it); gives what the check reported, empty when all was well.
std::string InUnprivilegedChild(const std::function<std::string()>& check) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(fds[0]);
    std::string report;
    // Root ignores permission bits, which would make a read-only file writable after all. The
    // group is dropped first, because once the user id has changed the process may no longer
    // change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      report = "skip: cannot drop to an unprivileged user";
    else
      report = check();
    (void)!::write(fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[512];
  // Reads until the child's end closes, and does so before waiting for it: a child blocked on a
  // full pipe would not exit. The parent has closed its own write end above, or this loop would
  // not end.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Killed by a signal, a crash for example, so an empty report must not pass for success.
  if (!WIFEXITED(status)) return "the child died";
  return report;
}

TEST_F(PrefStoreFile, AHealthyStoreThatCannotBeWrittenIsReadIntoMemoryAndNeverMoved) {
  struct Case {
    const char* what;
    bool folder;  // the folder read-only, else the file
  };
  for (const Case c : {Case{"read-only folder", true}, Case{"read-only file", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path open = dir_ / (c.folder ? "folder" : "file");
    fs::create_directories(open);
    // The child may run as another user, who needs to create the "data" folder in here. Being its
    // owner, that user can then change its mode.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const fs::path data = open / "data";
    const fs::path path = data / "prefs.db";
    const std::string report = InUnprivilegedChild([&]() -> std::string {
      {
        auto store = PrefStore::OpenFile(path);
        if (store->InMemory() || !store->SetInt("coins", 1200) || !store->SetString("name", "Ada"))
          return "could not make the store";
      }
      // 0500 lets the folder be listed and entered but not changed; 0400 lets the file be read but
      // not written.
      if (::chmod(c.folder ? data.c_str() : path.c_str(), c.folder ? 0500 : 0400) != 0) return "chmod failed";
      std::string out;
      // Collects the failures as text and goes on, so one run reports them all to the parent.
      auto expect = [&out](bool ok, const std::string& what) {
        if (!ok) out += what + "; ";
      };
      LogCapture log;
      auto store = PrefStore::OpenFile(path);
      expect(store->InMemory(), "runs in memory");
      expect(store->ReadOnlySource() == path, "says where its values came from");
      expect(store->DamagedCopy().empty(), "moved nothing");
      expect(store->GetInt("coins") == 1200 && store->GetString("name") == "Ada", "has the stored values");
      expect(log.Contains("cannot be written") && !log.Contains("damaged"), "says why, never calls it damaged");
      expect(log.Contains(path.string()), "names the file");
      expect(store->SetInt("coins", 1300) && store->GetInt("coins") == 1300, "goes on in memory");
      std::error_code ec;
      // Two signs of a move are looked for: the file gone from its path, or a "damaged" name in
      // its folder.
      bool moved = !fs::is_regular_file(path, ec);
      for (const auto& e : fs::directory_iterator(data, ec))
        moved = moved || e.path().filename().string().find("damaged") != std::string::npos;
      expect(!moved, "moved nothing aside");
      ::chmod(data.c_str(), 0700);
      ::chmod(path.c_str(), 0600);
      // Opened again with the modes restored. 1200, not 1300, shows that the write made in between
      // stayed in memory.
      expect(PrefStore::OpenFile(path)->GetInt("coins") == 1200, "kept the file as it was");
      return out;
    });
    // GTEST_SKIP returns from the whole test, so the remaining case is skipped as well.
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
  }
}

// --- Several processes on one store -------------------------------------------------------------

// Children forked off the test wait at the gate until the parent lets them all go at once.
class StartGate {
 public:
  StartGate() { EXPECT_EQ(::pipe(fds_), 0); }
  ~StartGate() { Close(); }
  // In a child.
  void Wait() {
    ::close(fds_[1]);
    // Blocks until a byte arrives. If the parent goes away without opening the gate, the read ends
    // once the write ends are closed, so the child does not hang.
    char c;
    (void)!::read(fds_[0], &c, 1);
    ::close(fds_[0]);
  }
  // In the parent, once every child is forked.
  void Open(std::size_t children) {
    // A byte is consumed by the child that reads it, so there must be one per child.
    const std::string go(children, 'g');
    (void)!::write(fds_[1], go.data(), go.size());
    Close();
  }

 private:
  // The -1 left behind makes a second call do nothing. The destructor runs after Open has closed
  // both ends, and by then their numbers may belong to other files.
  void Close() {
    for (int& fd : fds_)
      if (fd >= 0) ::close(std::exchange(fd, -1));
  }
  int fds_[2] = {-1, -1};
};

// A child process that reports one text back through a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;

  // Runs `body` in the child once the gate opens, and hands the parent the read end. The parent
  // closes its write end before returning, so a child forked later cannot inherit it and keep
  // Report waiting. The gate must not have been opened yet.
  static Child Fork(StartGate& gate, const std::function<std::string()>& body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    Child c;
    c.pid = ::fork();
    if (c.pid == 0) {
      ::close(fds[0]);
      gate.Wait();
      const std::string report = body();
      (void)!::write(fds[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    c.out = fds[0];
    return c;
  }
  // Waits for the child; its report, or why there is none.
  std::string Report() {
    // To be called once, as it closes the pipe and reaps the child. It reads to the end before
    // waiting, so a long report cannot block the child.
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    ::close(out);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "died";
    return report;
  }
};

TEST_F(PrefStoreFile, TwoProcessesCreatingOneNewStoreBothWriteToTheFile) {
  // Which process gets ahead depends on timing, so the race is run 40 times, with a new path each
  // round.
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // The folders are new too: both make them.
    const fs::path path = dir_ / ("round" + std::to_string(round)) / "naval" / "prefs.db";
    StartGate gate;
    std::vector<Child> children;
    for (int who = 0; who < 2; ++who)
      children.push_back(Child::Fork(gate, [&path, who] {
        // Lives in the child, so if the store fell back to memory the reason can be sent along in
        // the report.
        LogCapture log;
        auto store = PrefStore::OpenFile(path);
        if (store->InMemory()) return "in memory: " + (log.Entries().empty() ? "" : log.Entries()[0].message);
        return std::string(store->SetInt("child" + std::to_string(who), who) ? "" : "write failed");
      }));
    gate.Open(children.size());
    for (Child& c : children) EXPECT_EQ(c.Report(), "");
    auto store = PrefStore::OpenFile(path);
    // Both keys in one file is the real proof: had one process replaced the other's new database,
    // that one's key would be missing although its write reported success.
    EXPECT_EQ(store->GetInt("child0"), 0);
    EXPECT_EQ(store->GetInt("child1"), 1);
    EXPECT_TRUE(store->DamagedCopy().empty());
  }
}

TEST_F(PrefStoreFile, EveryWriteOfSeveralWritersLandsOrItsCallerIsTold) {
  constexpr int kWriters = 32;
  constexpr int kWrites = 200;
  // Creates the store beforehand, so the contention is over writes and not over making the file.
  PrefStore::OpenFile(path_)->SetInt("made", 1);
  StartGate gate;
  std::vector<Child> children;
  for (int w = 0; w < kWriters; ++w)
    children.push_back(Child::Fork(gate, [this, w] {
      // One character a write: whether the store said it landed.
      std::string landed;
      auto store = PrefStore::OpenFile(path_);
      for (int i = 0; i < kWrites; ++i) {
        const std::string key = "w" + std::to_string(w) + "." + std::to_string(i);
        // Odd numbers are stored as ints and even ones as text, so w0.3 holds the int 3 and w0.4
        // the text "4". The reading side below splits them the same way.
        landed += (i % 2 ? store->SetInt(key, i) : store->SetString(key, std::to_string(i))) ? '1' : '0';
      }
      return landed;
    }));
  gate.Open(children.size());
  std::vector<std::string> reports;
  for (Child& c : children) reports.push_back(c.Report());

  auto store = PrefStore::OpenFile(path_);
  int failed = 0;
  for (int w = 0; w < kWriters; ++w) {
    // A child that failed reports "died", whose 4 characters miss the expected 200, so the later
    // indexing into the report stays in range.
    ASSERT_EQ(reports[w].size(), static_cast<std::size_t>(kWrites)) << "writer " << w << ": " << reports[w];
    for (int i = 0; i < kWrites; ++i) {
      const std::string key = "w" + std::to_string(w) + "." + std::to_string(i);
      const bool told_landed = reports[w][i] == '1';
      failed += !told_landed;
      // Checks both directions: a write reported as landed must be there, and one reported as
      // failed must not be.
      EXPECT_EQ(store->HasKey(key), told_landed) << key;
      if (!told_landed) continue;
      if (i % 2) {
        EXPECT_EQ(store->GetInt(key), i) << key;
      } else {
        EXPECT_EQ(store->GetString(key), std::to_string(i)) << key;
      }
    }
  }
  // The wait for the lock is long enough for a player's progress to survive any contention here.
  EXPECT_EQ(failed, 0);
}

TEST_F(PrefStoreFile, AWriteThatCannotHaveTheLockFailsAndSaysSo) {
  // With no waiting time the refused write returns at once instead of after the default 5 seconds.
  auto store = PrefStore::OpenFile(path_, std::chrono::milliseconds(0));
  ASSERT_TRUE(store->SetInt("coins", 1));
  RawDb other(path_);
  // Takes the write lock right away without changing anything, and holds it until the COMMIT
  // below.
  other.Exec("BEGIN IMMEDIATE");
  LogCapture log;
  EXPECT_FALSE(store->SetInt("coins", 2));
  EXPECT_FALSE(PrefStore::OpenFile(path_, std::chrono::milliseconds(0))->InMemory());  // opening still works
  EXPECT_TRUE(log.Contains("\"coins\""));
  EXPECT_TRUE(log.Contains("locked"));
  EXPECT_EQ(store->GetInt("coins"), 1);  // a reader is not held up
  other.Exec("COMMIT");
  EXPECT_TRUE(store->SetInt("coins", 2));
  EXPECT_EQ(store->GetInt("coins"), 2);
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  // The current store is shared by the whole process, so leaving it set would let one test's store
  // leak into the next.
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
  // "coins" holds an int, so a text read gives the default and not "-3".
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
    // Destroyed at the end of the block while still current. The store then withdraws itself, so
    // the access below must reach the default store and not a dangling pointer.
    auto store = PrefStore::OpenMemory();
    PlayerPrefs::SetStore(store.get());
    PlayerPrefs::SetInt("only.in.store", 1);
  }
  EXPECT_EQ(&PlayerPrefs::Store(), &fallback);
  EXPECT_FALSE(PlayerPrefs::HasKey("only.in.store"));
  PlayerPrefs::SetInt("default.key", 2);
  EXPECT_EQ(fallback.GetInt("default.key"), 2);
  // The default store lives on in the process, so the key is removed to keep it from other tests.
  fallback.DeleteKey("default.key");
}

}  // namespace
}  // namespace engine
