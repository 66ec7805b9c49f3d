/*
 * Turns table-level requests into SQL text and runs it on the one ZbSqliteDatabase this object
 * owns. The static builders only assemble text, with "?" where a value goes; the wrappers named
 * after each statement pass that text and the values, in matching order, to ExecuteQuery, where
 * exceptions become log entries and an empty optional. Builders run before that catch, so their
 * argument errors leave the wrapper as exceptions. The data folder path is the only state shared
 * between instances and is guarded by its own mutex.
 */
#include "library/storage/zb_sqlite_helper.h"

#include <array>
#include <charconv>
#include <mutex>
#include <stdexcept>

#include "core/dev.h"
#include "engine/application.h"
#include "engine/reset.h"

namespace Zb::Datas::Sqlites::ZbSqlite {
namespace {

// The mutex guards path; an empty path means the folder has not been worked out yet.
struct DataPath {
  std::mutex mutex;
  std::string path;
};

// A function-local static is built on first use, so kReset and sDataPath can reach it whatever the
// order of static initialization.
DataPath& Path() {
  static DataPath p;
  return p;
}

// After a reset the next sDataPath call asks the application for its folder again.
const engine::StaticResetter kReset("ZbSqliteHelper.sDataPath", [] {
  std::lock_guard lock(Path().mutex);
  Path().path.clear();
});

// SQLITE_BUSY and SQLITE_LOCKED.
constexpr int kBusy = 5;
constexpr int kLocked = 6;

// Raised for lists too short to index. std::out_of_range is not a ZbSqliteException, so a caller
// that catches only the latter will not see it.
[[noreturn]] void ThrowIndex() { throw std::out_of_range("Index was outside the bounds of the array."); }

void CheckLengths(std::size_t cols, std::size_t values) {
  if (cols != values) throw ZbSqliteException("columns.Length != values.Length");
}

// One "?" per value: 3 gives "?, ?, ?".
std::string Placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

std::string JoinNames(const Strings& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += ZbSqliteHelper::QuoteName(names[i]);
  }
  return out;
}

// The match is exact and case-sensitive: "LIKE" passes, "like" does not. An operator cannot be
// bound as a parameter, so this list decides what may enter the text.
bool IsComparison(const std::string& op) {
  static constexpr std::array<std::string_view, 10> kOps = {"=", "==", "!=", "<>", "<", "<=", ">", ">=", "LIKE", "GLOB"};
  for (auto k : kOps)
    if (op == k) return true;
  return false;
}

std::string ErrorLine(const std::string& sql, const std::exception& e) { return sql + ":" + Dev::detail::ErrorText(e); }

}  // namespace

// A failed open is logged inside OpenConnection, so construction still succeeds and sqliteDatabase
// is set either way.
ZbSqliteHelper::ZbSqliteHelper(const std::string& dbName) { OpenConnection(GetConnectionString(dbName)); }

std::string ZbSqliteHelper::sDataPath() {
  DataPath& p = Path();
  // Held over both the test and the fill, so two threads cannot fill the path at once; the
  // returned copy is made before the lock is released.
  std::lock_guard lock(p.mutex);
  // Android keeps app data in the persistent data folder; the stand-in has only that folder.
  if (p.path.empty()) p.path = engine::Application::persistentDataPath();
  return p.path;
}

std::string ZbSqliteHelper::GetConnectionString(const std::string& dbName) { return sDataPath() + "/" + dbName; }

void ZbSqliteHelper::OpenConnection(const std::string& connectionString) {
  // Replaces any earlier database object. The pointer is set before Open runs, so it is non-null
  // even after a failed open and statements still reach the database layer.
  sqliteDatabase = std::make_unique<ZbSqliteDatabase>();
  try {
    sqliteDatabase->Open(connectionString);
  } catch (const std::exception& e) {
    Dev::Log::E(e);
  }
}

void ZbSqliteHelper::CloseConnection() {
  // The object stays in place after closing, so a non-null sqliteDatabase does not mean an open
  // connection.
  if (sqliteDatabase) sqliteDatabase->Close();
}

