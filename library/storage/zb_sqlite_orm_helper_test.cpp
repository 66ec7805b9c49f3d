/*
 * Checks how objects of described classes travel to SQLite tables and back, first through the ORM
 * helper, then through a model that keeps a list of objects in front of the table. The helper
 * tests write objects and look at the rows, the objects read back and the log, since a refused
 * statement is logged and not thrown. The model tests compare two views: the list the model hands
 * out and the table as a second connection reads it. The model's tables come from a generator that
 * runs while the model is created, so it must be described before the model is made.
 */
#include "library/storage/zb_sqlite_orm_helper.h"

#include <gtest/gtest.h>

#include "library/storage/orm_test_types.h"
#include "library/storage/sqlite_orm_model.h"
#include "library/storage/storage_test_fixture.h"

namespace orm_test {

// Stored with a column the table of an older version did not have.
struct Widened {
  std::string key;
  // The defaults 77 and 88 differ from the 5 stored in the test's row, so a loaded member can be
  // told from one left as constructed.
  int added = 77;
  int addedProp = 88;
};
// One member is mapped as a field and the other as a property because reading treats a missing
// column differently: a field keeps its value, a property raises.
inline void Describe(sys::TypeBuilder<Widened>& b) {
  b.Name("OrmTest.Widened")
      .Field("key", &Widened::key, Column({.IsPrimaryKey = true}))
      .Field("added", &Widened::added)
      .Property("AddedProp", [](const Widened& w) { return w.addedProp; }, [](Widened& w, int v) { w.addedProp = v; });
}

// Its table lacks the property's column.
struct Narrow {
  std::string key;
  int extra = 0;
};
inline void Describe(sys::TypeBuilder<Narrow>& b) {
  b.Name("OrmTest.Narrow")
      .Field("key", &Narrow::key, Column({.IsPrimaryKey = true}))
      .Property("Extra", [](const Narrow& n) { return n.extra; }, [](Narrow& n, int v) { n.extra = v; });
}

}  // namespace orm_test

