/*
 * Sample classes for the object mapper, each with a Describe function that registers its members
 * and column options. Between them they vary how the table gets its name and how the key is
 * declared: by option, by condition text, with or without the automatic-key marker, or not at all.
 * Field initialisers give known starting values.
 */
#pragma once
// Classes the mapper tests store.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "library/storage/column_info.h"
#include "library/storage/orm_attributes.h"
#include "library/storage/reflection.h"

namespace orm_test {

using Zb::Datas::Sqlites::Orm::Attributes::Column;
using Zb::Datas::Sqlites::Orm::Attributes::Table;

// A class stored through its own text conversion; the interface has to be registered too, or the
// reflection layer would not list it.
struct Tag : Zb::Datas::Sqlites::Orm::IColumnParser {
  std::string label;
  void FromString(const std::string& s) override { label = s; }
  std::string ToString() const override { return label; }
};
inline void Describe(sys::TypeBuilder<Tag>& b) { b.Name("OrmTest.Tag").Interface<Zb::Datas::Sqlites::Orm::IColumnParser>(); }

// No table attribute: the table is "Record".
struct Record {
  int id = 0;
  std::string name;
  double score = 0;
  std::function<void()> onChange;
  // Ignored as a column, so this starting value shows whether anything wrote to the member.
  std::string scratch = "fresh";
  std::shared_ptr<Tag> tag;
  int level = 0;
  // Compares ids only, so equal records may still differ in their other members; check those one
  // by one.
  bool operator==(const Record& o) const { return id == o.id; }
};
inline void Describe(sys::TypeBuilder<Record>& b) {
  b.Name("OrmTest.Record")
      .Field("id", &Record::id, Column({.IsPrimaryKey = true}))
      .Field("name", &Record::name)
      .Field("score", &Record::score)
      .Field("onChange", &Record::onChange)
      .Field("scratch", &Record::scratch, Column({.Ignore = true}))
      .Field("tag", &Record::tag)
      .Property("Level", [](const Record& r) { return r.level; }, [](Record& r, int v) { r.level = v; });
}

// A table of its own name, keyed by a condition only.
struct Note {
  std::string key;
  std::string text;
};
// The column is called k while the member is key, and IsPrimaryKey stays false: only the
// mixed-case words in the condition name the key.
inline void Describe(sys::TypeBuilder<Note>& b) {
  b.Name("OrmTest.Note")
      .Attributes(Table("Notes"))
      .Field("key", &Note::key, Column({.Name = "k", .Condition = "TEXT Primary Key"}))
      .Field("text", &Note::text);
}

// Keys the database fills.
struct Counter {
  std::int64_t id = 0;
  std::string what;
};
// The word inside the SQL comment, spelled as it is, is what sets this condition apart from
// Sequenced's; correcting it would change what the class tests.
inline void Describe(sys::TypeBuilder<Counter>& b) {
  b.Name("OrmTest.Counter")
      .Field("id", &Counter::id, Column({.Condition = "PRIMARY KEY AUTOINCREMENT /* autoincreament */"}))
      .Field("what", &Counter::what);
}

// AUTOINCREMENT alone is not the library's marker.
struct Sequenced {
  std::int64_t id = 0;
  std::string what;
};
inline void Describe(sys::TypeBuilder<Sequenced>& b) {
  b.Name("OrmTest.Sequenced")
      .Field("id", &Sequenced::id, Column({.Condition = "PRIMARY KEY AUTOINCREMENT"}))
      .Field("what", &Sequenced::what);
}

// No key at all.
struct Loose {
  std::string a;
};
inline void Describe(sys::TypeBuilder<Loose>& b) { b.Name("OrmTest.Loose").Field("a", &Loose::a); }

}  // namespace orm_test
