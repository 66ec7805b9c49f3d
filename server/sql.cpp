/*
 * Wraps the SQLite C API so that failure codes become Error exceptions and destructors release the
 * handles. A Database opens the connection and hands out Statements that borrow it, so it must
 * outlive them. A Statement is bound, then stepped row by row, its columns being read between
 * steps. A Transaction brackets such work and rolls back when an exception leaves its scope before
 * commit().
 */
#include "server/sql.h"

#include <sqlite3.h>

#include "engine/log.h"

namespace server::sql {
namespace {

// sqlite3_errmsg describes the latest call on the connection, so this must run right after the
// failing one, before anything else uses the handle.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw Error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view text) : db_(db), stmt_(nullptr) {
  if (sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK)
    Fail(db, "prepare");
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

// Emptying the source keeps its destructor from finalizing the same handle a second time.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so a temporary string may be
  // bound.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(db_, "bind");
  return *this;
}

Statement& Statement::bindBlob(int index, const std::vector<std::uint8_t>& blob) {
  if (sqlite3_bind_blob(stmt_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(db_, "bind");
  return *this;
}

Statement& Statement::bindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(db_, "step");
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  // Resetting alone keeps the old bindings; clearing them makes a parameter left unbound read as
  // NULL, not as its last value.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
  // Fetch the text before its size: the first call may convert the value to UTF-8, and the count
  // must describe that form.
  const auto* p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::vector<std::uint8_t> Statement::blob(int column) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Database::Database(const std::string& path) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open usually still yields a handle that holds the message, so the message is copied
    // first and the handle then closed.
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error("cannot open " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
}

Database::~Database() {
  if (db_) sqlite3_close(db_);
}

void Database::exec(std::string_view script) {
  char* message = nullptr;
  if (sqlite3_exec(db_, std::string(script).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw Error("exec: " + text);
  }
}

Statement Database::prepare(std::string_view text) { return Statement(db_, text); }
std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (done_) return;
  // An exception leaving a destructor would end the process, so a failed rollback is only logged.
  try {
    db_.exec("ROLLBACK");
  } catch (const Error& e) {
    engine::Log::Error("server", std::string("rollback failed: ") + e.what());
  }
}

void Transaction::commit() {
  // If COMMIT throws, done_ stays false and the destructor still tries a ROLLBACK.
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace server::sql