namespace {

using namespace orm_test;
using Zb::Datas::Sqlites::Orm::GenerateInfo;
using Zb::Datas::Sqlites::Orm::Generator;
using Zb::Datas::Sqlites::Orm::IOrm;
using Zb::Datas::Sqlites::Orm::SqliteOrmModel;
using Zb::Datas::Sqlites::Orm::ZbSqliteOrmHelper;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteHelper;

// The tag is not set here, so unless the caller adds one the record is written with a null tag.
std::shared_ptr<Record> MakeRecord(int id, std::string name, double score = 0, int level = 0) {
  auto r = std::make_shared<Record>();
  r->id = id;
  r->name = std::move(name);
  r->score = score;
  r->level = level;
  return r;
}

class OrmHelperTest : public naval::testing::StorageFixture {
 protected:
  // The text of the table's CREATE statement as SQLite keeps it.
  std::string TableSql(const std::string& table) {
    // Reads through a connection of its own, so the answer comes from the file and not from the
    // helper under test.
    ZbSqliteHelper raw("orm.db");
    const engine::Value v = raw.ExecuteScalar("SELECT sql FROM sqlite_master WHERE name = ?", {engine::Value(table)});
    return v.Is<std::string>() ? v.AsString() : "";
  }
  // The list must not be null, which is what SelectAll gives for a failed query; an empty list
  // gives no names.
  std::vector<std::string> Names(const Zb::Datas::Sqlites::Orm::List<Record>& list) {
    std::vector<std::string> out;
    for (const auto& r : *list) out.push_back(r->name);
    return out;
  }
};

TEST_F(OrmHelperTest, TablesAreNamedAndShapedByTheClass) {
  ZbSqliteOrmHelper orm("orm.db");
  EXPECT_FALSE(orm.IsTableExist<Record>());
  orm.CreateTable<Record>();
  orm.CreateTable(sys::TypeOf<Note>());
  EXPECT_TRUE(orm.IsTableExist<Record>());
  EXPECT_TRUE(orm.IsTableExist(sys::TypeOf<Note>()));
  // SQLite keeps the statement from the table name onwards behind its own CREATE TABLE, so an "if
  // not exists" would not show up here. The blank before a comma is where an empty column
  // condition was joined in.
  EXPECT_EQ(TableSql("Record"),
            "CREATE TABLE \"Record\" (\"id\" INTEGER PRIMARY KEY, \"name\" TEXT , \"score\" INTEGER , \"tag\" TEXT , "
            "\"Level\" INTEGER )");
  // The member called key is stored in column k. SQLite accepts a type of several words, so "TEXT
  // TEXT" still makes a text column.
  EXPECT_EQ(TableSql("Notes"), "CREATE TABLE \"Notes\" (\"k\" TEXT TEXT Primary Key, \"text\" TEXT )");
  orm.DropTable<Note>();
  EXPECT_FALSE(orm.IsTableExist<Note>());
}

TEST_F(OrmHelperTest, ObjectsRoundTripThroughTheirRows) {
  ZbSqliteOrmHelper orm("orm.db");
  orm.CreateTable<Record>();
  auto a = MakeRecord(1, "O'Brien", 1.5, 3);
  a->tag = std::make_shared<Tag>();
  a->tag->label = "it's";
  a->scratch = "not stored";
  a->onChange = [] {};
  orm.Insert(a);
  // This name survives the round trip only if it is bound as a value; pasted into the statement,
  // its quote would end the literal.
  orm.Insert(MakeRecord(2, "x'); DROP TABLE \"Record\"; --", 2.0));

  auto all = orm.SelectAll<Record>();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 2u);
  const Record& back = *(*all)[0];
  EXPECT_NE(&back, a.get());  // new objects
  EXPECT_EQ(back.id, 1);
  EXPECT_EQ(back.name, "O'Brien");
  // An INTEGER column in SQLite converts a real number only when nothing is lost: 1.5 stays real,
  // while the 2.0 of the second record becomes the integer 2.
  EXPECT_EQ(back.score, 1.5);
  EXPECT_EQ(back.level, 3);
  ASSERT_TRUE(back.tag);
  EXPECT_EQ(back.tag->label, "it's");
  EXPECT_EQ(back.scratch, "fresh");  // ignored: left at its constructed value
  EXPECT_FALSE(back.onChange);
  EXPECT_EQ((*all)[1]->name, "x'); DROP TABLE \"Record\"; --");
  EXPECT_EQ((*all)[1]->score, 2.0);  // kept as 2 by the INTEGER column, read back as 2.0
  // The tag was null when written but is an object with an empty label when read, so a null does
  // not survive the round trip as null.
  EXPECT_FALSE((*all)[1]->tag->label.size());  // a null parser is stored as empty text
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(OrmHelperTest, UpdateReplaceAndDeleteGoByThePrimaryKey) {
  ZbSqliteOrmHelper orm("orm.db");
  orm.CreateTable<Record>();
  orm.BulkInsert(std::vector<std::shared_ptr<Record>>{MakeRecord(1, "a"), MakeRecord(2, "b"), MakeRecord(3, "c")});
  orm.Update(MakeRecord(2, "B"));
  orm.InsertOrUpdate(MakeRecord(3, "C"));
  orm.InsertOrUpdate(MakeRecord(4, "d"));
  // Only the id picks the row; the name given here matches nothing in the table.
  orm.Delete(MakeRecord(1, "whatever"));
  // Row 1 is deleted, 2 updated, 3 replaced and 4 added, which leaves ids 2, 3 and 4 in key order.
  EXPECT_EQ(Names(orm.SelectAll<Record>()), (std::vector<std::string>{"B", "C", "d"}));
  orm.Insert(MakeRecord(4, "dup"));  // key taken: logged, nothing changes
  EXPECT_EQ(log_.Count("ErrorCode:19"), 1u);
  orm.DeleteAll<Record>();
  // An emptied table gives an empty list, not null, which is kept for a query that failed.
  EXPECT_TRUE(orm.SelectAll<Record>()->empty());
}

TEST_F(OrmHelperTest, OnlyTheLibrarysMarkerLeavesTheKeyToTheDatabase) {
  ZbSqliteOrmHelper orm("orm.db");
  orm.CreateTable<Counter>();
  orm.CreateTable<Sequenced>();
  for (const char* what : {"a", "b"}) {
    auto c = std::make_shared<Counter>();
    c->what = what;
    orm.Insert(c);
    auto s = std::make_shared<Sequenced>();
    s->what = what;
    orm.Insert(s);  // writes id 0 each time: the second is refused
  }
  auto counters = orm.SelectAll<Counter>();
  ASSERT_EQ(counters->size(), 2u);
  // Both objects were inserted with the same id, so the 1 and 2 come from SQLite, which numbers
  // the rows of an empty table from 1.
  EXPECT_EQ((*counters)[0]->id, 1);
  EXPECT_EQ((*counters)[1]->id, 2);
  auto sequenced = orm.SelectAll<Sequenced>();
  ASSERT_EQ(sequenced->size(), 1u);
  EXPECT_EQ((*sequenced)[0]->id, 0);
  EXPECT_EQ(log_.Count("ErrorCode:19"), 1u);
}

TEST_F(OrmHelperTest, AClassWithoutKeyCannotUpdateOrDeleteAndNothingChanges) {
  ZbSqliteOrmHelper orm("orm.db");
  orm.CreateTable<Loose>();
  auto l = std::make_shared<Loose>();
  l->a = "kept";
  orm.Insert(l);
  // Forgets what was logged so far, so the count below covers just the two refused statements.
  log_.Clear();
  orm.Update(l);
  orm.Delete(l);
  EXPECT_EQ(log_.Count("no such column"), 2u);
  ASSERT_EQ(orm.SelectAll<Loose>()->size(), 1u);
}

TEST_F(OrmHelperTest, UnreadableTablesGiveNullAndMissingColumnsAreLoggedOrRaised) {
  ZbSqliteOrmHelper orm("orm.db");
  EXPECT_EQ(orm.SelectAll<Record>(), nullptr);  // no table yet
  EXPECT_EQ(log_.Count("no such table"), 1u);

  // A second connection to the same file builds tables that do not match their classes, which the
  // ORM helper's own CreateTable would not do.
  ZbSqliteHelper raw("orm.db");
  raw.CreateTable("Widened", {"key", "AddedProp"}, {"TEXT", "INTEGER"}, {"PRIMARY KEY", ""});
  raw.Insert("Widened", {engine::Value("k"), engine::Value(5)});
  log_.Clear();
  auto rows = orm.SelectAll<Widened>();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0]->added, 77);  // the field's column is missing: logged, constructed value kept
  EXPECT_EQ((*rows)[0]->addedProp, 5);
  EXPECT_EQ(log_.Count("no column 'added'"), 1u);

  raw.CreateTable("Narrow", {"key"}, {"TEXT"}, {"PRIMARY KEY"});
  raw.Insert("Narrow", {engine::Value("k")});
  // This error reaches the caller, unlike the missing table above, which is logged and answered
  // with null.
  EXPECT_THROW(orm.SelectAll<Narrow>(), std::out_of_range);  // a property's missing column stops the reading
}