// An empty optional means there was no database or the statement failed. A statement that ran but
// gave no rows still returns a result, which is why has_value() can serve as the success test.
std::optional<ZbQueryResult> ZbSqliteHelper::ExecuteQuery(const std::string& sqlQuery, const SqlParams& params) {
  if (!sqliteDatabase) return std::nullopt;
  try {
    return sqliteDatabase->ExecuteQuery(sqlQuery, params);
  } catch (const std::exception& e) {
    Dev::Log::E(sqlQuery);
    Dev::Log::E(e);
    return std::nullopt;
  }
}

bool ZbSqliteHelper::ExecuteNonQuery(const std::string& sqlQuery, const SqlParams& params) {
  if (!sqliteDatabase) return false;
  try {
    sqliteDatabase->ExecuteNonQuery(sqlQuery, params);
    // The change count is dropped: an UPDATE that matched no row also gives true.
    return true;
  } catch (const std::exception& e) {
    Dev::Log::E(ErrorLine(sqlQuery, e));
    return false;
  }
}

engine::Value ZbSqliteHelper::ExecuteScalar(const std::string& sqlQuery, const SqlParams& params) {
  if (!sqliteDatabase) return {};
  try {
    // Runs the query form because the database's own ExecuteScalar returns a change count, not a
    // selected value.
    ZbQueryResult result = sqliteDatabase->ExecuteQuery(sqlQuery, params);
    // Caught just below, so an empty result is logged and returned like a failed statement.
    if (result.Rows.empty() || result.Rows[0]->empty()) throw std::out_of_range("The query gave no rows.");
    return (*result.Rows[0])[0];
  } catch (const std::exception& e) {
    Dev::Log::E(ErrorLine(sqlQuery, e));
    return {};
  }
}

std::optional<bool> ZbSqliteHelper::TryIsTableExist(const std::string& tableName) {
  if (!sqliteDatabase) return std::nullopt;
  const std::string sql = "SELECT count(*)  FROM sqlite_master WHERE type='table' AND name=?";
  try {
    // Calls the database directly: this class's ExecuteQuery would swallow the exception, and with
    // it the error code that tells a lock from other failures. The table name is bound as a value
    // here because it is compared with text in sqlite_master.
    const ZbQueryResult result = sqliteDatabase->ExecuteQuery(sql, {engine::Value(tableName)});
    if (result.Rows.empty() || result.Rows[0]->empty()) throw std::out_of_range("The query gave no rows.");
    const engine::Value& v = (*result.Rows[0])[0];
    if (auto n = v.Get<std::int64_t>()) return static_cast<std::int32_t>(*n) != 0;
    // A count held as text must be a number to its last character: "3" gives true, while "0" and
    // "3x" give false.
    if (auto text = v.Get<std::string>()) {
      std::int32_t n = 0;
      auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
      return ec == std::errc() && end == text->data() + text->size() && n != 0;
    }
    return false;
  } catch (const ZbSqliteException& e) {
    // A lock gets its own message; the other errors are logged with the statement. Both outcomes
    // return none, never false.
    if (e.ErrorCode() == kBusy || e.ErrorCode() == kLocked) {
      Dev::Log::E("Table " + tableName + ": the database is locked by another connection, so whether the table exists is unknown.");
      return std::nullopt;
    }
    Dev::Log::E(ErrorLine(sql, e));
  } catch (const std::exception& e) {
    Dev::Log::E(ErrorLine(sql, e));
  }
  return std::nullopt;
}

bool ZbSqliteHelper::IsTableExist(const std::string& tableName) { return TryIsTableExist(tableName).value_or(false); }

