/*
 * Wraps one SQLite connection and turns its result codes into exceptions. Open must succeed before
 * any statement runs. ExecuteNonQuery and ExecuteQuery both get a compiled statement with its
 * values bound from Prepare, step it, and finalize it on every path. ExecuteScalar and
 * ExecuteScript build on ExecuteNonQuery. When a COMMIT or END fails, the transaction is rolled
 * back before the error reaches the caller. The busy timeout is shared by the whole process and is
 * read when a connection opens.
 */
#include "library/storage/zb_sqlite_database.h"

// After our header: sqlite3.h's macros share the names of ZbSqliteDatabase's constants.
#include <sqlite3.h>

#include "engine/reset.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

namespace Zb::Datas::Sqlites::ZbSqlite {
namespace {

// Finalizes a statement on every way out unless Release handed it over.
class StatementGuard {
 public:
  explicit StatementGuard(sqlite3_stmt* s) : s_(s) {}
  ~StatementGuard() {
    if (s_) sqlite3_finalize(s_);
  }
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;
  sqlite3_stmt* get() const { return s_; }
  // Leaves null behind, so the destructor does not finalize a statement that now belongs to
  // someone else.
  sqlite3_stmt* Release() { return std::exchange(s_, nullptr); }

 private:
  sqlite3_stmt* s_;
};

// Reports problems as a SQLite code, which Prepare turns into an exception. Text and bytes are
// bound with SQLITE_TRANSIENT, so SQLite takes its own copy and the caller's value need not
// outlive the call.
int Bind(sqlite3_stmt* s, int index, const engine::Value& v) {
  return std::visit(
      [&](const auto& x) -> int {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) return sqlite3_bind_null(s, index);
        else if constexpr (std::is_same_v<X, bool>) return sqlite3_bind_int64(s, index, x ? 1 : 0);
        else if constexpr (std::is_same_v<X, std::uint64_t>) {
          // SQLite integers are signed 64-bit: 9223372036854775807 still fits, and one more would
          // turn negative in the cast.
          if (x > static_cast<std::uint64_t>(INT64_MAX)) return SQLITE_RANGE;
          return sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(x));
        } else if constexpr (std::is_integral_v<X>) return sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(x));
        else if constexpr (std::is_floating_point_v<X>) {
          // SQLite would store a NaN as NULL, which a plain number cannot read back.
          if (!std::isfinite(x)) return SQLITE_MISMATCH;
          return sqlite3_bind_double(s, index, static_cast<double>(x));
        }
        else if constexpr (std::is_same_v<X, std::string>)
          return sqlite3_bind_text64(s, index, x.data(), x.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else if constexpr (std::is_same_v<X, engine::Bytes>)
          return sqlite3_bind_blob64(s, index, x.data(), x.size(), SQLITE_TRANSIENT);
        else return SQLITE_MISMATCH;
      },
      v.storage());
}

// Long enough for a few writers taking turns on one file; the preference store waits less
// because it sits on the frame's path.
constexpr int kDefaultBusyTimeoutMs = 5000;

std::atomic<int> sBusyTimeoutMs{kDefaultBusyTimeoutMs};
const engine::StaticResetter kReset("ZbSqliteDatabase.BusyTimeoutMs", [] { sBusyTimeoutMs = kDefaultBusyTimeoutMs; });

bool IsNonFinite(const engine::Value& v) {
  // Bind answers SQLITE_MISMATCH both for these values and for kinds it cannot store, so Prepare
  // asks here which message fits. The Is checks limit the answer to values held as floating point.
  if (auto d = v.Get<double>(); d && (v.Is<double>() || v.Is<float>())) return !std::isfinite(*d);
  return false;
}

// COMMIT or END (with or without TRANSACTION), however it is spelled.
bool IsCommit(std::string_view sql) {
  // Skips leading white space and reads the first run of letters in upper case: \"  end
  // transaction\" gives END, while \"COMMITS\" stays a different word.
  std::size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
  return word == "COMMIT" || word == "END";
}

}  // namespace

int ZbSqliteDatabase::BusyTimeoutMs() { return sBusyTimeoutMs.load(); }
// Affects connections opened afterwards; one that is already open keeps the timeout it was given.
void ZbSqliteDatabase::BusyTimeoutMs(int milliseconds) { sBusyTimeoutMs = milliseconds; }

