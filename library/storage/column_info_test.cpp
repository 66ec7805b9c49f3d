/*
 * Checks how column infos carry values between C++ members and SQLite rows, in both directions.
 * Row and Props offer the same member types as fields and as properties, F and P fetch their
 * reflection entries, and the factory turns an entry into a column info. Writing is checked
 * through GetStr and GetSqlValue, reading through SetValue on hand-made rows. The two member forms
 * differ on failure: a field logs and keeps its value, a property throws.
 */
#include "library/storage/column_info.h"

#include <gtest/gtest.h>

#include <thread>

#include "library/storage/class_parser.h"
#include "tests/support/engine_fixture.h"

namespace column_test {

using Zb::Datas::Sqlites::Orm::IColumnParser;
using Zb::Datas::Sqlites::Orm::Attributes::Column;

// Stray is left out of Describe below, so it is a value without a registered name; the write table
// expects empty text for it.
enum class Kind { Once = 0, Loop = 1, Stray = 9 };
void Describe(sys::TypeBuilder<Kind>& b) { b.Name("Test.Kind").EnumMember("Once", Kind::Once).EnumMember("Loop", Kind::Loop); }

// A patch record stored as "path;x;y".
struct Patch : IColumnParser {
  std::string path;
  int x = 0;
  int y = 0;
  // Cuts at the first and the last semicolon: in "p;1;2" they stand at 1 and 3, so path is "p", x
  // is 1 and y is 2. The text needs both semicolons, and std::stoi throws when it finds no number.
  void FromString(const std::string& s) override {
    const auto a = s.find(';'), b = s.rfind(';');
    path = s.substr(0, a);
    x = std::stoi(s.substr(a + 1, b - a - 1));
    y = std::stoi(s.substr(b + 1));
  }
  std::string ToString() const override { return path + ";" + std::to_string(x) + ";" + std::to_string(y); }
};
void Describe(sys::TypeBuilder<Patch>& b) { b.Name("Test.Patch").Interface<IColumnParser>(); }

// Neither a parser nor given a Describe here, so it stands for types without a conversion of their
// own: kind Str, written as its type name, refused on reading.
struct Vec {
  float x = 0;
};

struct Row {
  // Starts non-empty so that reading a null can be seen to empty it.
  std::string s = "s";
  std::optional<std::string> ns;
  std::int16_t i16 = 0;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  double d = 0;
  bool b = false;
  std::optional<bool> nb;
  Kind k = Kind::Once;
  float f = 0;
  sys::DateTime when;
  sys::TimeSpan span;
  std::shared_ptr<Patch> patch;
  Vec vec;
  std::string renamed;
  std::string unnamed;
};
void Describe(sys::TypeBuilder<Row>& b) {
  // renamed has an attribute with a name and unnamed one without; GetColumnName has to tell both
  // from a field with no attribute.
  b.Name("Test.Row")
      .Field("s", &Row::s)
      .Field("ns", &Row::ns)
      .Field("i16", &Row::i16)
      .Field("i32", &Row::i32)
      .Field("i64", &Row::i64)
      .Field("d", &Row::d)
      .Field("b", &Row::b)
      .Field("nb", &Row::nb)
      .Field("k", &Row::k)
      .Field("f", &Row::f)
      .Field("when", &Row::when)
      .Field("span", &Row::span)
      .Field("patch", &Row::patch)
      .Field("vec", &Row::vec)
      .Field("renamed", &Row::renamed, Column({.Name = "other"}))
      .Field("unnamed", &Row::unnamed, Column({.Condition = "NOT NULL"}));
}

// The same kinds as properties.
struct Props {
  Row r;
};
void Describe(sys::TypeBuilder<Props>& b) {
  b.Name("Test.Props")
      .Property("s", [](const Props& p) { return p.r.s; }, [](Props& p, std::string v) { p.r.s = v; })
      .Property("i16", [](const Props& p) { return p.r.i16; }, [](Props& p, std::int16_t v) { p.r.i16 = v; })
      .Property("i32", [](const Props& p) { return p.r.i32; }, [](Props& p, std::int32_t v) { p.r.i32 = v; })
      .Property("i64", [](const Props& p) { return p.r.i64; }, [](Props& p, std::int64_t v) { p.r.i64 = v; })
      .Property("d", [](const Props& p) { return p.r.d; }, [](Props& p, double v) { p.r.d = v; })
      .Property("b", [](const Props& p) { return p.r.b; }, [](Props& p, bool v) { p.r.b = v; })
      .Property("k", [](const Props& p) { return p.r.k; }, [](Props& p, Kind v) { p.r.k = v; })
      .Property("f", [](const Props& p) { return p.r.f; }, [](Props& p, float v) { p.r.f = v; })
      .Property("when", [](const Props& p) { return p.r.when; }, [](Props& p, sys::DateTime v) { p.r.when = v; })
      .Property("span", [](const Props& p) { return p.r.span; }, [](Props& p, sys::TimeSpan v) { p.r.span = v; })
      .Property("patch", [](const Props& p) { return p.r.patch; }, [](Props& p, std::shared_ptr<Patch> v) { p.r.patch = v; })
      .Property("vec", [](const Props& p) { return p.r.vec; }, [](Props& p, Vec v) { p.r.vec = v; });
}

}  // namespace column_test

