#include "engine/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kChannel = "prefs";

// NORMAL in WAL mode: a commit never corrupts the database, and a crash of the process loses
// nothing (the WAL is already in the OS). Only a power cut can drop the last few commits, which is
// the price of not syncing the disk on every single preference write.
// No CHECK on kind: it makes every upsert open a statement journal, which costs more than the write
// itself; reads check the kind instead.
constexpr const char* kSetup =
    "PRAGMA synchronous = NORMAL;"
    "PRAGMA trusted_schema = OFF;"
    "CREATE TABLE IF NOT EXISTS prefs ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  kind INTEGER NOT NULL,"
    "  value ANY NOT NULL"
    ") STRICT, WITHOUT ROWID;";

constexpr int kBusyTimeoutMs = 250;

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

std::string QuotedPath(const fs::path& path) { return Quoted(std::string_view(path.native())); }

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Renames without ever replacing what is already at `to`.
bool RenameNoReplace(const fs::path& from, const fs::path& to, std::string& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // The file system has no no-replace rename; checking first is the best left.
    if (Exists(to)) {
      error = "the name is taken";
      return false;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    error = ec.message();
    return false;
  }
  error = std::strerror(err);
  return false;
}

// Creates the file with mode 0600 before SQLite sees it (SQLite would honour the umask instead), or
// tightens an existing one and its WAL companions, which SQLite creates with the main file's mode.
std::optional<std::string> PrepareFile(const fs::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return "cannot create the folder " + QuotedPath(path.parent_path()) + ": " + ec.message();
  }
  auto status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create the file: " + std::string(std::strerror(errno));
    ::close(fd);
    return std::nullopt;
  }
  if (status.type() == fs::file_type::regular) {
    for (const fs::path& p : {path, WithSuffix(path, "-wal"), WithSuffix(path, "-shm")}) {
      struct stat st {};
      if (::stat(p.c_str(), &st) != 0 || (st.st_mode & 0777) == 0600) continue;
      if (::chmod(p.c_str(), 0600) != 0)
        Log::Warning(kChannel, "Could not restrict " + QuotedPath(p) + " to its owner: " + std::strerror(errno) +
                                   "; fix its permissions by hand (chmod 600).");
    }
  }
  return std::nullopt;
}

template <class Int>
std::string Number(Int n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, res.ptr);
}

// Resets a statement when it goes out of scope, so a half-stepped read never holds a lock.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StmtUse() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty text must stay an empty text.
  static const char kEmpty = '\0';
  // Static: the text outlives the statement's use, which ends (and unbinds) before the call returns.
  return sqlite3_bind_text64(stmt, index, text.empty() ? &kEmpty : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int col) {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  int n = sqlite3_column_bytes(stmt, col);
  return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

std::atomic<PrefStore*> g_current{nullptr};

PrefStore& DefaultStore() {
  static const std::unique_ptr<PrefStore> store = PrefStore::OpenMemory();
  return *store;
}

}  // namespace

struct PrefStore::Statements {
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* remove_all = nullptr;
  sqlite3_stmt* keys = nullptr;

  ~Statements() {
    for (sqlite3_stmt* s : {find, upsert, remove, remove_all, keys}) sqlite3_finalize(s);
  }
};

struct PrefStore::Row {
  PrefKind kind;
  int type;  // SQLite's storage class of the value
  std::string text;
  std::int64_t integer = 0;
  double real = 0;
};

namespace {

// In the order of the Statements members.
constexpr const char* kStatementSql[] = {
    "SELECT kind, value FROM prefs WHERE key = ?1",
    "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key FROM prefs ORDER BY key",
};

}  // namespace

struct PrefStore::Failure {
  std::string reason;
  bool file_at_fault;  // false for a lock held elsewhere or a lack of memory
};

namespace {

// One connection while it is being set up; closes itself on any failure.
class Connection {
 public:
  ~Connection() { Close(); }
  void Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }
  sqlite3* Release() { return std::exchange(db_, nullptr); }

