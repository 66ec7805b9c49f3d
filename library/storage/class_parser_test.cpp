/*
 * Checks how ClassParser turns reflected test types into parallel column lists, table names and
 * primary key data. The tests call it with an object, with a type or with a template argument, and
 * expect these ways in to agree. Members that an object lacks, such as a key, must come back as
 * nullopt or None and not as empty text.
 */
#include "library/storage/class_parser.h"

#include <gtest/gtest.h>

#include "library/storage/orm_test_types.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace orm_test;
using Zb::Datas::Sqlites::Orm::ClassParser;
using Zb::Datas::Sqlites::Orm::Names;

class ClassParserTest : public naval::testing::EngineFixture {};

TEST_F(ClassParserTest, ListsAreParallelAndLeaveOutDelegatesIgnoredMembersAndOptionallyTheKey) {
  Record r;
  r.id = 3;
  r.name = "O'Brien";
  r.score = 2.0;
  r.level = 4;
  // The second argument decides whether the key is listed: five names with true, four with false.
  // The order must be the same in all four lists, because entries are matched by position.
  EXPECT_EQ(ClassParser::GetColumnNames(r, true), (Names{"id", "name", "score", "tag", "Level"}));
  EXPECT_EQ(ClassParser::GetColumnTypes(r, true), (Names{"INTEGER", "TEXT", "INTEGER", "TEXT", "INTEGER"}));
  EXPECT_EQ(ClassParser::GetColumnConditions(r, true), (Names{"PRIMARY KEY", "", "", "", ""}));
  // Literals are ready for SQL text: the quote in O'Brien is doubled, 2.0 loses its decimal point,
  // and the unset tag is an empty quoted text.
  EXPECT_EQ(ClassParser::GetColumnValues(r, true), (Names{"3", "'O''Brien'", "2", "''", "4"}));
  EXPECT_EQ(ClassParser::GetColumnNames(r, false), (Names{"name", "score", "tag", "Level"}));
  EXPECT_EQ(ClassParser::GetColumnValues(r, false).size(), 4u);
  EXPECT_EQ(ClassParser::GetColumnNames<Record>(), ClassParser::GetColumnNames(Record{}, true));

  // An empty reference yields no list at all, which differs from an empty list.
  EXPECT_EQ(ClassParser::GetColumnNames(sys::ObjectRef{}, true), std::nullopt);
  EXPECT_EQ(ClassParser::GetColumnValues(sys::ObjectRef{}, true), std::nullopt);
}

TEST_F(ClassParserTest, TableNamesComeFromTheAttributeOrTheShortClassName) {
  EXPECT_EQ(ClassParser::GetTableName(Record{}), "Record");
  EXPECT_EQ(ClassParser::GetTableName(Note{}), "Notes");
  EXPECT_EQ(ClassParser::GetTableName(sys::TypeOf<Note>()), "Notes");
  EXPECT_EQ(ClassParser::GetTableAttribute<Record>(), nullptr);
  // The results are compared by identity, so building a new attribute on each call would fail
  // here.
  EXPECT_EQ(ClassParser::GetTableAttribute<Note>(), ClassParser::GetTableAttribute<Note>());
}

TEST_F(ClassParserTest, PrimaryKeysByFlagOrByCondition) {
  Note n;
  n.key = "a'b";
  EXPECT_EQ(ClassParser::GetPrimaryKey(n), "k");
  // The condition comes back in its own letter case, although recognising it as a key ignores
  // case.
  EXPECT_EQ(ClassParser::GetPrimaryKeyCondition(n), "TEXT Primary Key");
  EXPECT_EQ(ClassParser::GetPrimaryKeyValue(n), "'a''b'");
  EXPECT_EQ(ClassParser::GetColumnNames(n, false), (Names{"text"}));
  EXPECT_EQ(ClassParser::GetColumnConditions(n, true), (Names{"TEXT Primary Key", ""}));

  EXPECT_EQ(ClassParser::GetPrimaryKey<Record>(), "id");
  EXPECT_EQ(ClassParser::GetPrimaryKeyCondition(Record{}), "");  // flagged, no condition of its own

  EXPECT_EQ(ClassParser::GetPrimaryKey(Loose{}), std::nullopt);
  EXPECT_EQ(ClassParser::GetPrimaryKeyValue(Loose{}), std::nullopt);
  EXPECT_TRUE(ClassParser::GetPrimaryKeySqlValue(sys::ObjectRef::Of(Loose{})).IsNone());
}

TEST_F(ClassParserTest, ConditionMarkers) {
  struct Case {
    const char* condition;
    bool primary;
    bool autoIncrement;
  };
  // Both markers match in any case and anywhere in the text. The key marker needs its space, so
  // PRIMARYKEY fails, and the other marker is found only in the spelling AutoIncreament.
  const std::vector<Case> cases = {
      {"", false, false},
      {"PRIMARY KEY", true, false},
      {"text primary key", true, false},
      {"PRIMARYKEY", false, false},
      {"PRIMARY KEY AUTOINCREMENT", true, false},
      {"primary key /* AutoIncreament */", true, true},
      {"autoincreament", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(ClassParser::IsPrimaryKey(c.condition), c.primary);
    EXPECT_EQ(ClassParser::IsAutoIncreament(c.condition), c.autoIncrement);
  }
  EXPECT_TRUE(ClassParser::IsAutoIncreament<Counter>());
  EXPECT_FALSE(ClassParser::IsAutoIncreament<Sequenced>());
  EXPECT_FALSE(ClassParser::IsAutoIncreament(sys::TypeOf<Loose>()));
}

}  // namespace
