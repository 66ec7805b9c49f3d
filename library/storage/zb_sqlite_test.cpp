/*
 * Checks the SQLite wrapper at its two levels. The database class raises a ZbSqliteException with
 * an error code for whatever fails; the helper above it builds statements, logs such failures and
 * hands back an empty result. Wrong arguments are the exception: the helper lets them reach the
 * caller before a statement runs. So the database tests look at codes and messages, and the helper
 * tests look at results together with the log, which they clear before the step whose entries they
 * count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/storage/storage_test_fixture.h"
#include "library/storage/zb_sqlite_database.h"
#include "library/storage/zb_sqlite_helper.h"

namespace {

using engine::Value;
using Zb::Datas::Sqlites::ZbSqlite::SqlParams;
using Zb::Datas::Sqlites::ZbSqlite::Strings;
using Zb::Datas::Sqlites::ZbSqlite::ZbQueryResult;
using Zb::Datas::Sqlites::ZbSqlite::ZbRow;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteDatabase;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteException;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteHelper;

// Runs f, expecting a ZbSqliteException, and gives it.
template <class F>
ZbSqliteException Raised(F&& f) {
  // An exception of another type is not caught here and fails the test by itself.
  try {
    f();
  } catch (const ZbSqliteException& e) {
    return e;
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be returned
  // for the caller's checks.
  ADD_FAILURE() << "no ZbSqliteException";
  return ZbSqliteException("none");
}

class DatabaseTest : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    // The folder comes from the base set-up, so that has to run first. The tests find the database
    // already open.
    db_.Open((dir_ / "t.db").string());
  }
  ZbSqliteDatabase db_;
};

TEST_F(DatabaseTest, OpenStateAndItsErrors) {
  EXPECT_TRUE(db_.IsConnectionOpen());
  // A second Open is refused even for another path; the first connection has to be closed before.
  // The code -2 is the wrapper's own, as SQLite's result codes are not negative.
  auto again = Raised([&] { db_.Open((dir_ / "other.db").string()); });
  EXPECT_EQ(again.ErrorCode(), -2);
  EXPECT_STREQ(again.what(), "There is already an open connection(ErrorCode:-2)");

  db_.Close();
  EXPECT_FALSE(db_.IsConnectionOpen());
  // The three ways to run a statement must refuse a closed database alike, with the same code and
  // text.
  for (auto run : std::vector<std::function<void()>>{[&] { db_.ExecuteNonQuery("SELECT 1"); },
                                                     [&] { db_.ExecuteQuery("SELECT 1"); },
                                                     [&] { db_.ExecuteScalar("SELECT 1"); }}) {
    auto closed = Raised(run);
    EXPECT_EQ(closed.ErrorCode(), -1);
    EXPECT_STREQ(closed.what(), "SQLite database is not open.(ErrorCode:-1)");
  }

  ZbSqliteDatabase missing;
  // SQLite creates a missing file but not a missing folder, so this path cannot be opened.
  const std::string path = (dir_ / "no_such_folder" / "x.db").string();
  auto cannot = Raised([&] { missing.Open(path); });
  EXPECT_EQ(cannot.ErrorCode(), 14);  // SQLITE_CANTOPEN
  EXPECT_EQ(std::string(cannot.what()), "Could not open database file: " + path + "(ErrorCode:14)");
  EXPECT_FALSE(missing.IsConnectionOpen());
}

TEST_F(DatabaseTest, QueryReadsEachCellByItsStoredType) {
  // Columns without a declared type convert nothing, so the cells keep the types of the literals
  // inserted below.
  db_.ExecuteNonQuery("CREATE TABLE t (a, b, c, d, e)");
  db_.ExecuteNonQuery("INSERT INTO t VALUES (7, 1.5, 'x', x'0102', NULL)");
  const ZbQueryResult r = db_.ExecuteQuery("SELECT a, b, c, d, e FROM t");
  EXPECT_EQ(r.Columns, (Strings{"a", "b", "c", "d", "e"}));
  ASSERT_EQ(r.Rows.size(), 1u);
  const auto& row = *r.Rows[0];
  EXPECT_EQ(row[0].kind(), engine::ValueKind::Int64);  // even though 7 fits in 32 bits
  EXPECT_EQ(row[0].As<std::int64_t>(), 7);
  EXPECT_EQ(row[1].As<double>(), 1.5);
  EXPECT_EQ(row[2].AsString(), "x");
  EXPECT_EQ(row[3].As<engine::Bytes>(), (engine::Bytes{1, 2}));
  EXPECT_TRUE(row[4].IsNone());
}

TEST_F(DatabaseTest, ResultsWithoutRowsKeepTheirColumnsAndStatementsWithoutColumnsGiveNothing) {
  const ZbQueryResult create = db_.ExecuteQuery("CREATE TABLE t (a INTEGER, b TEXT)");
  EXPECT_TRUE(create.Columns.empty());
  EXPECT_TRUE(create.Rows.empty());
  const ZbQueryResult insert = db_.ExecuteQuery("INSERT INTO t VALUES (1, 'a')");
  EXPECT_TRUE(insert.Columns.empty());
  EXPECT_TRUE(insert.Rows.empty());
  const ZbQueryResult none = db_.ExecuteQuery("SELECT * FROM t WHERE a > 5");
  // The column names come from the compiled statement, so they are there although no row matched.
  // CREATE and INSERT above have no result columns at all.
  EXPECT_EQ(none.Columns, (Strings{"a", "b"}));
  EXPECT_TRUE(none.Rows.empty());
}

TEST_F(DatabaseTest, FailuresCarryTheLibraryCodeAndTheStatementIsReleased) {
  db_.ExecuteNonQuery("CREATE TABLE t (k INTEGER PRIMARY KEY)");
  // The result is the number of rows changed.
  EXPECT_EQ(db_.ExecuteNonQuery("INSERT INTO t VALUES (1)"), 1);

  auto nonQuery = Raised([&] { db_.ExecuteNonQuery("INSERT INTO t VALUES (1)"); });
  // 19 is SQLITE_CONSTRAINT: key 1 is already taken.
  EXPECT_EQ(nonQuery.ErrorCode(), 19);
  // The code shows twice because the message itself holds it and the exception adds its own
  // "(ErrorCode:n)" at the end.
  EXPECT_STREQ(nonQuery.what(), "Could not execute SQL statement.ErrorCode:19(ErrorCode:19)");

  auto query = Raised([&] { db_.ExecuteQuery("INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(query.ErrorCode(), 19);
  // The same constraint failure has another text when it comes through ExecuteQuery, so callers
  // should go by the code.
  EXPECT_STREQ(query.what(), "Could not finalize SQL statement.(ErrorCode:19)");

  // This fails while the statement is compiled, before it can run, and the exception carries
  // SQLite's own description.
  auto compile = Raised([&] { db_.ExecuteQuery("SELEKT 1"); });
  EXPECT_EQ(compile.ErrorCode(), 1);
  EXPECT_NE(std::string(compile.what()).find("syntax error"), std::string::npos);

  // A statement left unreleased would keep the table locked against DROP.
  EXPECT_NO_THROW(db_.ExecuteNonQuery("DROP TABLE t"));
}

TEST_F(DatabaseTest, ScalarGivesTheChangeCountAndValuesAreBoundNotPasted) {
  db_.ExecuteNonQuery("CREATE TABLE t (a TEXT, n INTEGER)");
  const std::string hostile = "x'); DROP TABLE t; --";
  // An INSERT has no first cell to give, so the scalar is the count of changed rows. It is an
  // Int32, while integers read from a table come as Int64.
  const Value changed = db_.ExecuteScalar("INSERT INTO t VALUES (?, ?)", {Value(hostile), Value(3)});
  EXPECT_EQ(changed.kind(), engine::ValueKind::Int32);
  EXPECT_EQ(changed.AsInt(), 1);
  const ZbQueryResult r = db_.ExecuteQuery("SELECT a FROM t WHERE n = ?", {Value(3)});
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ((*r.Rows[0])[0].AsString(), hostile);

  // SQLite by itself treats an unbound ? as NULL; the wrapper instead refuses a value count that
  // does not fit the placeholders.
  auto count = Raised([&] { db_.ExecuteNonQuery("INSERT INTO t VALUES (?, ?)", {Value(1)}); });
  EXPECT_EQ(count.ErrorCode(), 25);  // SQLITE_RANGE
}

TEST_F(DatabaseTest, ScriptRunsEachNonBlankPieceAndStopsAtTheFirstError) {
  // Between the two semicolons there is just white space; that piece is skipped and not sent to
  // SQLite.
  db_.ExecuteScript("CREATE TABLE t (a);\n ; INSERT INTO t VALUES (1);");
  EXPECT_EQ(db_.ExecuteQuery("SELECT * FROM t").Rows.size(), 1u);

  EXPECT_THROW(db_.ExecuteScript("INSERT INTO t VALUES (2); BROKEN; INSERT INTO t VALUES (3)"), ZbSqliteException);
  // The rows are 1 from the first script and 2 from the second. The insert before the broken piece
  // is not undone, and the one after it does not run.
  EXPECT_EQ(db_.ExecuteQuery("SELECT * FROM t").Rows.size(), 2u);
}

// Rows are compared by address, not content: a is added once though given twice, while b counts as
// a new row despite its equal value. Three calls leave two rows.
TEST(ZbQueryResult, AddRowSkipsOnlyTheSameRowObject) {
  ZbQueryResult r;
  ZbRow a = std::make_shared<std::vector<Value>>(std::vector<Value>{Value(1)});
  ZbRow b = std::make_shared<std::vector<Value>>(std::vector<Value>{Value(1)});
  r.AddRow(a);
  r.AddRow(a);
  r.AddRow(b);
  EXPECT_EQ(r.Rows.size(), 2u);
  EXPECT_TRUE(ZbSqliteDatabase::IsGoodCode(0));
  EXPECT_TRUE(ZbSqliteDatabase::IsGoodCode(101));
  // The good codes are 0 (SQLITE_OK) and 101 (SQLITE_DONE). 100 is SQLITE_ROW, which says that a
  // row is waiting and not that the statement has finished.
  EXPECT_FALSE(ZbSqliteDatabase::IsGoodCode(100));
}

class HelperTest : public naval::testing::StorageFixture {
 protected:
  // Rows of column a of t, as texts.
  Strings Texts(ZbSqliteHelper& h, const std::string& sql) {
    Strings out;
    auto r = h.ExecuteQuery(sql);
    // A failed query gives a marker text, so it cannot pass for a result without rows.
    if (!r) return {"<failed>"};
    for (const auto& row : r->Rows) {
      const Value& v = (*row)[0];
      // NULL gets a marker of its own, apart from an empty text; numbers are turned into text, so
      // an integer 1 compares as "1".
      out.push_back(v.IsNone() ? "<null>" : v.Is<std::string>() ? v.AsString() : v.ToString());
    }
    return out;
  }
};

TEST_F(HelperTest, AHelperWithoutConnectionGivesNothingAndLogsNothing) {
  // Made without a name, the helper has no database to ask. This differs from a database that
  // failed to open, where statements are logged.
  ZbSqliteHelper h;
  EXPECT_FALSE(h.ExecuteQuery("SELECT 1"));
  EXPECT_TRUE(h.ExecuteScalar("SELECT 1").IsNone());
  EXPECT_FALSE(h.IsTableExist("t"));
  EXPECT_FALSE(h.CreateTable("t", {"a"}, {"TEXT"}, {""}));
  EXPECT_FALSE(h.Insert("t", {Value(1)}));
  EXPECT_FALSE(h.SelectAll("t"));
  EXPECT_FALSE(h.Select("t", {"*"}, {"a"}, {"="}, {Value(1)}));
  h.ExecuteNonQuery("SELECT 1");
  h.BulkInsert("t", {{"a"}}, {{Value(1)}});
  h.CloseConnection();
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(HelperTest, AFileThatCannotBeOpenedIsLoggedOnceThenEachStatementLogsNotOpen) {
  ZbSqliteHelper h("missing_folder/x.db");
  EXPECT_EQ(log_.Count("Could not open database file: " + (dir_ / "missing_folder/x.db").string()), 1u);
  // The database object exists even though opening failed, which is why later statements still
  // reach it and get logged as not open.
  ASSERT_TRUE(h.sqliteDatabase);
  EXPECT_FALSE(h.sqliteDatabase->IsConnectionOpen());
  log_.Clear();

  EXPECT_FALSE(h.SelectAll("t"));
  const auto entries = log_.Entries();
  // A query logs two entries, the statement and then the error, while ExecuteNonQuery further down
  // logs one entry that joins both.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "SELECT * FROM \"t\"");
  EXPECT_NE(entries[1].message.find("SQLite database is not open.(ErrorCode:-1)"), std::string::npos);

  log_.Clear();
  h.ExecuteNonQuery("DELETE FROM t");
  ASSERT_EQ(log_.Entries().size(), 1u);
  // rfind with position 0 can match at the start only, so this checks that the entry begins with
  // the statement.
  EXPECT_EQ(log_.Entries()[0].message.rfind("DELETE FROM t:", 0), 0u);
  EXPECT_FALSE(h.IsTableExist("t"));
}

TEST_F(HelperTest, TheFileLivesInTheDataFolderAndTwoHelpersShareIt) {
  EXPECT_EQ(ZbSqliteHelper::GetConnectionString("a.db"), dir_.string() + "/a.db");
  ZbSqliteHelper one("a.db");
  // A second connection to the same file; it sees what the first one wrote because each statement
  // outside a transaction commits by itself.
  ZbSqliteHelper two("a.db");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "a.db"));
  one.CreateTable("t", {"a"}, {"TEXT"}, {""});
  one.Insert("t", {Value("from one")});
  EXPECT_TRUE(two.IsTableExist("t"));
  EXPECT_FALSE(two.IsTableExist("u"));
  EXPECT_EQ(Texts(two, "SELECT a FROM t"), (Strings{"from one"}));
}

TEST_F(HelperTest, IsTableExistIsFalseWhenItsQueryFails) {
  ZbSqliteHelper h("a.db");
  h.CreateTable("t", {"a"}, {"TEXT"}, {""});
  h.CloseConnection();
  log_.Clear();
  // False can mean that the table is missing or that the question could not be asked; the log
  // entry is what tells them apart.
  EXPECT_FALSE(h.IsTableExist("t"));
  EXPECT_EQ(log_.Entries().size(), 1u);
}

TEST_F(HelperTest, BuildersWriteReadAndRemoveRows) {
  ZbSqliteHelper h("a.db");
  EXPECT_TRUE(h.CreateTable("t", {"k", "v"}, {"INTEGER", "TEXT"}, {"PRIMARY KEY", ""}));
  EXPECT_TRUE(h.Insert("t", {Value(1), Value("one")}));
  EXPECT_TRUE(h.Insert("t", {"k", "v"}, {Value(2), Value("two")}));
  EXPECT_FALSE(h.Insert("t", {"k", "v"}, {Value(2), Value("again")}));  // key taken: logged, null
  // Key 2 is taken, as the refused insert before shows, but Replace overwrites that row instead of
  // failing.
  EXPECT_TRUE(h.Replace("t", {"k", "v"}, {Value(2), Value("TWO")}));
  EXPECT_TRUE(h.Insert("t", {"k", "v"}, {Value(3), Value("O'Brien")}));
  EXPECT_EQ(Texts(h, "SELECT v FROM t ORDER BY k"), (Strings{"one", "TWO", "O'Brien"}));

  EXPECT_TRUE(h.Update("t", {"k", "v"}, {Value(1), Value("uno")}, "k", Value(1)));
  auto quote = h.Select("t", {"k"}, {"v"}, {"="}, {Value("O'Brien")});
  ASSERT_TRUE(quote);
  ASSERT_EQ(quote->Rows.size(), 1u);
  EXPECT_EQ((*quote->Rows[0])[0].As<std::int64_t>(), 3);
  // The conditions are joined with AND: k > 1 drops the first row, and v != 'x' holds for both
  // others, so two rows remain.
  auto above = h.Select("t", {"v", "k"}, {"k", "v"}, {">", "!="}, {Value(1), Value("x")});
  ASSERT_TRUE(above);
  // Columns come in the order asked for, not in the order of the table.
  EXPECT_EQ(above->Columns, (Strings{"v", "k"}));
  EXPECT_EQ(above->Rows.size(), 2u);

  // Pairs are joined with OR here, unlike in Select, so naming k twice removes the rows with key 1
  // and key 3. With AND nothing would match.
  EXPECT_TRUE(h.Delete("t", {"k", "k"}, {Value(1), Value(3)}));  // either pair
  EXPECT_EQ(Texts(h, "SELECT v FROM t"), (Strings{"TWO"}));
  EXPECT_TRUE(h.DeleteAll("t"));
  EXPECT_EQ(h.SelectAll("t")->Rows.size(), 0u);
  EXPECT_TRUE(h.DropTable("t"));
  EXPECT_FALSE(h.IsTableExist("t"));
  log_.Clear();
  EXPECT_TRUE(h.DropTable("t"));  // a missing table is no error
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(HelperTest, StatementTextsQuoteNamesAndBindValues) {
  struct Case {
    std::string built;
    std::string expected;
  };
  // The builders need no open database. Where a number is passed it sets how many ? are written.
  // Blanks count in the comparison, such as the one ending the UPDATE and SELECT texts, and a
  // quote inside a name is doubled.
  const std::vector<Case> cases = {
      {ZbSqliteHelper::CreateTableSql("BgTimerItem", {"time", "session"}, {"TEXT", "TEXT"}, {"", "PRIMARY KEY"}),
       "CREATE TABLE if not exists \"BgTimerItem\" (\"time\" TEXT , \"session\" TEXT PRIMARY KEY)"},
      {ZbSqliteHelper::InsertSql("t", 2), "INSERT INTO \"t\" VALUES (?, ?)"},
      {ZbSqliteHelper::InsertSql("REPLACE", "t", {"a", "b"}, 2), "REPLACE INTO \"t\"(\"a\", \"b\") VALUES (?, ?)"},
      {ZbSqliteHelper::UpdateSql("t", {"a", "b"}, 2, "a"), "UPDATE \"t\" SET \"a\" = ?, \"b\" = ? WHERE \"a\" = ? "},
      {ZbSqliteHelper::DeleteSql("t", {"a", "b"}, 2), "DELETE FROM \"t\" WHERE \"a\" = ? or \"b\" = ?"},
      {ZbSqliteHelper::SelectSql("t", {"*"}, {"a", "b"}, {"=", ">"}, 2),
       "SELECT * FROM \"t\" WHERE \"a\"=? AND \"b\">? "},
      {ZbSqliteHelper::QuoteName("we\"ird"), "\"we\"\"ird\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST_F(HelperTest, ArgumentErrorsReachTheCallerBeforeAnythingRuns) {
  ZbSqliteHelper h("a.db");
  h.CreateTable("t", {"a", "b"}, {"TEXT", "TEXT"}, {"", ""});
  h.Insert("t", {Value("1"), Value("2")});
  log_.Clear();

  struct Case {
    const char* name;
    std::function<void()> run;
    std::string message;  // empty: an index error
  };
  // Lists of unequal length mostly give a message; empty lists, and more values than columns in
  // Update or Delete, give an index error. An operator cannot be bound as a value, so Select takes
  // known comparisons and refuses other text.
  const std::vector<Case> cases = {
      {"insert", [&] { h.Insert("t", {"a", "b"}, {Value("x")}); }, "columns.Length != values.Length"},
      {"replace", [&] { h.Replace("t", {"a"}, {Value("x"), Value("y")}); }, "columns.Length != values.Length"},
      {"bulk lists", [&] { h.BulkInsert("t", {{"a"}}, {}); }, "columns.Length != values.Length"},
      {"bulk row", [&] { h.BulkInsert("t", {{"a"}, {"a"}}, {{Value("x")}, {}}); }, "columns.Length != values.Length"},
      {"create", [&] { h.CreateTable("u", {"a", "b"}, {"TEXT"}, {"", ""}); }, "columns.Length != colType.Length"},
      {"select", [&] { h.Select("t", {"*"}, {"a"}, {"=", "="}, {Value("x")}); },
       "col.Length != operation.Length != values.Length"},
      {"select op", [&] { h.Select("t", {"*"}, {"a"}, {"= 1 OR 1 ="}, {Value("x")}); }, "Not a comparison: = 1 OR 1 ="},
      {"create empty", [&] { h.CreateTable("u", {}, {}, {}); }, ""},
      {"update short", [&] { h.Update("t", {"a"}, {Value("x"), Value("y")}, "a", Value("1")); }, ""},
      {"update empty", [&] { h.Update("t", {}, {}, "a", Value("1")); }, ""},
      {"delete short", [&] { h.Delete("t", {"a"}, {Value("1"), Value("2")}); }, ""},
      {"select no items", [&] { h.Select("t", {}, {"a"}, {"="}, {Value("1")}); }, ""},
  };
  for (const auto& c : cases) {
    // Names the running case in a failure message, as the cases share the same checks.
    SCOPED_TRACE(c.name);
    if (c.message.empty()) {
      EXPECT_THROW(c.run(), std::out_of_range);
    } else {
      auto e = Raised(c.run);
      EXPECT_EQ(std::string(e.what()), c.message);
      // Code 0 marks an error that did not come from SQLite, and the text then has no
      // "(ErrorCode:n)" at its end.
      EXPECT_EQ(e.ErrorCode(), 0);
    }
  }
  // Argument errors go past the logging, and the checks below show that no statement changed or
  // created a table.
  EXPECT_TRUE(log_.Entries().empty());
  EXPECT_EQ(Texts(h, "SELECT a FROM t"), (Strings{"1"}));
  EXPECT_FALSE(h.IsTableExist("u"));
}

TEST_F(HelperTest, ANameThatIsNoColumnIsRefusedNotReadAsText) {
  ZbSqliteHelper h("a.db");
  h.CreateTable("t", {"a"}, {"TEXT"}, {""});
  h.Insert("t", {Value("x")});
  log_.Clear();
  // SQLite can read a quoted name that matches no column as a text literal, which would turn the
  // condition into a comparison of two values. The test requires an error instead.
  EXPECT_FALSE(h.Update("t", {"a"}, {Value("changed")}, "", Value()));  // no key column
  EXPECT_FALSE(h.Delete("t", {""}, {Value()}));
  EXPECT_EQ(log_.Count("no such column"), 2u);
  EXPECT_EQ(Texts(h, "SELECT a FROM t"), (Strings{"x"}));
}

TEST_F(HelperTest, BulkInsertLogsAFailingRowAndCommitsTheOthers) {
  ZbSqliteHelper h("a.db");
  h.CreateTable("t", {"k"}, {"INTEGER"}, {"PRIMARY KEY"});
  log_.Clear();
  // The second row repeats key 1 and fails alone; the third is still inserted, and one log entry
  // stands for the one failing row.
  h.BulkInsert("t", {{"k"}, {"k"}, {"k"}}, {{Value(1)}, {Value(1)}, {Value(2)}});
  EXPECT_EQ(log_.Entries().size(), 1u);
  EXPECT_EQ(log_.Count("ErrorCode:19"), 1u);
  EXPECT_EQ(Texts(h, "SELECT k FROM t ORDER BY k"), (Strings{"1", "2"}));
  ZbSqliteHelper other("a.db");  // committed: visible through another connection
  EXPECT_EQ(Texts(other, "SELECT k FROM t ORDER BY k"), (Strings{"1", "2"}));
}

TEST_F(HelperTest, ScalarOfAnEmptyResultIsLoggedAndGivesNone) {
  ZbSqliteHelper h("a.db");
  h.CreateTable("t", {"a"}, {"TEXT"}, {""});
  log_.Clear();
  // A SELECT without rows has no first cell. The caller gets the same None as from a helper
  // without a connection, but here the statement is logged.
  EXPECT_TRUE(h.ExecuteScalar("SELECT a FROM t").IsNone());
  EXPECT_EQ(log_.Count("SELECT a FROM t:"), 1u);
  h.Insert("t", {Value("v")});
  EXPECT_EQ(h.ExecuteScalar("SELECT a FROM t").AsString(), "v");
}

}  // namespace
