#include "engine/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Attempts at a statement that another connection's lock keeps failing, each after waiting out
// the busy timeout.
constexpr int kAttempts = 3;
// SQLite gives up at once, without waiting, where waiting could deadlock (two connections both
// switching a new file to WAL): opening tries again every few milliseconds for the busy timeout.
constexpr int kOpenRetryMs = 5;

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

bool AccessDenied(int err) { return err == EACCES || err == EPERM || err == EROFS; }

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

// A file: URI for SQLite; every byte that could end or escape the path is percent-encoded.
std::string FileUri(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  std::string out = "file:";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : full.native()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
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

namespace detail {

// Why a file could not be opened as the store, which decides what is done about it.
enum class Cause {
  Damaged,     // not a usable store: moved aside
  Busy,        // another connection holds a lock, or memory ran short: tried again, never moved
  Unwritable,  // the file or its folder refuses writes: read into memory, never moved
};

struct PrefFailure {
  std::string reason;
  Cause cause;
};

}  // namespace detail

namespace {

using detail::Cause;

bool Transient(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace

namespace detail {

// One connection while it is being set up; closes itself on any failure.
class PrefConnection {
 public:
  explicit PrefConnection(std::chrono::milliseconds busy_timeout) : busy_timeout_(busy_timeout) {}
  ~PrefConnection() { Close(); }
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
    sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout_.count()));
    return std::nullopt;
  }
  // Runs a statement that yields one text row, such as a pragma.
  std::optional<std::string> QueryText(const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    rc_ = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc_ == SQLITE_OK) {
      rc_ = sqlite3_step(stmt);
      for (int i = 1; i < kAttempts && Transient(rc_); ++i) {
        sqlite3_reset(stmt);
        rc_ = sqlite3_step(stmt);
      }
    }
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
    for (int i = 1; i < kAttempts && Transient(rc_); ++i) {
      sqlite3_free(std::exchange(message, nullptr));
      rc_ = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    }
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
  // What the last failure says about the file.
  Cause Classify() const {
    const int primary = rc_ & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM) return Cause::Busy;
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH || primary == SQLITE_FULL)
      return Cause::Unwritable;
    // Opening the file or creating its -wal/-shm beside it was refused by the system.
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && db_ && AccessDenied(sqlite3_system_errno(db_)))
      return Cause::Unwritable;
    return Cause::Damaged;
  }
  PrefFailure Fail(std::string reason) const;
  sqlite3* db() const { return db_; }

 private:
  std::string Error() const { return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc_); }

  sqlite3* db_ = nullptr;
  int rc_ = SQLITE_OK;
  std::chrono::milliseconds busy_timeout_;
};

PrefFailure PrefConnection::Fail(std::string reason) const { return {std::move(reason), Classify()}; }

}  // namespace detail

