// Numbers and bytes on their way into and out of the database: what cannot be stored is refused
// at the door, and what comes back is read without undefined steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "library/storage/orm_attributes.h"
#include "library/storage/reflection.h"
#include "library/storage/storage_test_fixture.h"
#include "library/storage/zb_sqlite_database.h"
#include "library/storage/zb_sqlite_helper.h"
#include "library/storage/zb_sqlite_orm_helper.h"

namespace values_test {

using Zb::Datas::Sqlites::Orm::Attributes::Column;

// The numbers start at 5 so that the tests can tell a member that was set to 0 from one that the
// reader left alone.
struct Reading {
  std::string key = "k";
  double value = 5;
  float ratio = 5;
  int count = 5;
  double level = 5;
  float share = 5;
};
// Maps value, ratio and count as fields through member pointers, and Level and Share as properties
// through a getter and a setter. The two forms react differently to a failed conversion, so both
// are needed here.
inline void Describe(sys::TypeBuilder<Reading>& b) {
  b.Name("ValuesTest.Reading")
      .Field("key", &Reading::key, Column({.IsPrimaryKey = true}))
      .Field("value", &Reading::value)
      .Field("ratio", &Reading::ratio)
      .Field("count", &Reading::count)
      .Property("Level", [](const Reading& r) { return r.level; }, [](Reading& r, double v) { r.level = v; })
      .Property("Share", [](const Reading& r) { return r.share; }, [](Reading& r, float v) { r.share = v; });
}

}  // namespace values_test

namespace {

using engine::Value;
using values_test::Reading;
using Zb::Datas::Sqlites::Orm::ZbSqliteOrmHelper;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteDatabase;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteException;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteHelper;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class StoredValuesTest : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    orm_ = std::make_unique<ZbSqliteOrmHelper>("v.db");
    orm_->CreateTable<Reading>();
    // The tests count log lines, so whatever creating the table logged must not be included.
    log_.Clear();
  }
  // Counts with plain SQL, so the answer does not depend on the rows being readable as objects.
  std::int64_t Rows() { return ZbSqliteHelper("v.db").ExecuteScalar("SELECT count(*) FROM Reading").As<std::int64_t>(); }
  // One row written as given, behind the mapper's back.
  void WriteRaw(const std::string& column, const Value& v) {
    ZbSqliteHelper("v.db").Insert("Reading", {"key", column}, {Value("raw"), v});
  }
  std::unique_ptr<ZbSqliteOrmHelper> orm_;
};

// A NaN used to be bound as NULL without a word, and a NULL in a property's column then made
// every later SelectAll of the table throw.
TEST_F(StoredValuesTest, ANonFiniteNumberIsRefusedWithAClearErrorAndTheTableStaysReadable) {
  // Each case spoils one member of an otherwise valid object and names the write that has to
  // refuse it.
  struct Case {
    const char* name;
    std::function<void(Reading&)> spoil;
    std::function<bool(ZbSqliteOrmHelper&, const std::shared_ptr<Reading>&)> write;
  };
  auto insert = [](ZbSqliteOrmHelper& o, const std::shared_ptr<Reading>& r) { return o.Insert(r); };
  auto replace = [](ZbSqliteOrmHelper& o, const std::shared_ptr<Reading>& r) { return o.InsertOrUpdate(r); };
  const std::vector<Case> cases = {
      {"NaN double field, Insert", [](Reading& r) { r.value = kNaN; }, insert},
      {"infinite double field, Insert", [](Reading& r) { r.value = kInf; }, insert},
      {"-infinite float field, InsertOrUpdate", [](Reading& r) { r.ratio = -static_cast<float>(kInf); }, replace},
      {"NaN double property, Insert", [](Reading& r) { r.level = kNaN; }, insert},
      {"NaN float property, InsertOrUpdate", [](Reading& r) { r.share = std::nanf(""); }, replace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared on each turn, so the count of 1 below belongs to this case alone.
    log_.Clear();
    auto r = std::make_shared<Reading>();
    c.spoil(*r);
    EXPECT_FALSE(c.write(*orm_, r));
    EXPECT_EQ(log_.Count("not a finite number"), 1u);
    // Both writes must leave nothing behind, so the count stays 0 from case to case.
    EXPECT_EQ(Rows(), 0);
    std::shared_ptr<sys::TypedList<Reading>> back;
    // An empty but non-null list shows that the table was read, as opposed to a read that failed
    // and returned nothing.
    EXPECT_NO_THROW(back = orm_->SelectAll<Reading>());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());
  }
  // An update to a non-finite value leaves the stored row as it was.
  auto good = std::make_shared<Reading>();
  // Stored with value 5, its initial number; after the refused update the row must still read 5
  // although the object in memory now holds NaN.
  ASSERT_TRUE(orm_->Insert(good));
  good->value = kNaN;
  EXPECT_FALSE(orm_->Update(good));
  EXPECT_EQ((*orm_->SelectAll<Reading>())[0]->value, 5);
}

