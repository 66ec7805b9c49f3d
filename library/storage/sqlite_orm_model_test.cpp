// The model's list and its table agree after every operation, refused ones included.
#include "library/storage/sqlite_orm_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/storage/orm_test_types.h"
#include "library/storage/storage_test_fixture.h"
#include "library/storage/zb_sqlite_orm_helper.h"

namespace {

using namespace orm_test;
using Zb::Datas::Sqlites::Orm::GenerateInfo;
using Zb::Datas::Sqlites::Orm::Generator;
using Zb::Datas::Sqlites::Orm::IOrm;
using Zb::Datas::Sqlites::Orm::SqliteOrmModel;
using Zb::Datas::Sqlites::Orm::ZbSqliteOrmHelper;

// Creates the tables of both test types when the model starts. The info list is empty because
// Generate ignores it.
class BothTables : public Generator {
 public:
  std::vector<std::shared_ptr<GenerateInfo>> GetGenerateInfos() override { return {}; }
  void Generate(IOrm& orm, const std::vector<std::shared_ptr<GenerateInfo>>&) override {
    orm.CreateTable<Record>();
    orm.CreateTable<Counter>();
  }
};

// The file name is fixed because the tests open the same database a second time through a helper
// of their own.
class AgreeingModel : public SqliteOrmModel {
 public:
  std::string GetDbName() override { return "agree.db"; }
  std::shared_ptr<Generator> NewGenerator() override { return std::make_shared<BothTables>(); }
};

std::shared_ptr<Record> R(int id, std::string name) {
  auto r = std::make_shared<Record>();
  r->id = id;
  r->name = std::move(name);
  return r;
}
// Leaves id untouched, since the database is to assign it on insert.
std::shared_ptr<Counter> C(std::string what) {
  auto c = std::make_shared<Counter>();
  c->what = std::move(what);
  return c;
}

class ModelAgreementTest : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    // The base prepares the fresh data folder, so it has to run before the model is created.
    StorageFixture::SetUp();
    model_ = SqliteOrmModel::Create<AgreeingModel>();
  }
  // "key:name" of every listed object and of every row, each sorted.
  template <class T, class F>
  std::pair<std::vector<std::string>, std::vector<std::string>> Sides(F text) {
    std::vector<std::string> listed, stored;
    // Both results are dereferenced without a check, so the table must be readable when this is
    // called; a case that drops it has to create it again first.
    const auto list = model_->SelectAll<T>();
    for (const auto& o : *list) listed.push_back(text(*o));
    // A separate helper reads the rows, so the stored side comes from the table and not from the
    // model's remembered list.
    ZbSqliteOrmHelper other("agree.db");
    const auto rows = other.SelectAll<T>();
    for (const auto& o : *rows) stored.push_back(text(*o));
    // Sorting both sides keeps the comparison independent of the order of the list and of the
    // rows.
    std::sort(listed.begin(), listed.end());
    std::sort(stored.begin(), stored.end());
    return {listed, stored};
  }
  std::shared_ptr<AgreeingModel> model_;
};

TEST_F(ModelAgreementTest, TheListChangesOnlyAfterTheTableDid) {
  auto text = [](const Record& r) { return std::to_string(r.id) + ":" + r.name; };
  struct Case {
    const char* name;
    std::function<void(SqliteOrmModel&)> act;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a refused insert of a taken key",
       [](SqliteOrmModel& m) {
         EXPECT_TRUE(m.Insert(R(1, "first")));
         EXPECT_FALSE(m.Insert(R(1, "second")));
       },
       {"1:first"}},
      {"a bulk insert with one taken key",
       [](SqliteOrmModel& m) {
         m.Insert(R(1, "a"));
         // Keys 2 and 3 are free and 1 is taken, so \"again\" must appear on neither side while
         // the objects before and after it appear on both.
         m.BulkInsert(std::vector<std::shared_ptr<Record>>{R(2, "b"), R(1, "again"), R(3, "c")});
       },
       {"1:a", "2:b", "3:c"}},
      {"an update and a delete that the table refused",
       [](SqliteOrmModel& m) {
         m.Insert(R(1, "a"));
         // Dropping the table behind the model's back leaves its remembered list in place, so the
         // update and the delete fail at the table while the list still holds an object they could
         // wrongly change.
         ZbSqliteOrmHelper("agree.db").DropTable<Record>();
         EXPECT_FALSE(m.Update(R(1, "changed")));
         EXPECT_FALSE(m.Delete(R(1, "a")));
         // The table returns with the same row, so both sides can be read again and an altered
         // list would stand out against 1:a.
         ZbSqliteOrmHelper("agree.db").CreateTable<Record>();
         ZbSqliteOrmHelper("agree.db").Insert(R(1, "a"));
       },
       {"1:a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the table and forgets the list, so each case can use key 1 again.
    model_->DeleteAll<Record>();
    c.act(*model_);
    const auto [listed, stored] = Sides<Record>(text);
    EXPECT_EQ(listed, c.expected);
    EXPECT_EQ(stored, c.expected);
  }
}

// The database fills an auto-increment key; the object must carry it so that later updates and
// deletes find its row.
TEST_F(ModelAgreementTest, AnAutoIncrementObjectTakesItsRowIdAndCanBeDeleted) {
  auto text = [](const Counter& c) { return std::to_string(c.id) + ":" + c.what; };
  auto a = C("a"), b = C("b");
  EXPECT_TRUE(model_->Insert(a));
  EXPECT_TRUE(model_->Insert(b));
  // Insert has to write the assigned key back into the object it was given; the table starts
  // empty, so the keys are 1 and 2.
  EXPECT_EQ(a->id, 1);
  EXPECT_EQ(b->id, 2);
  model_->BulkInsert(std::vector<std::shared_ptr<Counter>>{C("c"), C("d")});
  EXPECT_EQ(Sides<Counter>(text).second, (std::vector<std::string>{"1:a", "2:b", "3:c", "4:d"}));

  b->what = "B";
  EXPECT_TRUE(model_->Update(b));
  EXPECT_TRUE(model_->Delete(a));
  // Row 1 is gone, row 2 carries the new text, and the bulk rows keep 3 and 4. The listed side
  // shows 3:c and 4:d only if the bulk insert filled in those keys too.
  const auto [listed, stored] = Sides<Counter>(text);
  EXPECT_EQ(listed, (std::vector<std::string>{"2:B", "3:c", "4:d"}));
  EXPECT_EQ(stored, listed);
}

}  // namespace