// SQLite switches autocommit off from BEGIN until the transaction ends, so \"off\" means that one
// is open.
bool ZbSqliteDatabase::InTransaction() const { return _connection && !sqlite3_get_autocommit(_connection); }

// Belongs to this connection, not to the file; 0 when the connection is closed.
std::int64_t ZbSqliteDatabase::LastInsertRowId() const {
  return _connection ? static_cast<std::int64_t>(sqlite3_last_insert_rowid(_connection)) : 0;
}

ZbSqliteDatabase::~ZbSqliteDatabase() { Close(); }

void ZbSqliteDatabase::Open(const std::string& path) {
  if (isConnectionOpen) throw ZbSqliteException(SQLITE_ERROR_ALREADY_OPENED, "There is already an open connection");
  sqlite3* db = nullptr;
  const int rc = sqlite3_open(path.c_str(), &db);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);  // a handle is made even when opening fails
    throw ZbSqliteException(rc, "Could not open database file: " + path);
  }
  sqlite3_busy_timeout(db, BusyTimeoutMs());
  // A double-quoted name that names no column must be an error, not a text.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Stored only after everything above is done, so a failed Open leaves the object closed and
  // ready for another try.
  _connection = db;
  isConnectionOpen = true;
}

void ZbSqliteDatabase::Close() {
  // Can be called repeatedly, and the destructor relies on it. The v2 form puts off the actual
  // release while statements are still unfinalized.
  if (_connection) sqlite3_close_v2(_connection);
  _connection = nullptr;
  isConnectionOpen = false;
}