namespace {

using namespace column_test;
using namespace Zb::Datas::Sqlites::Orm;
using engine::Value;
using Zb::Datas::Sqlites::ZbSqlite::ZbRow;

// The name must be registered in Describe for Row, because the result of GetField is dereferenced
// at once. The same holds for P and Props.
const sys::FieldInfo& F(const char* name) { return *sys::TypeOf<Row>().GetField(name, sys::AllInstance); }
const sys::PropertyInfo& P(const char* name) { return *sys::TypeOf<Props>().GetProperty(name); }

ZbRow MakeRow(std::vector<Value> values) { return std::make_shared<std::vector<Value>>(std::move(values)); }

class ColumnInfoTest : public naval::testing::EngineFixture {
 protected:
  // Sets the member from a one-column row named like its column.
  void Read(const sys::MemberInfo& m, const sys::ObjectRef& obj, Value v) {
    // For renamed this gives "other", so SetValue has to look the value up under the attribute's
    // name, not the field's.
    const std::vector<std::string> cols{ClassParser::GetColumnName(m)};
    ColumnInfoFactory::newColumnInfo(m)->SetValue(obj, ZbSqlValueHolder(cols, MakeRow({std::move(v)})));
  }
};

TEST_F(ColumnInfoTest, EachDeclaredTypeGetsItsKindClassAndColumnType) {
  struct Case {
    const char* field;
    const char* prop;
    ColumnKind kind;
    const char* colType;
  };
  // A double is declared INTEGER but a float FLOAT. Under SQLite's INTEGER affinity 1.5 stays a
  // real while 2.0 is stored as the integer 2, so a double column can hand back an integer, a case
  // the read table below covers.
  const std::vector<Case> cases = {
      {"s", "s", ColumnKind::Str, "TEXT"},          {"i16", "i16", ColumnKind::Short, "INTEGER"},
      {"i32", "i32", ColumnKind::Int, "INTEGER"},   {"i64", "i64", ColumnKind::Long, "INTEGER"},
      {"d", "d", ColumnKind::Double, "INTEGER"},    {"b", "b", ColumnKind::Bool, "TEXT"},
      {"k", "k", ColumnKind::Enum, "TEXT"},         {"f", "f", ColumnKind::Float, "FLOAT"},
      {"when", "when", ColumnKind::DateTime, "TEXT"}, {"span", "span", ColumnKind::TimeSpan, "TEXT"},
      {"patch", "patch", ColumnKind::Parser, "TEXT"}, {"vec", "vec", ColumnKind::Str, "TEXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto field = ColumnInfoFactory::newColumnInfo(F(c.field));
    auto prop = ColumnInfoFactory::newColumnInfo(P(c.prop));
    EXPECT_EQ(field->Kind(), c.kind);
    EXPECT_EQ(prop->Kind(), c.kind);
    EXPECT_EQ(field->GetColType(), c.colType);
    // The kind does not tell how the member is reached, so the casts check that as well; a wrong
    // class gives a null pointer.
    EXPECT_NE(dynamic_cast<const FieldColumnInfo*>(field.get()), nullptr);
    EXPECT_NE(dynamic_cast<const PropertyColumnInfo*>(prop.get()), nullptr);
  }
  EXPECT_NE(dynamic_cast<const DoubleColumnInfo*>(ColumnInfoFactory::newColumnInfo(F("d")).get()), nullptr);
  EXPECT_NE(dynamic_cast<const ColumnPropParserInfo*>(ColumnInfoFactory::newColumnInfo(P("patch")).get()), nullptr);
  EXPECT_NE(dynamic_cast<const FloatPropColumnInfo*>(ColumnInfoFactory::newColumnInfo(P("f")).get()), nullptr);
}

TEST_F(ColumnInfoTest, ValuesAreWrittenAsLiteralsAndAsBoundValues) {
  // One Row serves the whole table: obj refers to r, so GetStr and GetSqlValue see what the set
  // lambda has just changed.
  Row r;
  const auto obj = sys::ObjectRef::Of(r);
  struct Case {
    std::function<void()> set;
    const char* field;
    std::string literal;
    Value bound;
  };
  // Quotes are doubled only in the literal: O'Brien becomes 'O''Brien' there and stays as it is
  // when bound. Two quotes already in the text become four, so input is not taken as escaped. The
  // bound form of 0.1f is the float widened to double, which differs from the double 0.1. An empty
  // optional string, an unnamed enum value and a null parser object give an empty string, not a
  // null.
  const std::vector<Case> cases = {
      {[&] { r.s = "O'Brien"; }, "s", "'O''Brien'", Value("O'Brien")},
      {[&] { r.s = "two''quotes"; }, "s", "'two''''quotes'", Value("two''quotes")},  // kept as written
      {[&] { r.ns.reset(); }, "ns", "''", Value("")},
      {[&] { r.i16 = -5; }, "i16", "-5", Value(std::int64_t{-5})},
      {[&] { r.i64 = INT64_MIN; }, "i64", "-9223372036854775808", Value(INT64_MIN)},
      {[&] { r.d = 2.0; }, "d", "2", Value(2.0)},
      {[&] { r.d = 1.5; }, "d", "1.5", Value(1.5)},
      {[&] { r.d = 1e20; }, "d", "1E+20", Value(1e20)},
      {[&] { r.f = 0.1f; }, "f", "0.1", Value(static_cast<double>(0.1f))},
      {[&] { r.b = true; }, "b", "\"True\"", Value("True")},
      {[&] { r.nb.reset(); }, "nb", "\"false\"", Value("false")},
      {[&] { r.k = Kind::Loop; }, "k", "'Loop'", Value("Loop")},
      {[&] { r.k = Kind::Stray; }, "k", "''", Value("")},
      {[&] { r.when = sys::DateTime(2026, 7, 29, 17, 5, 9); }, "when", "'07/29/2026 17:05:09'", Value("07/29/2026 17:05:09")},
      {[&] { r.span = sys::TimeSpan(1, 0, 0); }, "span", "'01:00:00'", Value("01:00:00")},
      {[&] { r.span = -sys::TimeSpan(1, 2, 0, 3, 500); }, "span", "'-1.02:00:03.5000000'", Value("-1.02:00:03.5000000")},
      {[&] { r.patch = std::make_shared<Patch>(); r.patch->path = "a'b"; r.patch->x = 3; }, "patch", "'a''b;3;0'", Value("a'b;3;0")},
      {[&] { r.patch.reset(); }, "patch", "''", Value("")},
      {[&] {}, "vec", "'column_test.Vec'", Value("column_test.Vec")},  // outside the table: its text form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    c.set();
    auto info = ColumnInfoFactory::newColumnInfo(F(c.field));
    EXPECT_EQ(info->GetStr(obj), c.literal);
    EXPECT_EQ(info->GetSqlValue(obj), c.bound);
  }
}

TEST_F(ColumnInfoTest, RowValuesAreConvertedToTheMembersKind) {
  struct Case {
    const char* field;
    Value stored;
    std::function<bool(const Row&)> check;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 1 << 40 does not fit in 32
  // bits, so a detour through int would show. For nb the check asks whether the optional is empty,
  // not whether it holds false. In "1.02:03:04.5" the leading 1 is days and the last digit half a
  // second.
  const std::vector<Case> cases = {
      {"s", Value(), [](const Row& r) { return r.s.empty(); }},
      {"s", Value(std::int64_t{12}), [](const Row& r) { return r.s == "12"; }},
      {"s", Value(1.5), [](const Row& r) { return r.s == "1.5"; }},
      {"i16", Value(" -42 "), [](const Row& r) { return r.i16 == -42; }},
      {"i32", Value(2.5), [](const Row& r) { return r.i32 == 2; }},  // rounded to even
      {"i32", Value(3.5), [](const Row& r) { return r.i32 == 4; }},
      {"i64", Value(std::int64_t{1} << 40), [](const Row& r) { return r.i64 == std::int64_t{1} << 40; }},
      {"d", Value(std::int64_t{2}), [](const Row& r) { return r.d == 2.0; }},
      {"d", Value("0.25"), [](const Row& r) { return r.d == 0.25; }},
      {"f", Value(0.5), [](const Row& r) { return r.f == 0.5f; }},
      {"b", Value("tRUE"), [](const Row& r) { return r.b; }},
      {"b", Value(std::int64_t{0}), [](const Row& r) { return !r.b; }},
      {"nb", Value(), [](const Row& r) { return !r.nb; }},
      {"k", Value("Loop"), [](const Row& r) { return r.k == Kind::Loop; }},
      {"when", Value("07/29/2026 17:05:09"), [](const Row& r) { return r.when == sys::DateTime(2026, 7, 29, 17, 5, 9); }},
      {"span", Value("1.02:03:04.5"), [](const Row& r) { return r.span == sys::TimeSpan(1, 2, 3, 4, 500); }},
      {"patch", Value("p;1;2"), [](const Row& r) { return r.patch && r.patch->ToString() == "p;1;2"; }},
      {"renamed", Value("via other"), [](const Row& r) { return r.renamed == "via other"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " from " + c.stored.ToString());
    Row r;
    Read(F(c.field), sys::ObjectRef::Of(r), c.stored);
    EXPECT_TRUE(c.check(r));
  }
  // The log is not cleared in the loop, so this covers the whole table: a conversion that succeeds
  // leaves no Info entry.
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Info), 0u);
}

TEST_F(ColumnInfoTest, AFieldThatCannotTakeItsValueIsLoggedAndKeepsIt) {
  struct Case {
    const char* field;
    Value stored;
    const char* logged;
  };
  // 40000 is above the 16-bit maximum of 32767. "25:00:00" has the right form, but an hour may be
  // 23 at most, so the message speaks of range, not of format. The empty text is no enum name
  // either, so the empty text written for an unregistered value cannot be read back.
  const std::vector<Case> cases = {
      {"i16", Value(std::int64_t{40000}), "too large or too small for an Int16"},
      {"i32", Value("12abc"), "not in a correct format"},
      {"b", Value("yes"), "not recognized as a valid Boolean"},
      {"k", Value("loop"), "Requested value 'loop' was not found"},  // exact case only
      {"k", Value(""), "Requested value '' was not found"},
      {"when", Value("29.07.2026"), "not recognized as a valid DateTime"},
      {"span", Value("25:00:00"), "out of range"},
      {"patch", Value(std::int64_t{1}), "is no text"},
      {"vec", Value("column_test.Vec"), "cannot be converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    log_.Clear();
    Row r;
    // Start values unlike the defaults, so that a failed read which resets a member to zero, false
    // or Once is caught too.
    r.i16 = 7;
    r.i32 = 7;
    r.b = true;
    r.k = Kind::Loop;
    Read(F(c.field), sys::ObjectRef::Of(r), c.stored);
    EXPECT_EQ(log_.Count(c.logged), 1u);
    // These members are checked whichever one the case read into, so a write to the wrong member
    // shows up as well.
    EXPECT_EQ(r.i16, 7);
    EXPECT_EQ(r.i32, 7);
    EXPECT_TRUE(r.b);
    EXPECT_EQ(r.k, Kind::Loop);
    EXPECT_EQ(r.when, sys::DateTime::MinValue());
    EXPECT_FALSE(r.patch);
  }
}

TEST_F(ColumnInfoTest, AMissingColumnIsLoggedForAFieldAndRaisedForAProperty) {
  Row r;
  r.i32 = 3;
  const std::vector<std::string> cols{"x", "i32", "i32"};
  // The two i32 columns hold 5 and 6 while r.i32 starts at 3, so the result tells which column was
  // used, or that none was.
  auto row = MakeRow({Value(1), Value(std::int64_t{5}), Value(std::int64_t{6})});
  ColumnInfoFactory::newColumnInfo(F("i32"))->SetValue(sys::ObjectRef::Of(r), ZbSqlValueHolder(cols, row));
  EXPECT_EQ(r.i32, 6);  // the later of two columns of one name

  ColumnInfoFactory::newColumnInfo(F("i16"))->SetValue(sys::ObjectRef::Of(r), ZbSqlValueHolder(cols, row));
  EXPECT_EQ(log_.Count("no column 'i16'"), 1u);

  Props p;
  // A property lets the error out instead of logging it: std::out_of_range for a missing column,
  // InvalidCastException for a type with no conversion from text.
  EXPECT_THROW(ColumnInfoFactory::newColumnInfo(P("i16"))->SetValue(sys::ObjectRef::Of(p), ZbSqlValueHolder(cols, row)),
               std::out_of_range);
  EXPECT_THROW(ColumnInfoFactory::newColumnInfo(P("vec"))->SetValue(sys::ObjectRef::Of(p),
                                                                    ZbSqlValueHolder({"vec"}, MakeRow({Value("Vec")}))),
               sys::InvalidCastException);
}

TEST_F(ColumnInfoTest, PropertiesReadLikeFieldsAndTheFloatFormLogsFirst) {
  Props p;
  const auto obj = sys::ObjectRef::Of(p);
  Read(P("k"), obj, Value("Loop"));
  Read(P("span"), obj, Value("00:00:30"));
  Read(P("patch"), obj, Value("q;4;5"));  // null before: a new object is made and filled
  Read(P("f"), obj, Value(0.25));
  EXPECT_EQ(p.r.k, Kind::Loop);
  EXPECT_EQ(p.r.span, sys::TimeSpan(0, 0, 30));
  ASSERT_TRUE(p.r.patch);
  EXPECT_EQ(p.r.patch->y, 5);
  EXPECT_EQ(p.r.f, 0.25f);
  // Reading f through a property leaves one entry with its name. The second count shows that the
  // enum, span and parser reads above left none of this kind.
  EXPECT_EQ(log_.Count("FieldInfo:f"), 1u);
  EXPECT_EQ(log_.Count("FieldInfo:"), 1u);
  EXPECT_THROW(Read(P("i32"), obj, Value("x")), sys::FormatException);
}

// The base forms copy the stored value as it is.
struct RawField : FieldColumnInfo {
  // Str is passed whatever the member's type is; it does not steer the copy, as the read of i64
  // shows.
  explicit RawField(const sys::FieldInfo& f) : FieldColumnInfo(f, ColumnKind::Str) {}
};
struct RawProp : PropertyColumnInfo {
  explicit RawProp(const sys::PropertyInfo& p) : PropertyColumnInfo(p, ColumnKind::Str) {}
};

TEST_F(ColumnInfoTest, TheBaseFormsCopyUnconverted) {
  Row r;
  const std::vector<std::string> cols{"s", "i64", "i32"};
  // Both numbers are 64-bit. 9 would fit into i32 by value, but the plain copy goes by type, so
  // i64 takes it and i32 refuses.
  const auto row = MakeRow({Value("text"), Value(std::int64_t{9}), Value(std::int64_t{9})});
  RawField(F("s")).SetValue(sys::ObjectRef::Of(r), ZbSqlValueHolder(cols, row));
  RawField(F("i64")).SetValue(sys::ObjectRef::Of(r), ZbSqlValueHolder(cols, row));
  RawField(F("i32")).SetValue(sys::ObjectRef::Of(r), ZbSqlValueHolder(cols, row));  // 64-bit into 32: logged
  EXPECT_EQ(r.s, "text");
  EXPECT_EQ(r.i64, 9);
  EXPECT_EQ(r.i32, 0);
  EXPECT_EQ(log_.Count("cannot be converted"), 1u);
  Props p;
  EXPECT_THROW(RawProp(P("i32")).SetValue(sys::ObjectRef::Of(p), ZbSqlValueHolder(cols, row)), sys::InvalidCastException);
}

TEST_F(ColumnInfoTest, FieldInfosAreKeptAndPropertyInfosAreNewEachTime) {
  // These checks compare pointers, not contents. Both temporaries of a comparison are alive at
  // once, so two new property infos cannot share an address by chance.
  EXPECT_EQ(ColumnInfoFactory::newColumnInfo(F("s")), ColumnInfoFactory::newColumnInfo(F("s")));
  EXPECT_NE(ColumnInfoFactory::newColumnInfo(P("s")), ColumnInfoFactory::newColumnInfo(P("s")));
  EXPECT_EQ(ClassParser::GetColumnAttribute(F("renamed")), ClassParser::GetColumnAttribute(F("renamed")));
  EXPECT_EQ(ClassParser::GetColumnAttribute(F("s")), nullptr);
  EXPECT_EQ(ClassParser::GetColumnName(F("renamed")), "other");
  EXPECT_EQ(ClassParser::GetColumnName(F("unnamed")), "unnamed");  // an attribute without name

  // Sized before the threads start and not resized while they run, so each thread can write its
  // own slot without a lock. The slots are read only after the joins.
  std::vector<std::shared_ptr<const ColumnInfo>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = ColumnInfoFactory::newColumnInfo(F("when")); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
}

}  // namespace