  // Returns the failure reason, or nullopt.
  std::optional<std::string> Open(const char* name, int flags) {
    rc_ = sqlite3_open_v2(name, &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc_ != SQLITE_OK) return Error();
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return std::nullopt;
  }
  // Runs a statement that yields one text row, such as a pragma.
  std::optional<std::string> QueryText(const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    rc_ = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc_ == SQLITE_OK) rc_ = sqlite3_step(stmt);
    std::optional<std::string> error;
    if (rc_ == SQLITE_ROW)
      out = ColumnText(stmt, 0);
    else if (rc_ == SQLITE_DONE)
      out.clear();
    else
      error = Error();
    sqlite3_finalize(stmt);
    if (!error) rc_ = SQLITE_OK;
    return error;
  }
  std::optional<std::string> Exec(const char* sql) {
    char* message = nullptr;
    rc_ = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc_ == SQLITE_OK) return std::nullopt;
    std::string reason = message ? message : Error();
    sqlite3_free(message);
    return reason;
  }
  std::optional<std::string> Prepare(const char* sql, sqlite3_stmt** out) {
    rc_ = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    // The table exists but is not ours (other columns, other key).
    if (rc_ != SQLITE_OK) return "not a preference store: " + Error();
    return std::nullopt;
  }
  bool Transient() const {
    int primary = rc_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
  }
  sqlite3* db() const { return db_; }

 private:
  std::string Error() const { return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc_); }

  sqlite3* db_ = nullptr;
  int rc_ = SQLITE_OK;
};

}  // namespace

// Looks at an existing file through a read-only connection first: a read-write one would switch a
// foreign database to WAL or fold a stale WAL into a damaged file before it is moved aside.
std::optional<PrefStore::Failure> PrefStore::Probe(const fs::path& path) {
  Connection c;
  auto fail = [&c](std::string reason) { return Failure{std::move(reason), !c.Transient()}; };
  if (auto error = c.Open(path.c_str(), SQLITE_OPEN_READONLY)) return fail(*error);
  std::string verdict;
  // Reading the first page is where a non-database shows itself.
  if (auto error = c.QueryText("PRAGMA quick_check(1)", verdict)) return fail(*error);
  if (verdict != "ok") return fail("integrity check failed: " + verdict);
  std::string has_table;
  if (auto error = c.QueryText("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", has_table))
    return fail(*error);
  if (has_table.empty()) return std::nullopt;
  for (const char* sql : kStatementSql) {
    sqlite3_stmt* stmt = nullptr;
    auto error = c.Prepare(sql, &stmt);
    sqlite3_finalize(stmt);
    if (error) return fail(*error);
  }
  return std::nullopt;
}