void ZbSqliteDatabase::RollBackRefusedCommit(const std::string& query) {
  // A refused commit leaves the transaction open: its locks would shut every other connection
  // out, and its rows would silently vanish at close. End it, so the caller's report is the truth.
  if (IsCommit(query) && InTransaction()) sqlite3_exec(_connection, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ZbSqliteDatabase::RequireOpen() const {
  if (!isConnectionOpen) throw ZbSqliteException(SQLITE_ERROR_NOT_OPENED, "SQLite database is not open.");
}

sqlite3_stmt* ZbSqliteDatabase::Prepare(const std::string& query, const SqlParams& params) {
  RequireOpen();
  sqlite3_stmt* raw = nullptr;
  // No tail pointer is passed, so only the first statement of the text is compiled; ExecuteScript
  // therefore cuts its script into single statements.
  const int rc = sqlite3_prepare_v2(_connection, query.c_str(), static_cast<int>(query.size()), &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw ZbSqliteException(rc, sqlite3_errmsg(_connection));
  }
  // SQLite reports success with a null statement for text that is empty or only a comment.
  if (!raw) throw ZbSqliteException(SQLITE_MISUSE, "SQL text holds no statement.");
  // From here on each throw finalizes the statement through the guard.
  StatementGuard guard(raw);
  // The counts must agree exactly, because SQLite would treat a parameter without a value as NULL.
  const int wanted = sqlite3_bind_parameter_count(raw);
  if (wanted != static_cast<int>(params.size()))
    throw ZbSqliteException(SQLITE_RANGE, "The statement takes " + std::to_string(wanted) + " values, " +
                                              std::to_string(params.size()) + " given.");
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers its parameters from 1, so params[0] goes to index 1.
    const int b = Bind(raw, static_cast<int>(i) + 1, params[i]);
    if (b != SQLITE_OK && IsNonFinite(params[i]))
      throw ZbSqliteException(b, "Could not bind value " + std::to_string(i + 1) + " (" + params[i].ToString() +
                                     "): not a finite number, which the database cannot store.");
    if (b != SQLITE_OK)
      throw ZbSqliteException(b, "Could not bind value " + std::to_string(i + 1) + " (" +
                                     engine::KindName(params[i].kind()) + ")");
  }
  // The caller now owns the statement and has to finalize it.
  return guard.Release();
}

void ZbSqliteDatabase::Finalize(sqlite3_stmt* statement) {
  // Finalizing returns the error of the statement's last step, if it had one, and frees the
  // statement either way.
  const int rc = sqlite3_finalize(statement);
  if (rc != SQLITE_OK) throw ZbSqliteException(rc, "Could not finalize SQL statement.");
}

int ZbSqliteDatabase::ExecuteNonQuery(const std::string& query, const SqlParams& params) {
  RequireOpen();
  StatementGuard statement(Prepare(query, params));
  const int rc = sqlite3_step(statement.get());
  // Only SQLITE_DONE counts as success, so a statement that yields a row ends in the exception
  // below.
  if (rc == SQLITE_DONE) {
    Finalize(statement.Release());
    // SQLite keeps this count from the last INSERT, UPDATE or DELETE, so after a CREATE TABLE it
    // is still the count of an earlier statement.
    return sqlite3_changes(_connection);
  }
  // Read before the rollback, whose own execution would replace the connection's error code.
  const int code = sqlite3_errcode(_connection);
  sqlite3_finalize(statement.Release());  // released without raising: the step's error wins
  RollBackRefusedCommit(query);
  throw ZbSqliteException(code, "Could not execute SQL statement.ErrorCode:" + std::to_string(code));
}

// Returns the changed-row count of ExecuteNonQuery as a 32-bit value; it does not read a column.
engine::Value ZbSqliteDatabase::ExecuteScalar(const std::string& query, const SqlParams& params) {
  return engine::Value(static_cast<std::int32_t>(ExecuteNonQuery(query, params)));
}

ZbQueryResult ZbSqliteDatabase::ExecuteQuery(const std::string& query, const SqlParams& params) {
  RequireOpen();
  StatementGuard statement(Prepare(query, params));
  sqlite3_stmt* s = statement.get();
  ZbQueryResult result;
  const int columns = sqlite3_column_count(s);
  // Known before the first step, so an empty result still names its columns.
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(s, i);
    result.Columns.emplace_back(name ? name : "");
  }
  // The loop ends on SQLITE_DONE and on an error alike; finalizing afterwards tells the two apart,
  // and on an error the rows gathered so far are dropped.
  while (sqlite3_step(s) == SQLITE_ROW) {
    auto row = std::make_shared<std::vector<engine::Value>>(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
          (*row)[i] = engine::Value(static_cast<std::int64_t>(sqlite3_column_int64(s, i)));
          break;
        case SQLITE_FLOAT:
          (*row)[i] = engine::Value(sqlite3_column_double(s, i));
          break;
        case SQLITE_TEXT: {
          // The text is fetched before its length, because fetching may convert the value and
          // change its byte count. The explicit length keeps zero bytes inside the text.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
          const int bytes = sqlite3_column_bytes(s, i);
          (*row)[i] = engine::Value(text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string());
          break;
        }
        case SQLITE_BLOB: {
          // SQLite returns a null pointer for a zero-length blob, which becomes empty bytes and so
          // stays distinct from a NULL column.
          const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
          const int n = sqlite3_column_bytes(s, i);
          (*row)[i] = engine::Value(bytes ? engine::Bytes(bytes, bytes + n) : engine::Bytes());
          break;
        }
        // The row was created with empty values, so a NULL needs no assignment.
        default:  // null
          break;
      }
    }
    result.AddRow(row);
  }
  // A step that failed surfaces here, as the release's error with the step's code.
  try {
    Finalize(statement.Release());
  } catch (const ZbSqliteException&) {
    RollBackRefusedCommit(query);
    throw;
  }
  return result;
}

void ZbSqliteDatabase::ExecuteScript(const std::string& script) {
  std::size_t start = 0;
  // \"a;b\" has size 3: the pieces are \"a\" and \"b\", then start becomes 4 and the loop ends. A
  // trailing semicolon leaves an empty last piece, which is skipped like other blank ones. An
  // error in one piece stops the script, and the pieces before it have already run.
  while (start <= script.size()) {
    std::size_t end = script.find(';', start);
    if (end == std::string::npos) end = script.size();
    const std::string piece = script.substr(start, end - start);
    if (piece.find_first_not_of(" \t\r\n\f\v") != std::string::npos) ExecuteNonQuery(piece);
    start = end + 1;
  }
}

}  // namespace Zb::Datas::Sqlites::ZbSqlite
