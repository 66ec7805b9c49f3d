#pragma once
// One database file in the application's data folder, with builders for the common statements.
// Every statement failure is logged (Dev.Log.E) and gives no result; only argument errors (length
// mismatches, missing columns) reach the caller.
//
// Safe form: every value is a bound parameter; table and column names are quoted identifiers.
// Column types and conditions (CREATE TABLE) and Select's comparison texts are the only SQL
// pieces taken from the caller, and the comparisons are checked against a fixed list.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"
#include "library/storage/zb_sqlite_database.h"

namespace Zb::Datas::Sqlites::ZbSqlite {

using Strings = std::vector<std::string>;
// Per row of a BulkInsert, in order: the row id it was stored under, or none when it failed.
using InsertedRows = std::vector<std::optional<std::int64_t>>;

class ZbSqliteHelper {
 public:
  static constexpr std::string_view TYPE_INT = "INTEGER";
  static constexpr std::string_view TYPE_TEXT = "TEXT";
  static constexpr std::string_view TYPE_BYTE = "BLOB";
  static constexpr std::string_view TYPE_FLOAT = "FLOAT";
  static constexpr std::string_view TYPE_BOOLEAN = "BOOLEAN";

  // Opens nothing: every statement gives null or does nothing.
  ZbSqliteHelper() = default;
  // Opens (creating) sDataPath + "/" + dbName.
  explicit ZbSqliteHelper(const std::string& dbName);

  // The data folder, worked out once per process on first use (reset with the engine's statics).
  static std::string sDataPath();
  static std::string GetConnectionString(const std::string& dbName);

  void OpenConnection(const std::string& connectionString);
  void CloseConnection();

  std::optional<ZbQueryResult> ExecuteQuery(const std::string& sqlQuery, const SqlParams& params = {});
  // True when the statement ran.
  bool ExecuteNonQuery(const std::string& sqlQuery, const SqlParams& params = {});
  // The first value of the first row; none on failure or without rows.
  engine::Value ExecuteScalar(const std::string& sqlQuery, const SqlParams& params = {});

  // False for a missing table and when the database cannot answer.
  bool IsTableExist(const std::string& tableName);
  // None when the database cannot answer (locked by another connection, or failing); logged.
  std::optional<bool> TryIsTableExist(const std::string& tableName);
  std::optional<ZbQueryResult> CreateTable(const std::string& tableName, const Strings& cols, const Strings& colsType,
                                           const Strings& colsCondition);
  std::optional<ZbQueryResult> DropTable(const std::string& tableName);
  std::optional<ZbQueryResult> Insert(const std::string& tableName, const SqlParams& values);
  std::optional<ZbQueryResult> Insert(const std::string& tableName, const Strings& cols, const SqlParams& values);
  std::optional<ZbQueryResult> Replace(const std::string& tableName, const Strings& cols, const SqlParams& values);
  std::optional<ZbQueryResult> Update(const std::string& tableName, const Strings& cols, const SqlParams& colsValues,
                                      const std::string& selectKey, const engine::Value& selectValue);
  // Rows matching any of the pairs.
  std::optional<ZbQueryResult> Delete(const std::string& tableName, const Strings& cols, const SqlParams& colsValues);
  std::optional<ZbQueryResult> DeleteAll(const std::string& tableName);
  std::optional<ZbQueryResult> SelectAll(const std::string& tableName);
  // items: column names or "*"; operations: =, ==, !=, <>, <, <=, >, >=, LIKE, GLOB.
  std::optional<ZbQueryResult> Select(const std::string& tableName, const Strings& items, const Strings& cols,
                                      const Strings& operations, const SqlParams& values);
  // One transaction ("begin" ... "end"); a failing row is logged and the others still go in.
  // None when the transaction could not be committed: it is rolled back and nothing is stored.
  std::optional<InsertedRows> BulkInsert(const std::string& tableName, const std::vector<Strings>& colss, const std::vector<SqlParams>& valuess);

  // Statement texts of the builders (values as "?").
  static std::string QuoteName(std::string_view name);
  static std::string CreateTableSql(const std::string& tableName, const Strings& cols, const Strings& colsType,
                                    const Strings& colsCondition);
  static std::string InsertSql(const std::string& tableName, std::size_t values);
  static std::string InsertSql(const std::string& verb, const std::string& tableName, const Strings& cols,
                               std::size_t values);
  static std::string UpdateSql(const std::string& tableName, const Strings& cols, std::size_t values,
                               const std::string& selectKey);
  static std::string DeleteSql(const std::string& tableName, const Strings& cols, std::size_t values);
  static std::string SelectSql(const std::string& tableName, const Strings& items, const Strings& cols,
                               const Strings& operations, std::size_t values);

  std::unique_ptr<ZbSqliteDatabase> sqliteDatabase;
};

}  // namespace Zb::Datas::Sqlites::ZbSqlite