// Doubles each inner quote so that it cannot end the identifier: a"b becomes "a""b".
std::string ZbSqliteHelper::QuoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// For table t with k, INTEGER and PRIMARY KEY the text is CREATE TABLE if not exists "t" ("k"
// INTEGER PRIMARY KEY). An existing table is left as it is, even when its columns differ from
// these.
std::string ZbSqliteHelper::CreateTableSql(const std::string& tableName, const Strings& cols, const Strings& colsType,
                                           const Strings& colsCondition) {
  if (cols.size() != colsType.size() || cols.size() != colsCondition.size())
    throw ZbSqliteException("columns.Length != colType.Length");
  // Reached only when the three lengths agree, so three empty lists end here and not in the
  // mismatch error.
  if (cols.empty()) ThrowIndex();
  std::string sql = "CREATE TABLE if not exists " + QuoteName(tableName) + " (";
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) sql += ", ";
    sql += QuoteName(cols[i]) + " " + colsType[i] + " " + colsCondition[i];
  }
  return sql + ")";
}

// Names no columns, so SQLite expects one value for each table column, in declared order.
std::string ZbSqliteHelper::InsertSql(const std::string& tableName, std::size_t values) {
  return "INSERT INTO " + QuoteName(tableName) + " VALUES (" + Placeholders(values) + ")";
}

// The verb goes into the text unquoted and must be a keyword such as INSERT or REPLACE. INSERT
// with columns w and i gives INSERT INTO "t"("w", "i") VALUES (?, ?).
std::string ZbSqliteHelper::InsertSql(const std::string& verb, const std::string& tableName, const Strings& cols,
                                      std::size_t values) {
  CheckLengths(cols.size(), values);
  return verb + " INTO " + QuoteName(tableName) + "(" + JoinNames(cols) + ") VALUES (" + Placeholders(values) + ")";
}

// The text holds one "?" more than values, for the key in WHERE, and that one comes last. Two
// values give SET "a" = ?, "b" = ? WHERE "k" = ?, so three parameters must be bound.
std::string ZbSqliteHelper::UpdateSql(const std::string& tableName, const Strings& cols, std::size_t values,
                                      const std::string& selectKey) {
  // The value count drives the loop, so there must be at least as many columns. Surplus columns
  // are ignored: three columns with two values set the first two.
  if (cols.empty() || values == 0 || cols.size() < values) ThrowIndex();
  std::string sql = "UPDATE " + QuoteName(tableName) + " SET ";
  for (std::size_t i = 0; i < values; ++i) {
    if (i) sql += ", ";
    sql += QuoteName(cols[i]) + " = ?";
  }
  return sql + " WHERE " + QuoteName(selectKey) + " = ? ";
}

std::string ZbSqliteHelper::DeleteSql(const std::string& tableName, const Strings& cols, std::size_t values) {
  // Refusing zero pairs keeps the text from ending in a bare WHERE; emptying a table is
  // DeleteAll's task.
  if (cols.empty() || values == 0 || cols.size() < values) ThrowIndex();
  std::string sql = "DELETE FROM " + QuoteName(tableName) + " WHERE ";
  for (std::size_t i = 0; i < values; ++i) {
    // Pairs are alternatives here, while SelectSql joins its conditions with AND. The same columns
    // and values can therefore delete more rows than a Select with "=" would show.
    if (i) sql += " or ";
    sql += QuoteName(cols[i]) + " = ?";
  }
  return sql;
}

std::string ZbSqliteHelper::SelectSql(const std::string& tableName, const Strings& items, const Strings& cols,
                                      const Strings& operations, std::size_t values) {
  if (cols.size() != operations.size() || cols.size() != values)
    throw ZbSqliteException("col.Length != operation.Length != values.Length");
  if (items.empty()) ThrowIndex();
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) sql += ", ";
    // Quoted, the star would be read as a column named * and no longer mean all columns.
    sql += items[i] == "*" ? items[i] : QuoteName(items[i]);
  }
  sql += " FROM " + QuoteName(tableName) + " WHERE ";
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (!IsComparison(operations[i])) throw ZbSqliteException("Not a comparison: " + operations[i]);
    if (i) sql += " AND ";
    // No spaces are needed, since the closing quote ends the name: "k">=? and "k"LIKE? both parse.
    sql += QuoteName(cols[i]) + operations[i] + "?";
  }
  return sql + " ";
}

std::optional<ZbQueryResult> ZbSqliteHelper::CreateTable(const std::string& tableName, const Strings& cols,
                                                         const Strings& colsType, const Strings& colsCondition) {
  return ExecuteQuery(CreateTableSql(tableName, cols, colsType, colsCondition));
}