TEST_F(OrmHelperTest, RunTimeTypedFormsWorkOnTheSameTables) {
  ZbSqliteOrmHelper orm("orm.db");
  orm.CreateTable(sys::TypeOf<Note>());
  auto n = std::make_shared<Note>();
  n->key = "k1";
  n->text = "t";
  orm.BulkInsert(std::vector<sys::ObjectPtr>{sys::ObjectPtr::Of(n)}, sys::TypeOf<Note>());
  auto list = orm.SelectAll(sys::TypeOf<Note>());
  ASSERT_TRUE(list);
  // Compares addresses: the list must refer to the very type object that TypeOf hands out, not an
  // equal copy.
  EXPECT_EQ(&list->ElementType(), &sys::TypeOf<Note>());
  ASSERT_EQ(list->Count(), 1u);
  EXPECT_EQ(list->At(0).As<Note>()->text, "t");
  // An empty object pointer is a caller's error and raises; it is not reported through the log
  // like a database failure.
  EXPECT_THROW(orm.Insert(sys::ObjectPtr{}), std::invalid_argument);
}

TEST_F(OrmHelperTest, AHelperWithoutConnectionDoesNothing) {
  ZbSqliteOrmHelper orm;
  orm.CreateTable<Record>();
  orm.Insert(MakeRecord(1, "a"));
  EXPECT_FALSE(orm.IsTableExist<Record>());
  EXPECT_EQ(orm.SelectAll<Record>(), nullptr);
  // Closing without having opened is allowed and, like the calls before it, leaves the log empty.
  orm.CloseConnection();
  EXPECT_TRUE(log_.Entries().empty());
}