TEST_F(StoredValuesTest, ANullReadIntoAPlainNumberGivesItsDefaultAndALogLine) {
  for (const char* column : {"value", "ratio", "count", "Level", "Share"}) {
    SCOPED_TRACE(column);
    // WriteRaw uses the key \"raw\" each time, and key is the primary key, so the previous row has
    // to go first.
    orm_->DeleteAll<Reading>();
    WriteRaw(column, Value());
    log_.Clear();
    std::shared_ptr<sys::TypedList<Reading>> back;
    ASSERT_NO_THROW(back = orm_->SelectAll<Reading>());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    const Reading& r = *(*back)[0];
    // Picks the member that belongs to the column under test; the others are not looked at.
    const double read = std::string(column) == "value"   ? r.value
                        : std::string(column) == "ratio" ? r.ratio
                        : std::string(column) == "count" ? r.count
                        : std::string(column) == "Level" ? r.level
                                                         : r.share;
    // The member starts at 5, so 0 proves that the reader assigned the default and did not just
    // skip the column.
    EXPECT_EQ(read, 0);
    // The column name is part of the counted text, so a line about another column does not match.
    EXPECT_EQ(log_.Count(std::string("column ") + column + " is NULL"), 1u);
  }
}

// Casting an out-of-range double to float is undefined; the reading is now checked.
TEST_F(StoredValuesTest, AStoredNumberTooLargeForAFloatIsAConversionError) {
  struct Case {
    const char* column;
    double stored;
    bool raises;  // property forms raise, field forms log and keep the value
  };
  // The largest float is about 3.4e38, so 1e39 lies just outside the range and 1e300 far outside;
  // the negative values test the lower end.
  const std::vector<Case> cases = {
      {"ratio", 1e300, false}, {"ratio", -1e39, false}, {"Share", 1e300, true}, {"Share", -1e39, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.stored));
    orm_->DeleteAll<Reading>();
    WriteRaw(c.column, Value(c.stored));
    log_.Clear();
    if (c.raises) {
      // A property's failure leaves SelectAll as an exception, so there is no list to examine and
      // the case ends here.
      EXPECT_THROW(orm_->SelectAll<Reading>(), sys::OverflowException);
      continue;
    }
    auto back = orm_->SelectAll<Reading>();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    // 5 is the member's initial value: the failed conversion wrote nothing, and the row is still
    // listed.
    EXPECT_EQ((*back)[0]->ratio, 5.f);
    EXPECT_EQ(log_.Count("too large or too small for a Single"), 1u);
  }
  // The largest float itself still reads.
  orm_->DeleteAll<Reading>();
  // The limit is inclusive: the largest float, widened to a double and stored, must come back
  // exactly.
  WriteRaw("Share", Value(static_cast<double>(std::numeric_limits<float>::max())));
  EXPECT_EQ((*orm_->SelectAll<Reading>())[0]->share, std::numeric_limits<float>::max());
}

TEST_F(StoredValuesTest, BytesStoredAsABlobReadBackAsBytes) {
  ZbSqliteDatabase db;
  db.Open((dir_ / "b.db").string());
  // The columns have no declared type, so SQLite keeps each value in the form it was given.
  db.ExecuteNonQuery("CREATE TABLE t (n, b)");
  db.ExecuteNonQuery("INSERT INTO t VALUES (1, x'00ff10')");
  // This blob goes in as a bound parameter, while the first is a literal in the SQL. The zero in
  // the middle would cut it short if it were handled as C text.
  db.ExecuteNonQuery("INSERT INTO t VALUES (2, ?)", {Value(engine::Bytes{7, 0, 9})});
  db.ExecuteNonQuery("INSERT INTO t VALUES (3, zeroblob(0))");
  const auto r = db.ExecuteQuery("SELECT b FROM t ORDER BY n");
  ASSERT_EQ(r.Rows.size(), 3u);
  const std::vector<engine::Bytes> expected = {{0x00, 0xff, 0x10}, {7, 0, 9}, {}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const Value& v = (*r.Rows[i])[0];
    // The kind is checked as well as the content, so the zero-length blob must come back as empty
    // bytes and not as a null.
    ASSERT_TRUE(v.Is<engine::Bytes>());
    EXPECT_EQ(v.As<engine::Bytes>(), expected[i]);
  }
}

}  // namespace