namespace {

using Connection = detail::PrefConnection;
using Failure = detail::PrefFailure;

// Checks that an open database is ours: nothing but the prefs table (or nothing yet), with our
// columns and statements. A database of another program is never written into.
std::optional<Failure> Verify(Connection& c) {
  std::string verdict;
  // Reading the first page is where a non-database shows itself.
  if (auto error = c.QueryText("PRAGMA quick_check(1)", verdict)) return c.Fail(*error);
  if (verdict != "ok") return Failure{"integrity check failed: " + verdict, Cause::Damaged};
  std::string foreign;
  if (auto error = c.QueryText("SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND name <> 'prefs' "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name LIMIT 1",
                               foreign))
    return c.Fail(*error);
  if (!foreign.empty())
    return Failure{"it is another program's database (it holds " + Quoted(foreign) + ")", Cause::Damaged};
  std::string columns;
  if (auto error = c.QueryText("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('prefs') "
                               "ORDER BY cid)",
                               columns))
    return c.Fail(*error);
  if (columns.empty()) return std::nullopt;  // a new database: the table is made on open
  if (columns != "key,kind,value")
    return Failure{"not a preference store: its table prefs has the columns " + columns, Cause::Damaged};
  for (const char* sql : kStatementSql) {
    sqlite3_stmt* stmt = nullptr;
    auto error = c.Prepare(sql, &stmt);
    sqlite3_finalize(stmt);
    if (error) return c.Fail(*error);
  }
  return std::nullopt;
}

// Makes the store's file ready for SQLite: the folder (0700), the file created 0600 before SQLite
// sees it (SQLite would honour the umask instead) or an existing one tightened, and no link
// anywhere SQLite would follow it.
std::optional<Failure> PrepareFile(const fs::path& path) {
  if (path.has_parent_path()) {
    if (auto error = MakePrivateFolder(path.parent_path()))
      return Failure{"cannot create the folder " + QuotedPath(path.parent_path()) + ": " + *error,
                                Cause::Unwritable};
  }
  std::error_code ec;
  auto type = fs::symlink_status(path, ec).type();
  if (type == fs::file_type::not_found) {
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      // The umask may have taken the owner's write away; SQLite gives -wal and -shm this mode.
      const bool ok = ::fchmod(fd, 0600) == 0;
      ::close(fd);
      if (!ok) return Failure{"cannot set the file's mode: " + std::string(std::strerror(errno)), Cause::Unwritable};
      return std::nullopt;
    }
    const int err = errno;
    // Another process made it first: open what is there, as SQLite itself would.
    if (err != EEXIST)
      return Failure{"cannot create the file: " + std::string(std::strerror(err)), Cause::Unwritable};
    type = fs::symlink_status(path, ec).type();
  }
  if (type == fs::file_type::symlink)
    return Failure{"it is a symbolic link, which the store never follows", Cause::Damaged};
  if (type != fs::file_type::regular) return std::nullopt;  // SQLite says what is wrong with it
  for (std::string_view suffix : {"-wal", "-shm"}) {
    const fs::path companion = WithSuffix(path, suffix);
    const auto kind = fs::symlink_status(companion, ec).type();
    if (kind == fs::file_type::not_found || kind == fs::file_type::regular) continue;
    if (kind != fs::file_type::symlink)
      return Failure{QuotedPath(companion) + " is not a file", Cause::Damaged};
    // SQLite would write through it. The link itself holds nothing of the store.
    if (::unlink(companion.c_str()) != 0)
      return Failure{QuotedPath(companion) + " is a symbolic link that cannot be removed: " +
                                    std::strerror(errno),
                                Cause::Unwritable};
    Log::Warning(kChannel, "Removed the symbolic link " + QuotedPath(companion) +
                               ", which the preference store would have written through.");
  }
  // Only ever takes permissions away: a file its owner made read-only stays read-only.
  for (const fs::path& p : {path, WithSuffix(path, "-wal"), WithSuffix(path, "-shm")}) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0777 & ~0600) == 0) continue;
    if (::chmod(p.c_str(), st.st_mode & 0600) != 0)
      Log::Warning(kChannel, "Could not restrict " + QuotedPath(p) + " to its owner: " + std::strerror(errno) +
                                 "; fix its permissions by hand (chmod 600).");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MakePrivateFolder(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  // The missing folders, outermost first.
  std::vector<fs::path> missing;
  for (fs::path p = path; !p.empty(); p = p.parent_path()) {
    const auto type = fs::status(p, ec).type();
    if (type == fs::file_type::directory) break;
    if (type != fs::file_type::not_found) return QuotedPath(p) + " is not a folder";
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      const int err = errno;
      // Made meanwhile by someone else: it is theirs to set.
      if (err == EEXIST && fs::is_directory(*it, ec)) continue;
      return std::string(std::strerror(err));
    }
    // The umask can only take bits away; 0700 it is, not less.
    if (::chmod(it->c_str(), 0700) != 0) return std::string(std::strerror(errno));
  }
  return std::nullopt;
}