// ---- the model ---------------------------------------------------------------------------------

struct TableInfo : GenerateInfo {
  explicit TableInfo(bool records) : records(records) {}
  bool records;
};

// Creates one table per info: GetGenerateInfos makes one for Record and one for Note, and Generate
// expects that list back. The counter goes up once per Generate call, not once per info, and the
// int it points to must outlive the generator.
class TablesGenerator : public Generator {
 public:
  explicit TablesGenerator(int* runs) : runs_(runs) {}
  std::vector<std::shared_ptr<GenerateInfo>> GetGenerateInfos() override {
    return {std::make_shared<TableInfo>(true), std::make_shared<TableInfo>(false)};
  }
  void Generate(IOrm& orm, const std::vector<std::shared_ptr<GenerateInfo>>& infos) override {
    ++*runs_;
    for (const auto& i : infos) {
      // The cast is unchecked and holds because GetGenerateInfos makes nothing but TableInfo
      // objects.
      if (static_cast<const TableInfo&>(*i).records) orm.CreateTable<Record>();
      else orm.CreateTable<Note>();
    }
  }

 private:
  int* runs_;
};

class RecordModel : public SqliteOrmModel {
 public:
  explicit RecordModel(bool generate = true) : generate_(generate) {}
  std::string GetDbName() override { return "model.db"; }
  // With generate set to false there is no generator, so creating the model makes no tables. The
  // generator gets the address of runs and must not outlive the model.
  std::shared_ptr<Generator> NewGenerator() override {
    return generate_ ? std::make_shared<TablesGenerator>(&runs) : nullptr;
  }
  int runs = 0;

 private:
  bool generate_;
};

class ModelTest : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    // Must come before Create, which opens the database and runs the generator at once.
    StorageFixture::SetUp();
    model_ = SqliteOrmModel::Create<RecordModel>();
  }
  // The table as another connection sees it.
  std::vector<std::string> Table() {
    ZbSqliteOrmHelper other("model.db");
    std::vector<std::string> out;
    // The list needs a variable of its own: dereferencing the result straight in the loop header
    // would let the temporary pointer, and perhaps the list, go before the loop runs.
    const auto list = other.SelectAll<Record>();
    for (const auto& r : *list) out.push_back(r->name);
    return out;
  }
  std::shared_ptr<RecordModel> model_;
};

TEST_F(ModelTest, InitOpensTheDatabaseAndRunsTheGeneratorOnce) {
  EXPECT_EQ(model_->runs, 1);
  EXPECT_TRUE(model_->IsTableExist<Record>());
  EXPECT_TRUE(model_->IsTableExist<Note>());
}

TEST_F(ModelTest, TheCachedListIsTheOneHandedOutAndChangesWriteThrough) {
  auto list = model_->SelectAll<Record>();
  ASSERT_TRUE(list);
  auto a = MakeRecord(1, "a");
  model_->Insert(a);
  // Compares the pointers, so the caller's list is the model's own and shows later inserts without
  // another SelectAll.
  EXPECT_EQ(model_->SelectAll<Record>(), list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], a);  // the inserted object itself

  // A row written behind the model's back stays unseen until the list is forgotten.
  ZbSqliteOrmHelper("model.db").Insert(MakeRecord(2, "behind"));
  // The cached list still has one object while the table, read below, already has two rows.
  EXPECT_EQ(model_->SelectAll<Record>()->size(), 1u);
  EXPECT_EQ(Table(), (std::vector<std::string>{"a", "behind"}));

  model_->DeleteAll<Record>();
  auto fresh = model_->SelectAll<Record>();
  // The old list is still held here, so its address cannot be reused and the comparison is
  // meaningful.
  EXPECT_NE(fresh, list);  // read again
  EXPECT_TRUE(fresh->empty());
}

