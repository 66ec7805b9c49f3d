// Several connections on one file: refused commits, busy waits, and a lock told from a missing table.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/storage/storage_test_fixture.h"
#include "library/storage/zb_sqlite_database.h"
#include "library/storage/zb_sqlite_helper.h"

namespace {

using engine::Value;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteDatabase;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteException;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteHelper;

class LockingTest : public naval::testing::StorageFixture {
 protected:
  std::int64_t Count(ZbSqliteHelper& h, const std::string& where = "") {
    const Value v = h.ExecuteScalar("SELECT count(*) FROM t" + where);
    return v.IsNone() ? -1 : v.As<std::int64_t>();
  }
};

// A reader holds its read transaction, so the writer's commit cannot take the file. The refused
// commit must be reported, rolled back, and must leave the writer's connection usable.
TEST_F(LockingTest, ARefusedCommitIsReportedRolledBackAndLeavesTheConnectionUsable) {
  struct Case {
    const char* name;
    // Writes rows 1 and 2 in one transaction; true when the caller was told it stored them.
    std::function<bool(ZbSqliteHelper&)> write;
  };
  const std::vector<Case> cases = {
      {"BulkInsert",
       [](ZbSqliteHelper& h) { return h.BulkInsert("t", {{"k"}, {"k"}}, {{Value(1)}, {Value(2)}}).has_value(); }},
      {"begin ... end",
       [](ZbSqliteHelper& h) {
         h.ExecuteNonQuery("begin");
         h.ExecuteNonQuery("INSERT INTO t VALUES (1)");
         h.ExecuteNonQuery("INSERT INTO t VALUES (2)");
         return h.ExecuteNonQuery("end");
       }},
      {"BEGIN ... COMMIT through ExecuteQuery",
       [](ZbSqliteHelper& h) {
         h.ExecuteQuery("BEGIN");
         h.ExecuteQuery("INSERT INTO t VALUES (1)");
         h.ExecuteQuery("INSERT INTO t VALUES (2)");
         return h.ExecuteQuery("  COMMIT TRANSACTION").has_value();
       }},
  };
  ZbSqliteDatabase::BusyTimeoutMs(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("busy_") + std::to_string(&c - cases.data()) + ".db";
    ZbSqliteHelper writer(file);
    writer.CreateTable("t", {"k"}, {"INTEGER"}, {"PRIMARY KEY"});
    ZbSqliteHelper reader(file);
    reader.ExecuteNonQuery("BEGIN");
    ASSERT_EQ(Count(reader), 0);  // the reader now holds the file against a commit

    log_.Clear();
    EXPECT_FALSE(c.write(writer));
    EXPECT_TRUE(log_.Contains("ErrorCode:5"));  // SQLITE_BUSY, logged
    EXPECT_FALSE(writer.sqliteDatabase->InTransaction());

    reader.ExecuteNonQuery("END");
    EXPECT_TRUE(writer.Insert("t", {"k"}, {Value(3)}).has_value());
    ZbSqliteHelper later(file);
    EXPECT_EQ(Count(later), 1);  // row 3 only: the refused rows are gone, the next one is stored
    EXPECT_EQ(Count(later, " WHERE k = 3"), 1);
  }
}

TEST_F(LockingTest, TheConnectionLayerRaisesTheRefusedCommitAfterRollingBack) {
  ZbSqliteDatabase::BusyTimeoutMs(20);
  ZbSqliteDatabase writer, reader;
  writer.Open((dir_ / "c.db").string());
  reader.Open((dir_ / "c.db").string());
  writer.ExecuteNonQuery("CREATE TABLE t (k)");
  reader.ExecuteNonQuery("BEGIN");
  reader.ExecuteQuery("SELECT * FROM t");
  writer.ExecuteNonQuery("BEGIN");
  writer.ExecuteNonQuery("INSERT INTO t VALUES (1)");
  try {
    writer.ExecuteNonQuery("end");
    ADD_FAILURE() << "the commit was not refused";
  } catch (const ZbSqliteException& e) {
    EXPECT_EQ(e.ErrorCode(), 5);
  }
  EXPECT_FALSE(writer.InTransaction());
  reader.ExecuteNonQuery("END");
  EXPECT_EQ(writer.ExecuteQuery("SELECT * FROM t").Rows.size(), 0u);
}

// Every worker has its own connection; with a busy timeout they take turns instead of failing.
TEST_F(LockingTest, EightWorkersInsertingAtOnceStoreEveryRow) {
  constexpr int kWorkers = 8, kRows = 200;
  {
    ZbSqliteHelper setup("w.db");
    setup.CreateTable("t", {"w", "i"}, {"INTEGER", "INTEGER"}, {"", ""});
  }
  std::atomic<int> ready{0};
  std::atomic<int> reported{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      ZbSqliteHelper h("w.db");
      // Only to keep the test fast on a real disk; locking is the same.
      h.ExecuteNonQuery("PRAGMA synchronous=OFF");
      ++ready;
      while (ready.load() < kWorkers) std::this_thread::yield();
      for (int i = 0; i < kRows; ++i)
        if (h.Insert("t", {"w", "i"}, {Value(w), Value(i)})) ++reported;
      h.CloseConnection();
    });
  }
  for (auto& t : workers) t.join();
  ZbSqliteHelper check("w.db");
  EXPECT_EQ(Count(check), kWorkers * kRows);
  EXPECT_EQ(reported.load(), kWorkers * kRows);
  EXPECT_FALSE(log_.Contains("ErrorCode:5"));
}

// While another connection holds the file, the table's existence is unknown, not "absent".
TEST_F(LockingTest, ALockedDatabaseIsToldFromAMissingTable) {
  ZbSqliteDatabase::BusyTimeoutMs(20);
  ZbSqliteHelper h("l.db");
  h.CreateTable("t", {"k"}, {"INTEGER"}, {""});
  ZbSqliteHelper holder("l.db");
  holder.ExecuteNonQuery("BEGIN EXCLUSIVE");

  struct Case {
    const char* table;
    std::optional<bool> whileLocked;
    std::optional<bool> afterwards;
  };
  const std::vector<Case> cases = {{"t", std::nullopt, true}, {"absent", std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    log_.Clear();
    EXPECT_EQ(h.TryIsTableExist(c.table), c.whileLocked);
    EXPECT_EQ(log_.Count("database is locked"), 1u);
    EXPECT_FALSE(h.IsTableExist(c.table));  // the plain form keeps its "false on any error"
  }
  holder.ExecuteNonQuery("END");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(h.TryIsTableExist(c.table), c.afterwards);
  }
}

}  // namespace