// Looks at an existing file through a read-only connection first: a read-write one would switch a
// foreign database to WAL or fold a stale WAL into a damaged file before it is moved aside.
std::optional<PrefStore::Failure> PrefStore::Probe(const fs::path& path) const {
  Connection c(busy_timeout_);
  if (auto error = c.Open(path.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW)) return c.Fail(*error);
  return Verify(c);
}

std::optional<PrefStore::Failure> PrefStore::Open(const fs::path& path) {
  Close();
  const bool memory = path.empty();
  if (!memory) {
    if (auto failure = Probe(path)) return failure;
  }
  Connection c(busy_timeout_);
  if (auto error = c.Open(memory ? ":memory:" : path.c_str(),
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (memory ? 0 : SQLITE_OPEN_NOFOLLOW)))
    return c.Fail(*error);
  if (!memory) {
    // SQLite falls back to reading a file it may not write.
    if (sqlite3_db_readonly(c.db(), "main") == 1) return Failure{"the file is read-only", Cause::Unwritable};
    // Asked first: switching takes a lock that another process opening the store may hold.
    std::string mode;
    if (auto error = c.QueryText("PRAGMA journal_mode", mode)) return c.Fail(*error);
    if (mode != "wal") {
      if (auto error = c.QueryText("PRAGMA journal_mode = WAL", mode)) return c.Fail("cannot switch to WAL: " + *error);
    }
    if (mode != "wal")
      Log::Warning(kChannel, "Preference store " + QuotedPath(path) + " runs in journal mode " + Quoted(mode) +
                                 " as the file system refused WAL; writes stay safe but slower.");
  }
  return Adopt(c, path);
}

std::optional<PrefStore::Failure> PrefStore::Adopt(Connection& c, const fs::path& path) {
  if (auto error = c.Exec(kSetup)) return c.Fail(*error);
  auto stmts = std::make_unique<Statements>();
  sqlite3_stmt** slots[] = {&stmts->find, &stmts->upsert, &stmts->remove, &stmts->remove_all, &stmts->keys};
  static_assert(std::size(slots) == std::size(kStatementSql));
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    if (auto error = c.Prepare(kStatementSql[i], slots[i])) {
      stmts.reset();  // statements go before their connection
      return c.Fail(*error);
    }
  }
  db_ = c.Release();
  stmts_ = std::move(stmts);
  path_ = path;
  return std::nullopt;
}

std::optional<PrefStore::Failure> PrefStore::OpenCopy(const fs::path& path) {
  Close();
  // In WAL mode a read needs the -shm beside the file; where none can be made, the file is read
  // as it stands (a cleanly closed store has everything in it).
  Connection source(busy_timeout_);
  std::optional<Failure> failure;
  if (auto error = source.Open(path.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW))
    failure = source.Fail(*error);
  else
    failure = Verify(source);
  if (failure && failure->cause != Cause::Damaged) {
    source.Close();
    if (auto error = source.Open((FileUri(path) + "?immutable=1").c_str(),
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW))
      return source.Fail(*error);
    failure = Verify(source);
  }
  if (failure) return failure;

  Connection copy(busy_timeout_);
  if (auto error = copy.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return copy.Fail(*error);
  if (auto error = Adopt(copy, {})) return error;
  sqlite3_stmt* rows = nullptr;
  int rc = sqlite3_prepare_v2(source.db(), "SELECT key, kind, value FROM prefs", -1, &rows, nullptr);
  if (rc != SQLITE_OK) {
    // A new, empty database has no table yet.
    sqlite3_finalize(rows);
    std::string has_table;
    source.QueryText("SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", has_table);
    if (has_table.empty()) return std::nullopt;
    Close();
    return Failure{std::string("cannot read it: ") + sqlite3_errmsg(source.db()), Cause::Damaged};
  }
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    sqlite3_stmt* upsert = stmts_->upsert;
    StmtUse use(upsert);
    sqlite3_bind_value(upsert, 1, sqlite3_column_value(rows, 0));
    sqlite3_bind_value(upsert, 2, sqlite3_column_value(rows, 1));
    sqlite3_bind_value(upsert, 3, sqlite3_column_value(rows, 2));
    if (sqlite3_step(upsert) != SQLITE_DONE) break;
  }
  sqlite3_finalize(rows);
  if (rc != SQLITE_DONE) {
    std::string reason = std::string("cannot read it: ") + sqlite3_errmsg(source.db());
    Close();
    return Failure{std::move(reason), Cause::Damaged};
  }
  return std::nullopt;
}