// A missing table counts as success.
std::optional<ZbQueryResult> ZbSqliteHelper::DropTable(const std::string& tableName) {
  return ExecuteQuery("DROP TABLE IF EXISTS " + QuoteName(tableName));
}

std::optional<ZbQueryResult> ZbSqliteHelper::Insert(const std::string& tableName, const SqlParams& values) {
  return ExecuteQuery(InsertSql(tableName, values.size()), values);
}

std::optional<ZbQueryResult> ZbSqliteHelper::Insert(const std::string& tableName, const Strings& cols,
                                                    const SqlParams& values) {
  return ExecuteQuery(InsertSql("INSERT", tableName, cols, values.size()), values);
}

// On a primary key or unique conflict SQLite removes the old row and inserts a new one, so columns
// not listed take their defaults and do not keep their old values.
std::optional<ZbQueryResult> ZbSqliteHelper::Replace(const std::string& tableName, const Strings& cols,
                                                     const SqlParams& values) {
  return ExecuteQuery(InsertSql("REPLACE", tableName, cols, values.size()), values);
}

std::optional<ZbQueryResult> ZbSqliteHelper::Update(const std::string& tableName, const Strings& cols,
                                                    const SqlParams& colsValues, const std::string& selectKey,
                                                    const engine::Value& selectValue) {
  const std::string sql = UpdateSql(tableName, cols, colsValues.size(), selectKey);
  SqlParams params = colsValues;
  // The key value goes last because its "?" stands after those of the SET list.
  params.push_back(selectValue);
  return ExecuteQuery(sql, params);
}

std::optional<ZbQueryResult> ZbSqliteHelper::Delete(const std::string& tableName, const Strings& cols,
                                                    const SqlParams& colsValues) {
  return ExecuteQuery(DeleteSql(tableName, cols, colsValues.size()), colsValues);
}

// Removes the rows and keeps the table.
std::optional<ZbQueryResult> ZbSqliteHelper::DeleteAll(const std::string& tableName) {
  return ExecuteQuery("DELETE FROM " + QuoteName(tableName));
}

std::optional<ZbQueryResult> ZbSqliteHelper::SelectAll(const std::string& tableName) {
  return ExecuteQuery("SELECT * FROM " + QuoteName(tableName));
}

std::optional<ZbQueryResult> ZbSqliteHelper::Select(const std::string& tableName, const Strings& items,
                                                    const Strings& cols, const Strings& operations,
                                                    const SqlParams& values) {
  return ExecuteQuery(SelectSql(tableName, items, cols, operations, values.size()), values);
}

// Result i belongs to row i, and each row may name its own columns. Empty input still begins and
// ends a transaction and then gives an empty list, not none.
std::optional<InsertedRows> ZbSqliteHelper::BulkInsert(const std::string& tableName, const std::vector<Strings>& colss,
                                                       const std::vector<SqlParams>& valuess) {
  CheckLengths(colss.size(), valuess.size());
  // Every row's statement is built before "begin", so a bad row cannot leave the transaction open.
  std::vector<std::string> statements;
  statements.reserve(colss.size());
  for (std::size_t i = 0; i < colss.size(); ++i)
    statements.push_back(InsertSql("INSERT", tableName, colss[i], valuess[i].size()));
  // Without its own transaction the rows would land in a caller's, or one by one.
  if (!ExecuteNonQuery("begin")) return std::nullopt;
  InsertedRows rows;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    // The id is read before the next insert can change it. A constraint failure undoes only its
    // own statement and leaves the transaction open, so three rows with a bad second one give id,
    // none, id.
    if (ExecuteNonQuery(statements[i], valuess[i])) rows.push_back(sqliteDatabase->LastInsertRowId());
    else rows.push_back(std::nullopt);
  }
  // A refused "end" has been rolled back: none of the rows is stored.
  if (!ExecuteNonQuery("end")) return std::nullopt;
  return rows;
}

}  // namespace Zb::Datas::Sqlites::ZbSqlite
