#pragma once
// The engine's key-value preference store: one SQLite database (WAL) with one row per key holding
// the value's kind and the value itself. Every write is its own transaction, committed before the
// call returns, so there is nothing to flush.
//
// Kinds are kept apart, as on the engine the game was written for: a read of one kind on a row of
// another kind gives nullopt (GetInt/GetFloat of a text row, GetString of an int or float row,
// GetInt of a float row and GetFloat of an int row). Nothing is ever converted to or from text.
// Keys and texts are arbitrary bytes (empty, embedded quotes or NULs, any encoding) and come
// back exactly; floats come back bit for bit (denormals, -0, infinities and NaN payloads too).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

namespace detail {
struct PrefFailure;
class PrefConnection;
}  // namespace detail

// Stored in the database as these numbers: do not renumber.
enum class PrefKind : int { Text = 1, Int = 2, Float = 3 };

// Creates the folder and any missing parents with mode 0700 (whatever the umask); an existing
// folder is left as it is. Returns the reason when there is no folder at `path` afterwards.
std::optional<std::string> MakePrivateFolder(const std::filesystem::path& path);

class PrefStore {
 public:
  // How long an open, read or write waits for another connection's lock before it tries again.
  static constexpr std::chrono::milliseconds kBusyTimeout{5000};

  // Opens or creates the store at `path` (mode 0600, missing folders created 0700). Two processes
  // creating a new store at once both end on the one file. A file that is not a usable store (not
  // a database, corrupt, another program's database, a symbolic link, a folder) is moved aside
  // under "<path>.damaged-<n>" with its -wal/-shm, the move is logged, and a fresh store starts at
  // `path`. A store that can be read but not written (a read-only folder or file) is never moved:
  // its values are copied into memory and the run goes on there, logged. When no store can be made
  // there at all, logs it and returns an in-memory store. Never null.
  static std::unique_ptr<PrefStore> OpenFile(const std::filesystem::path& path,
                                             std::chrono::milliseconds busy_timeout = kBusyTimeout);
  static std::unique_ptr<PrefStore> OpenMemory();

  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  bool HasKey(std::string_view key) const;
  std::optional<PrefKind> Kind(std::string_view key) const;
  std::optional<std::string> GetString(std::string_view key) const;
  std::optional<std::int32_t> GetInt(std::string_view key) const;
  std::optional<float> GetFloat(std::string_view key) const;

  // Each returns false when the write failed (after waiting out and retrying a lock held by another
  // connection); the failure is logged with the key and the old value stays.
  bool SetString(std::string_view key, std::string_view value);
  bool SetInt(std::string_view key, std::int32_t value);
  bool SetFloat(std::string_view key, float value);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // Every key, in byte order.
  std::vector<std::string> Keys() const;

  // True when the store lives in memory only (asked for, or the fallback after a failed open).
  bool InMemory() const { return path_.empty(); }
  // The database file; empty for an in-memory store.
  const std::filesystem::path& Path() const { return path_; }
  // Where a damaged file found by OpenFile was moved; empty when there was none.
  const std::filesystem::path& DamagedCopy() const { return damaged_copy_; }
  // The file this in-memory store was copied from because it could not be written; else empty.
  const std::filesystem::path& ReadOnlySource() const { return read_only_source_; }

 private:
  struct Statements;
  struct Row;
  using Failure = detail::PrefFailure;

  explicit PrefStore(std::chrono::milliseconds busy_timeout = kBusyTimeout);
  // Opens `path` (empty for memory) and prepares everything; on failure leaves no handle open.
  std::optional<Failure> Open(const std::filesystem::path& path);
  std::optional<Failure> Probe(const std::filesystem::path& path) const;
  // Opens a store in memory holding a copy of the rows of the file at `path`.
  std::optional<Failure> OpenCopy(const std::filesystem::path& path);
  // Creates the table on a new connection, prepares the statements and takes the connection.
  std::optional<Failure> Adopt(detail::PrefConnection& c, const std::filesystem::path& path);
  void Close();
  std::optional<Row> Find(std::string_view key) const;
  // Steps a statement, retrying while another connection holds the lock; gives SQLite's result.
  int Step(sqlite3_stmt* stmt) const;
  bool Write(std::string_view key, PrefKind kind, std::string_view text, std::int64_t integer, double real);
  bool Run(sqlite3_stmt* stmt, bool bound, std::string_view what, std::optional<std::string_view> key);

  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> stmts_;
  std::filesystem::path path_;
  std::filesystem::path damaged_copy_;
  std::filesystem::path read_only_source_;
  std::chrono::milliseconds busy_timeout_;
};

// Static access to the process's current store, for game code. The engine (or a test fixture)
// sets the store; until then, or after SetStore(nullptr), a process-wide in-memory store is used.
class PlayerPrefs {
 public:
  // Does not take ownership; a store that is destroyed while current is unset automatically.
  static void SetStore(PrefStore* store);
  static PrefStore& Store();

  static bool HasKey(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view default_value = "");
  static std::int32_t GetInt(std::string_view key, std::int32_t default_value = 0);
  static float GetFloat(std::string_view key, float default_value = 0.f);
  // False when the write did not land (logged with the key by the store).
  static bool SetString(std::string_view key, std::string_view value);
  static bool SetInt(std::string_view key, std::int32_t value);
  static bool SetFloat(std::string_view key, float value);
  static bool DeleteKey(std::string_view key);
  static bool DeleteAll();
  // Nothing to do: every write is already committed.
  static void Save() {}

 private:
  friend class PrefStore;
  static void Forget(PrefStore* store);
};

}  // namespace engine