void PrefStore::Close() {
  stmts_.reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  path_.clear();
}

PrefStore::PrefStore(std::chrono::milliseconds busy_timeout) : busy_timeout_(busy_timeout) {}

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

std::unique_ptr<PrefStore> PrefStore::OpenFile(const fs::path& path, std::chrono::milliseconds busy_timeout) {
  std::unique_ptr<PrefStore> store(new PrefStore(busy_timeout));
  const std::int64_t open_attempts = std::max<std::int64_t>(kAttempts, busy_timeout.count() / kOpenRetryMs);
  auto attempt = [&]() -> std::optional<Failure> {
    for (std::int64_t i = 1;; ++i) {
      std::optional<Failure> failure = PrepareFile(path);
      if (!failure) failure = store->Open(path);
      if (!failure || failure->cause != Cause::Busy || i >= open_attempts) return failure;
      sqlite3_sleep(kOpenRetryMs);
    }
  };

  std::optional<Failure> failure = attempt();
  if (failure && failure->cause == Cause::Damaged && Exists(path)) {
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
                        Cause::Damaged};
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
  if (failure && failure->cause == Cause::Unwritable && Exists(path)) {
    if (auto copy_failure = store->OpenCopy(path)) {
      failure->reason += "; reading it failed too: " + copy_failure->reason;
    } else {
      store->read_only_source_ = path;
      Log::Error(kChannel, "Preference store " + QuotedPath(path) + " cannot be written (" + failure->reason +
                               "). Its preferences were read into memory and this run goes on with them, but " +
                               "nothing it changes will be kept. The file was left as it is; make it and " +
                               QuotedPath(path.parent_path()) + " writable to keep progress.");
      return store;
    }
  }
  if (failure) {
    const char* why = failure->cause == Cause::Busy ? "; another program keeps it locked" : "";
    Log::Error(kChannel, "Preference store " + QuotedPath(path) + " cannot be opened (" + failure->reason + why +
                             "). Preferences are kept in memory for this run only and will be lost when the " +
                             "game exits; check that " + QuotedPath(path.parent_path()) + " is a writable folder.");
    if (auto memory_failure = store->Open({}))
      Log::Error(kChannel, "Cannot create an in-memory preference store either: " + memory_failure->reason);
  }
  return store;
}

int PrefStore::Step(sqlite3_stmt* stmt) const {
  int rc = sqlite3_step(stmt);
  for (int i = 1; i < kAttempts && Transient(rc); ++i) {
    sqlite3_reset(stmt);
    rc = sqlite3_step(stmt);
  }
  return rc;
}

std::optional<PrefStore::Row> PrefStore::Find(std::string_view key) const {
  if (!stmts_) return std::nullopt;
  sqlite3_stmt* stmt = stmts_->find;
  StmtUse use(stmt);
  BindText(stmt, 1, key);
  int rc = Step(stmt);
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
  if (bound && Step(stmt) == SQLITE_DONE) return true;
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

bool PlayerPrefs::SetString(std::string_view key, std::string_view value) { return Store().SetString(key, value); }
bool PlayerPrefs::SetInt(std::string_view key, std::int32_t value) { return Store().SetInt(key, value); }
bool PlayerPrefs::SetFloat(std::string_view key, float value) { return Store().SetFloat(key, value); }
bool PlayerPrefs::DeleteKey(std::string_view key) { return Store().DeleteKey(key); }
bool PlayerPrefs::DeleteAll() { return Store().DeleteAll(); }

}  // namespace engine