TEST_F(ModelTest, UpdateDeleteAndInsertOrUpdateUseTheClassesEquality) {
  model_->BulkInsert(std::vector<std::shared_ptr<Record>>{MakeRecord(1, "a"), MakeRecord(2, "b")});
  auto b2 = MakeRecord(2, "B");
  model_->Update(b2);
  auto list = model_->SelectAll<Record>();
  // Rows read from the table become new objects, so finding b2 itself means the list was already
  // in the model before SelectAll was called.
  EXPECT_EQ((*list)[1], b2);  // replaced by the equal object
  model_->InsertOrUpdate(MakeRecord(3, "c"));
  model_->InsertOrUpdate(MakeRecord(1, "A"));
  model_->Delete(MakeRecord(2, "anything"));
  std::vector<std::string> names;
  for (const auto& r : *list) names.push_back(r->name);
  // The list goes from a, B to a, B, c, then A, B, c, and ends as A, c once the object with id 2
  // is removed, whatever its name.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "c"}));
  EXPECT_EQ(Table(), (std::vector<std::string>{"A", "c"}));
}

TEST_F(ModelTest, UpdatingAnObjectThatIsNotListedChangesOnlyTheTable) {
  ZbSqliteOrmHelper("model.db").Insert(MakeRecord(5, "row"));
  auto list = model_->SelectAll<Record>();
  ASSERT_EQ(list->size(), 1u);
  auto listed = (*list)[0];
  model_->DropTable<Note>();  // another class: this list stays
  EXPECT_EQ(model_->SelectAll<Record>(), list);
  // Id 6 matches neither the listed object nor a row, so the update must leave the list's size and
  // its one object alone.
  auto stranger = MakeRecord(6, "stranger");
  model_->Update(stranger);
  EXPECT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], listed);
}

TEST_F(ModelTest, WhereWalksLazilyWithIndexes) {
  model_->BulkInsert(std::vector<std::shared_ptr<Record>>{MakeRecord(1, "a"), MakeRecord(2, "b"), MakeRecord(3, "c")});
  std::vector<int> asked;
  // The index is the position in the list, counting rejected objects too, which is why c is asked
  // with 2 though it is the second match.
  auto range = model_->Where<Record>([&](const std::shared_ptr<Record>& r, int i) {
    asked.push_back(i);
    return r->id != 2;
  });
  EXPECT_TRUE(asked.empty());  // nothing runs before the walk
  auto it = range.begin();
  EXPECT_EQ((*it)->name, "a");
  EXPECT_EQ(asked, (std::vector<int>{0}));
  ++it;
  EXPECT_EQ((*it)->name, "c");
  // One step asks about as many objects as it takes to find a match: b at index 1 is refused, c at
  // index 2 accepted.
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
  ++it;
  EXPECT_TRUE(it == range.end());
}

TEST_F(ModelTest, RunTimeTypedListFormsAreNotSupported) {
  EXPECT_THROW(model_->SelectAll(sys::TypeOf<Record>()), sys::NotImplementedException);
  EXPECT_THROW(model_->BulkInsert(std::vector<sys::ObjectPtr>{}, sys::TypeOf<Record>()), sys::NotImplementedException);
}

TEST_F(ModelTest, AnUnreadableTableIsNotCachedAndChangesStillReachTheDatabase) {
  // Uses the same model.db as the fixture's model, whose generator already made the tables, so
  // Record has to be dropped first to make the read fail.
  auto bare = SqliteOrmModel::Create<RecordModel>(false);
  bare->DropTable<Record>();
  EXPECT_EQ(bare->SelectAll<Record>(), nullptr);
  bare->CreateTable<Record>();
  bare->Insert(MakeRecord(1, "a"));  // no list to add to: written through only
  // Had the null from the failed read been cached, this call would not reach the row just written.
  auto list = bare->SelectAll<Record>();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 1u);
  bare->CloseConnection();
}

}  // namespace
