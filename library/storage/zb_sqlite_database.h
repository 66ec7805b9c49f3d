#pragma once
// The connection layer over SQLite 3: one connection handle, statements compiled, bound and
// stepped, every failure raised as ZbSqliteException; nothing is logged here.
// Values always travel as bound parameters ("?" in the text), never pasted into SQL; a number that
// is not finite is refused. A COMMIT that fails (another connection holds the file past the busy
// timeout) is rolled back before its error is raised.
// Note: <sqlite3.h> defines macros named like the constants below; include it after this header.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/value.h"
#include "library/storage/zb_query_result.h"
#include "library/storage/zb_sqlite_exception.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Zb::Datas::Sqlites::ZbSqlite {

// Values bound to the "?" of a statement, in order: none binds NULL, integers and bool an
// integer, float and double a double, text a text, bytes a blob. Blobs read back as bytes.
using SqlParams = std::vector<engine::Value>;

class ZbSqliteDatabase {
 public:
  static constexpr int SQLITE_OK = 0;
  static constexpr int SQLITE_ROW = 100;
  static constexpr int SQLITE_DONE = 101;
  static constexpr int SQLITE_INTEGER = 1;
  static constexpr int SQLITE_FLOAT = 2;
  static constexpr int SQLITE_TEXT = 3;
  static constexpr int SQLITE_BLOB = 4;
  static constexpr int SQLITE_NULL = 5;
  static constexpr int SQLITE_ERROR_ALREADY_OPENED = -2;
  static constexpr int SQLITE_ERROR_NOT_OPENED = -1;

  ZbSqliteDatabase() = default;
  ~ZbSqliteDatabase();
  ZbSqliteDatabase(const ZbSqliteDatabase&) = delete;
  ZbSqliteDatabase& operator=(const ZbSqliteDatabase&) = delete;

  bool IsConnectionOpen() const { return isConnectionOpen; }
  // Inside a transaction that has not ended (BEGIN without its COMMIT or ROLLBACK).
  bool InTransaction() const;
  // The row id of the last row this connection inserted (0 before any).
  std::int64_t LastInsertRowId() const;

  // How long a statement waits for another connection's lock before failing with SQLITE_BUSY;
  // taken by connections opened afterwards (reset with the engine's statics).
  static int BusyTimeoutMs();
  static void BusyTimeoutMs(int milliseconds);

  // Opens (creating when missing) the file for reading and writing.
  void Open(const std::string& path);
  void Close();

  // Rows changed by the statement.
  int ExecuteNonQuery(const std::string& query, const SqlParams& params = {});
  // As ExecuteNonQuery; the value holds the change count as a 32-bit integer.
  engine::Value ExecuteScalar(const std::string& query, const SqlParams& params = {});
  ZbQueryResult ExecuteQuery(const std::string& query, const SqlParams& params = {});
  // Runs each non-blank piece between ';' as a non-query, in order; the first error stops it.
  void ExecuteScript(const std::string& script);

  static bool IsGoodCode(int resultCode) { return resultCode == SQLITE_OK || resultCode == SQLITE_DONE; }

  // Compiles the first statement of the text and binds the parameters.
  sqlite3_stmt* Prepare(const std::string& query, const SqlParams& params = {});
  void Finalize(sqlite3_stmt* statement);

 private:
  void RequireOpen() const;
  void RollBackRefusedCommit(const std::string& query);

  sqlite3* _connection = nullptr;
  bool isConnectionOpen = false;
};

}  // namespace Zb::Datas::Sqlites::ZbSqlite