std::optional<PrefStore::Failure> PrefStore::Open(const fs::path& path) {
  Close();
  const bool memory = path.empty();
  if (!memory) {
    if (auto failure = Probe(path)) return failure;
  }
  Connection c;
  auto fail = [&c](std::string reason) { return Failure{std::move(reason), !c.Transient()}; };
  if (auto error = c.Open(memory ? ":memory:" : path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
    return fail(*error);
  if (!memory) {
    std::string mode;
    if (auto error = c.QueryText("PRAGMA journal_mode = WAL", mode)) return fail("cannot switch to WAL: " + *error);
    if (mode != "wal")
      Log::Warning(kChannel, "Preference store " + QuotedPath(path) + " runs in journal mode " + Quoted(mode) +
                                 " as the file system refused WAL; writes stay safe but slower.");
  }
  if (auto error = c.Exec(kSetup)) return fail(*error);

  auto stmts = std::make_unique<Statements>();
  sqlite3_stmt** slots[] = {&stmts->find, &stmts->upsert, &stmts->remove, &stmts->remove_all, &stmts->keys};
  static_assert(std::size(slots) == std::size(kStatementSql));
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    if (auto error = c.Prepare(kStatementSql[i], slots[i])) {
      stmts.reset();  // statements go before their connection
      return fail(*error);
    }
  }
  db_ = c.Release();
  stmts_ = std::move(stmts);
  path_ = path;
  return std::nullopt;
}

void PrefStore::Close() {
  stmts_.reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  path_.clear();
}

PrefStore::~PrefStore() {
  PlayerPrefs::Forget(this);
  Close();
}

std::unique_ptr<PrefStore> PrefStore::OpenMemory() {
  std::unique_ptr<PrefStore> store(new PrefStore());
  if (auto failure = store->Open({})) {
    // Only an out-of-memory can get here, and then nothing else would run either.
    Log::Error(kChannel, "Cannot create an in-memory preference store: " + failure->reason);
  }
  return store;
}

std::unique_ptr<PrefStore> PrefStore::OpenFile(const fs::path& path) {
  std::unique_ptr<PrefStore> store(new PrefStore());
  auto attempt = [&]() -> std::optional<Failure> {
    if (auto error = PrepareFile(path)) return Failure{std::move(*error), false};
    return store->Open(path);
  };

  std::optional<Failure> failure = attempt();
  if (failure && failure->file_at_fault && Exists(path)) {
    const std::string reason = failure->reason;
    fs::path kept;
    std::string move_error;
    for (std::uint64_t n = 1;; ++n) {
      fs::path candidate = WithSuffix(path, ".damaged-" + Number(n));
      if (Exists(candidate) || Exists(WithSuffix(candidate, "-wal")) || Exists(WithSuffix(candidate, "-shm")))
        continue;
      if (RenameNoReplace(path, candidate, move_error)) {
        kept = candidate;
        break;
      }
      // Someone took the name between the check and the rename: try the next one.
      if (Exists(candidate) && Exists(path)) continue;
      break;
    }
    if (kept.empty()) {
      failure = Failure{"it is damaged (" + reason + ") and could not be moved aside: " + move_error +
                            "; the file was left as it is",
                        true};
    } else {
      // A stale WAL would otherwise be replayed into the fresh database.
      for (std::string_view suffix : {"-wal", "-shm"}) {
        fs::path from = WithSuffix(path, suffix);
        if (!Exists(from)) continue;
        std::string companion_error;
        if (!RenameNoReplace(from, WithSuffix(kept, suffix), companion_error)) {
          std::error_code ec;
          fs::remove(from, ec);
        }
      }
      store->damaged_copy_ = kept;
      Log::Error(kChannel, "Preference store " + QuotedPath(path) + " could not be used (" + reason +
                               "). It was moved to " + QuotedPath(kept) + " and a fresh, empty store was started at " +
                               QuotedPath(path) + ". Nothing was deleted: the old preferences are in the moved copy, " +
                               "which can be inspected, or removed once it is no longer needed.");
      failure = attempt();
    }
  }
  if (failure) {
    Log::Error(kChannel, "Preference store " + QuotedPath(path) + " cannot be opened (" + failure->reason +
                             "). Preferences are kept in memory for this run only and will be lost when the " +
                             "game exits; check that " + QuotedPath(path.parent_path()) + " is a writable folder.");
    if (auto memory_failure = store->Open({}))
      Log::Error(kChannel, "Cannot create an in-memory preference store either: " + memory_failure->reason);
  }
  return store;
}

std::optional<PrefStore::Row> PrefStore::Find(std::string_view key) const {
  if (!stmts_) return std::nullopt;
  sqlite3_stmt* stmt = stmts_->find;
  StmtUse use(stmt);
  BindText(stmt, 1, key);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    Log::Error(kChannel, "Could not read preference " + Quoted(key) + ": " + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  const int kind = sqlite3_column_int(stmt, 0);
  if (kind < static_cast<int>(PrefKind::Text) || kind > static_cast<int>(PrefKind::Float)) {
    Log::Warning(kChannel, "Preference " + Quoted(key) + " has unknown kind " + Number(kind) +
                               " (edited from outside?); it reads as absent until it is written again.");
    return std::nullopt;
  }
  Row row{static_cast<PrefKind>(kind), sqlite3_column_type(stmt, 1), {}};
  switch (row.type) {
    case SQLITE_TEXT: row.text = ColumnText(stmt, 1); break;
    case SQLITE_INTEGER: row.integer = sqlite3_column_int64(stmt, 1); break;
    case SQLITE_FLOAT: row.real = sqlite3_column_double(stmt, 1); break;
    default: break;
  }
  return row;
}

bool PrefStore::HasKey(std::string_view key) const { return Kind(key).has_value(); }

std::optional<PrefKind> PrefStore::Kind(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto row = Find(key);
  if (!row) return std::nullopt;
  return row->kind;
}

std::optional<std::string> PrefStore::GetString(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto row = Find(key);
  if (!row || row->kind != PrefKind::Text || row->type != SQLITE_TEXT) return std::nullopt;
  return std::move(row->text);
}

std::optional<std::int32_t> PrefStore::GetInt(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto row = Find(key);
  if (!row || row->kind != PrefKind::Int || row->type != SQLITE_INTEGER) return std::nullopt;
  if (row->integer < std::numeric_limits<std::int32_t>::min() || row->integer > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(row->integer);
}

std::optional<float> PrefStore::GetFloat(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto row = Find(key);
  if (!row || row->kind != PrefKind::Float) return std::nullopt;
  if (row->type == SQLITE_FLOAT) {
    // Written from a float, so the cast is exact; a value edited in from outside may not fit.
    if (std::isfinite(row->real) && std::fabs(row->real) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(row->real);
  }
  // NaNs are kept as their bit pattern: SQLite would turn a NaN REAL into NULL.
  if (row->type == SQLITE_INTEGER && row->integer >= 0 && row->integer <= std::numeric_limits<std::uint32_t>::max())
    return std::bit_cast<float>(static_cast<std::uint32_t>(row->integer));
  return std::nullopt;
}

bool PrefStore::Run(sqlite3_stmt* stmt, bool bound, std::string_view what, std::optional<std::string_view> key) {
  // A failed bind (a text over SQLite's size limit) has already set the error message.
  if (bound && sqlite3_step(stmt) == SQLITE_DONE) return true;
  std::string message = "Could not ";
  message += what;
  if (key) message.append(" ").append(Quoted(*key));
  message += " in ";
  message += InMemory() ? std::string("the in-memory store") : QuotedPath(path_);
  message.append(": ").append(sqlite3_errmsg(db_)).append("; the stored preferences are unchanged.");
  Log::Error(kChannel, message);
  return false;
}

bool PrefStore::Write(std::string_view key, PrefKind kind, std::string_view text, std::int64_t integer, double real) {
  std::lock_guard lock(mutex_);
  if (!stmts_) return false;
  sqlite3_stmt* stmt = stmts_->upsert;
  StmtUse use(stmt);
  int rc = BindText(stmt, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, static_cast<int>(kind));
  if (rc == SQLITE_OK) {
    switch (kind) {
      case PrefKind::Text: rc = BindText(stmt, 3, text); break;
      case PrefKind::Int: rc = sqlite3_bind_int64(stmt, 3, integer); break;
      case PrefKind::Float:
        rc = std::isnan(real) ? sqlite3_bind_int64(stmt, 3, integer) : sqlite3_bind_double(stmt, 3, real);
        break;
    }
  }
  return Run(stmt, rc == SQLITE_OK, "store preference", key);
}

bool PrefStore::SetString(std::string_view key, std::string_view value) {
  return Write(key, PrefKind::Text, value, 0, 0);
}

bool PrefStore::SetInt(std::string_view key, std::int32_t value) { return Write(key, PrefKind::Int, {}, value, 0); }

bool PrefStore::SetFloat(std::string_view key, float value) {
  return Write(key, PrefKind::Float, {}, std::bit_cast<std::uint32_t>(value), static_cast<double>(value));
}

bool PrefStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!stmts_) return false;
  StmtUse use(stmts_->remove);
  bool bound = BindText(stmts_->remove, 1, key) == SQLITE_OK;
  return Run(stmts_->remove, bound, "delete preference", key);
}

bool PrefStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (!stmts_) return false;
  StmtUse use(stmts_->remove_all);
  return Run(stmts_->remove_all, true, "delete all preferences", std::nullopt);
}

std::vector<std::string> PrefStore::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  if (!stmts_) return keys;
  StmtUse use(stmts_->keys);
  int rc;
  while ((rc = sqlite3_step(stmts_->keys)) == SQLITE_ROW) keys.push_back(ColumnText(stmts_->keys, 0));
  if (rc != SQLITE_DONE) Log::Error(kChannel, std::string("Could not list the preference keys: ") + sqlite3_errmsg(db_));
  return keys;
}

void PlayerPrefs::SetStore(PrefStore* store) { g_current.store(store); }

PrefStore& PlayerPrefs::Store() {
  PrefStore* store = g_current.load();
  return store ? *store : DefaultStore();
}

void PlayerPrefs::Forget(PrefStore* store) { g_current.compare_exchange_strong(store, nullptr); }

bool PlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }

std::string PlayerPrefs::GetString(std::string_view key, std::string_view default_value) {
  auto value = Store().GetString(key);
  return value ? std::move(*value) : std::string(default_value);
}

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t default_value) {
  return Store().GetInt(key).value_or(default_value);
}

float PlayerPrefs::GetFloat(std::string_view key, float default_value) {
  return Store().GetFloat(key).value_or(default_value);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) { Store().SetInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }

}  // namespace engine
