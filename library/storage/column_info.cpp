/*
 * Maps one reflected member to a column and back. ColumnInfoFactory derives a ColumnKind from the
 * declared type and builds the field or property class for it. For writing, GetColType, GetStr and
 * GetSqlValue switch on that kind; for reading, SetValue leads to ReadConverted, which fetches the
 * cell by column name, converts it and sets the member. Failed conversions throw, and the field
 * forms log what the property forms pass on. The only shared state is a mutex-guarded cache of
 * field columns.
 */
#include "library/storage/column_info.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/dev.h"
#include "library/storage/class_parser.h"

namespace Zb::Datas::Sqlites::Orm {

// KindOf looks this interface up by the last part of the name, so the two strings must stay in
// step.
void Describe(sys::TypeBuilder<IColumnParser>& b) {
  b.Name("Zb.Datas.Sqlites.Orm.IColumnParser").Kind(sys::TypeKind::Interface);
}

engine::Value ZbSqlValueHolder::GetValue(const std::string& columnName) const {
  // Searching from the back makes the last duplicate win: with columns id, name, id a request for
  // id reads index 2. The test before the decrement ends the loop at 0 without wrapping the
  // unsigned index, and an empty list goes straight to the throw.
  for (std::size_t i = col.size(); i-- > 0;)
    if (col[i] == columnName) return row->at(i);
  throw std::out_of_range("The result has no column '" + columnName + "'.");
}

namespace {

using sys::DateTime;
using sys::FormatException;
using sys::OverflowException;
using sys::TimeSpan;

// Makes an SQL text literal by doubling each single quote, so O'Brien becomes 'O''Brien'. Without
// the doubling the literal would end at the inner quote.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The result is a view into the caller's text and must not outlive it. The casts to unsigned char
// are needed because isspace is undefined for negative char values.
std::string_view TrimWhite(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Equal length is settled first, so the loop can index b by the size of a.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Supplies the type name for error messages; the default stands for Long.
const char* WidthName(ColumnKind k) {
  switch (k) {
    case ColumnKind::Short: return "Int16";
    case ColumnKind::Int: return "Int32";
    default: return "Int64";
  }
}

// A stored value as a whole number of the member's width (texts parsed, reals rounded to even).
std::int64_t ToInteger(const engine::Value& v, ColumnKind k) {
  // Starts with the full 64-bit range and narrows it for the smaller kinds, so that the casts in
  // ConvertedBox cannot lose digits.
  std::int64_t lo = INT64_MIN, hi = INT64_MAX;
  if (k == ColumnKind::Short) lo = INT16_MIN, hi = INT16_MAX;
  if (k == ColumnKind::Int) lo = INT32_MIN, hi = INT32_MAX;
  const std::string range = std::string("Value was either too large or too small for an ") + WidthName(k) + ".";
  std::int64_t n = 0;
  if (auto i = v.Get<std::int64_t>()) {
    n = *i;
  } else if (auto d = v.Get<double>()) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(*d);
    // The upper bound is exclusive because 2^63 is exact as a double while INT64_MAX is not.
    // Writing the test as a negation also rejects NaN, which fails both comparisons, before the
    // cast could become undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) throw OverflowException(range);
    n = static_cast<std::int64_t>(r);
  } else if (v.Is<std::string>()) {
    std::string_view s = TrimWhite(v.AsString());
    // from_chars accepts a minus sign but no plus sign, so a leading plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Overflow is tested before the format, since it also sets ec. A text of twenty nines throws
    // OverflowException, while 12x stops at the x, leaves end short of the text and throws
    // FormatException.
    if (ec == std::errc::result_out_of_range) throw OverflowException(range);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
      throw FormatException("Input string was not in a correct format: '" + v.AsString() + "'");
  } else {
    throw sys::InvalidCastException(std::string("A stored ") + v.kindName() + " is no " + WidthName(k) + ".");
  }
  // Catches values that fit 64 bits but not the member: 70000 passes the steps above and fails
  // here for a Short.
  if (n < lo || n > hi) throw OverflowException(range);
  return n;
}

double ToDouble(const engine::Value& v) {
  if (auto i = v.Get<std::int64_t>()) return static_cast<double>(*i);
  if (auto d = v.Get<double>()) return *d;
  if (v.Is<std::string>()) {
    std::string_view s = TrimWhite(v.AsString());
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    // from_chars ignores the locale, so the decimal separator is a dot on every machine. 1e999 is
    // reported as out of range, and trailing characters are a format error as in ToInteger.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec == std::errc::result_out_of_range) throw OverflowException("Value was either too large or too small for a Double.");
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
      throw FormatException("Input string was not in a correct format: '" + v.AsString() + "'");
    return d;
  }
  throw sys::InvalidCastException(std::string("A stored ") + v.kindName() + " is no number.");
}

// Numbers count as true unless they are zero. Text must be the word True or False, in any case and
// with white space around it allowed; the text 1 throws although the number 1 is true.
bool ToBool(const engine::Value& v) {
  if (auto i = v.Get<std::int64_t>()) return *i != 0;
  if (auto d = v.Get<double>()) return *d != 0;
  if (v.Is<std::string>()) {
    const std::string_view s = TrimWhite(v.AsString());
    if (EqualsIgnoreCase(s, "True")) return true;
    if (EqualsIgnoreCase(s, "False")) return false;
    throw FormatException("String '" + v.AsString() + "' was not recognized as a valid Boolean.");
  }
  throw sys::InvalidCastException(std::string("A stored ") + v.kindName() + " is no Boolean.");
}

// Hands on the reference from AsString, so v must stay alive while the result is used.
const std::string& RequireText(const engine::Value& v, const char* what) {
  if (!v.Is<std::string>()) throw sys::InvalidCastException(std::string("A stored ") + v.kindName() + " is no " + what + ".");
  return v.AsString();
}

// The parser object inside a box of the declared type, or null.
IColumnParser* ParserOf(const sys::Type& declared, std::any& box) {
  // The pointer is obtained through the box, so the box must outlive its use. Going through CastTo
  // lets reflection adjust the address from the declared type to the interface.
  void* object = declared.Unbox(box);
  return static_cast<IColumnParser*>(declared.CastTo(object, sys::TypeOf<IColumnParser>()));
}

// Takes its own copy of the box because ParserOf needs one it may modify. An empty box gives empty
// text, and a type without the interface falls back to its ordinary text.
std::string TextOfParser(const sys::Type& declared, std::any box) {
  if (!box.has_value()) return {};
  IColumnParser* p = ParserOf(declared, box);
  return p ? p->ToString() : declared.ToText(box);
}

// A member's value as the text it is stored as (kinds stored as text only).
std::string StoredText(ColumnKind k, const sys::Type& declared, const std::any& box) {
  switch (k) {
    case ColumnKind::Enum: {
      // Enumerations are stored by member name, not by number. An empty box or a value without a
      // name gives empty text.
      const auto value = declared.EnumValue(box);
      const auto name = value ? declared.EnumName(*value) : std::nullopt;
      return name ? *name : std::string();
    }
    case ColumnKind::DateTime: return box.has_value() ? std::any_cast<DateTime>(box).ToString() : std::string();
    case ColumnKind::TimeSpan: return box.has_value() ? std::any_cast<TimeSpan>(box).ToString() : std::string();
    case ColumnKind::Parser: return TextOfParser(declared, box);
    default: return declared.ToText(box);  // text, and kinds outside the table
  }
}

// Kinds for which ReadConverted replaces a NULL cell with zero. Bool is not among them.
bool IsPlainNumber(ColumnKind k) {
  return k == ColumnKind::Short || k == ColumnKind::Int || k == ColumnKind::Long || k == ColumnKind::Double ||
         k == ColumnKind::Float;
}

// Each zero has the member's exact type, because std::any does not convert: an int in place of
// std::int16_t would make the any_cast in GetSqlValue throw. The default is float, as callers pass
// only kinds accepted by IsPlainNumber.
std::any DefaultNumber(ColumnKind k) {
  switch (k) {
    case ColumnKind::Short: return std::int16_t{0};
    case ColumnKind::Int: return std::int32_t{0};
    case ColumnKind::Long: return std::int64_t{0};
    case ColumnKind::Double: return 0.0;
    default: return 0.0f;
  }
}

std::any ConvertedBox(ColumnKind k, const engine::Value& v, const sys::Type& declared) {
  if (v.IsNone() && k != ColumnKind::Str) return {};  // null: the member must be able to hold none
  switch (k) {
    case ColumnKind::Str:
      if (v.IsNone()) return std::string();
      if (v.Is<std::string>()) return v.AsString();
      // The second test keeps integer cells away from the double formatting, so they use ToString
      // below.
      if (auto d = v.Get<double>(); d && !v.Is<std::int64_t>()) return sys::FormatDouble(*d);
      return v.ToString();
    case ColumnKind::Short: return static_cast<std::int16_t>(ToInteger(v, k));
    case ColumnKind::Int: return static_cast<std::int32_t>(ToInteger(v, k));
    case ColumnKind::Long: return ToInteger(v, k);
    case ColumnKind::Double: return ToDouble(v);
    case ColumnKind::Float: {
      // Infinity and NaN pass the finite test and are cast as they are, while 1e39, beyond float's
      // largest value of about 3.4e38, throws.
      const double d = ToDouble(v);
      // Outside float's range the cast would be undefined.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        throw OverflowException("Value was either too large or too small for a Single.");
      return static_cast<float>(d);
    }
    case ColumnKind::Bool: return ToBool(v);
    case ColumnKind::Enum: {
      // Reverses StoredText: the name must match exactly, including case, and a cell holding a
      // number is refused.
      const std::string& name = RequireText(v, "enumeration member name");
      for (const auto& [member, value] : declared.EnumMembers())
        if (member == name) return declared.EnumBox(value);
      throw std::invalid_argument("Requested value '" + name + "' was not found in " + declared.FullName() + ".");
    }
    case ColumnKind::DateTime: return DateTime::Parse(RequireText(v, "DateTime"));
    case ColumnKind::TimeSpan: return TimeSpan::Parse(RequireText(v, "TimeSpan"));
    // ReadConverted handles Parser itself, because that kind needs the member's existing object,
    // so the throw below marks a wrong call.
    case ColumnKind::Parser: break;
  }
  throw std::logic_error("no conversion for this column kind");
}

}  // namespace

std::string ColumnInfo::GetColType() const {
  switch (kind_) {
    case ColumnKind::Short:
    case ColumnKind::Int:
    case ColumnKind::Long:
    case ColumnKind::Double:  // an INTEGER column, as the mapper always declared it
      return "INTEGER";
    case ColumnKind::Float: return "FLOAT";
    default: return "TEXT";
  }
}

// Gives numbers bare, or NULL for an empty box; the remaining kinds except Bool go through Quoted.
// A new kind needs matching cases here and in GetSqlValue, or the literal and the bound value will
// differ.
std::string ColumnInfo::GetStr(const sys::ObjectRef& obj) const {
  const std::any box = member_.GetValue(obj);
  const sys::Type& declared = member_.MemberType();
  switch (kind_) {
    case ColumnKind::Short:
    case ColumnKind::Int:
    case ColumnKind::Long:
    case ColumnKind::Double:
    case ColumnKind::Float: return box.has_value() ? declared.ToText(box) : std::string("NULL");
    case ColumnKind::Bool: return box.has_value() ? "\"" + declared.ToText(box) + "\"" : std::string("\"false\"");
    default: return Quoted(StoredText(kind_, declared, box));
  }
}

// Widens numbers to the 64-bit integer or double that the engine value holds. Each any_cast names
// the member's exact type and throws bad_any_cast for another one, so the kind must agree with the
// declared type.
engine::Value ColumnInfo::GetSqlValue(const sys::ObjectRef& obj) const {
  const std::any box = member_.GetValue(obj);
  const sys::Type& declared = member_.MemberType();
  switch (kind_) {
    case ColumnKind::Short:
      if (!box.has_value()) return {};
      return engine::Value(static_cast<std::int64_t>(std::any_cast<std::int16_t>(box)));
    case ColumnKind::Int:
      if (!box.has_value()) return {};
      return engine::Value(static_cast<std::int64_t>(std::any_cast<std::int32_t>(box)));
    case ColumnKind::Long:
      if (!box.has_value()) return {};
      return engine::Value(std::any_cast<std::int64_t>(box));
    case ColumnKind::Double:
      if (!box.has_value()) return {};
      return engine::Value(std::any_cast<double>(box));
    case ColumnKind::Float:
      if (!box.has_value()) return {};
      // Widening is exact: 0.1f is bound as about 0.100000001490116, and the cast in ConvertedBox
      // gives the same float back.
      return engine::Value(static_cast<double>(std::any_cast<float>(box)));
    // Bound as a word, not as 0 or 1; ToBool reads it back in any letter case. An empty box
    // becomes false and not null.
    case ColumnKind::Bool: return engine::Value(box.has_value() ? declared.ToText(box) : std::string("false"));
    default: return engine::Value(StoredText(kind_, declared, box));
  }
}

void ColumnInfo::ReadConverted(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const {
  const std::string name = ClassParser::GetColumnName(member_);
  // An empty name means that the member has no column, so it is left untouched and the row is not
  // asked.
  if (name.empty()) return;
  const engine::Value v = valueHolder.GetValue(name);
  const sys::Type& declared = member_.MemberType();
  // Must come before ConvertedBox, which would turn None into an empty box for these kinds.
  if (v.IsNone() && IsPlainNumber(kind_)) {
    // A plain number cannot hold none; one bad cell must not make the whole table unreadable.
    Dev::Log::E(member_.DeclaringType().FullName() + "." + member_.Name() + ": column " + name +
                " is NULL; read as 0.");
    member_.SetValue(obj, DefaultNumber(kind_));
    return;
  }
  if (kind_ != ColumnKind::Parser) {
    member_.SetValue(obj, ConvertedBox(kind_, v, declared));
    return;
  }
  // None is let through here and reaches FromString as empty text.
  if (!v.IsNone() && !v.Is<std::string>())
    throw sys::InvalidCastException(std::string("A stored ") + v.kindName() + " is no text for " + declared.FullName() + ".");
  // An object already in the member is reused, so whatever FromString does not overwrite stays in
  // it; a new one is made only when the member holds none.
  std::any current = member_.GetValue(obj);
  if (!current.has_value()) current = declared.CreateInstance();
  IColumnParser* parser = ParserOf(declared, current);
  if (!parser) throw sys::InvalidCastException("Type '" + declared.FullName() + "' does not implement IColumnParser.");
  parser->FromString(v.IsNone() ? std::string() : v.AsString());
  member_.SetValue(obj, current);  // also writes back a copied value
}

// Boxes the cell by its stored type and ignores the member's type, so an integer cell arrives as
// std::int64_t even for a 32-bit member. None leaves the box empty. Only the SetValue of the two
// base forms leads here; the classes per kind override it with the converted read.
void ColumnInfo::ReadUnconverted(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const {
  const std::string name = ClassParser::GetColumnName(member_);
  if (name.empty()) return;
  const engine::Value v = valueHolder.GetValue(name);
  std::any box;
  if (auto i = v.Get<std::int64_t>()) box = *i;
  else if (auto d = v.Get<double>()) box = *d;
  else if (v.Is<std::string>()) box = v.AsString();
  member_.SetValue(obj, box);
}

// A conversion throws before member_.SetValue runs, so the text abc for an Int leaves the field as
// it was and the caller can go on to the next column.
void FieldColumnInfo::ReadLogged(const sys::ObjectRef& obj, const ValueHolder& valueHolder, bool converted) const {
  try {
    if (converted) ReadConverted(obj, valueHolder);
    else ReadUnconverted(obj, valueHolder);
  } catch (const std::exception& e) {
    Dev::Log::E(e);
  }
}

void FieldColumnInfo::SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const {
  ReadLogged(obj, valueHolder, false);
}

void PropertyColumnInfo::SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const {
  ReadUnconverted(obj, valueHolder);
}

void FloatPropColumnInfo::SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const {
  // Logged before the read, so the line appears even when the conversion throws.
  Dev::Log::D("FieldInfo:" + propertyInfo.Name());
  ReadConverted(obj, valueHolder);
}

// ---- factory ------------------------------------------------------------------------------------

ColumnKind ColumnInfoFactory::KindOf(const sys::Type& t) {
  // Types are compared by address, which relies on TypeOf returning one object per type.
  if (&t == &sys::TypeOf<std::string>()) return ColumnKind::Str;
  if (&t == &sys::TypeOf<std::int16_t>()) return ColumnKind::Short;
  if (&t == &sys::TypeOf<std::int32_t>()) return ColumnKind::Int;
  if (&t == &sys::TypeOf<std::int64_t>()) return ColumnKind::Long;
  if (&t == &sys::TypeOf<double>()) return ColumnKind::Double;
  if (&t == &sys::TypeOf<bool>()) return ColumnKind::Bool;
  // An enumeration has its own type object, so it is recognised by its base type.
  if (t.BaseType() == &sys::TypeOf<sys::Enum>()) return ColumnKind::Enum;
  if (&t == &sys::TypeOf<float>()) return ColumnKind::Float;
  if (&t == &sys::TypeOf<sys::DateTime>()) return ColumnKind::DateTime;
  if (&t == &sys::TypeOf<sys::TimeSpan>()) return ColumnKind::TimeSpan;
  // The lookup goes by short name and the comparison then checks identity, so a different
  // interface with the same name does not count.
  if (t.GetInterface("IColumnParser") == &sys::TypeOf<IColumnParser>()) return ColumnKind::Parser;
  return ColumnKind::Str;
}

namespace {

// Turns the kind known at run time into a class chosen at compile time. The object made keeps a
// reference to member, which must therefore outlive it. The switch covers every enumerator, so
// only a value outside the enumeration reaches the null return.
template <template <ColumnKind> class Form, class M>
std::shared_ptr<const ColumnInfo> Make(const M& member) {
  switch (ColumnInfoFactory::KindOf(member.MemberType())) {
    case ColumnKind::Str: return std::make_shared<Form<ColumnKind::Str>>(member);
    case ColumnKind::Short: return std::make_shared<Form<ColumnKind::Short>>(member);
    case ColumnKind::Int: return std::make_shared<Form<ColumnKind::Int>>(member);
    case ColumnKind::Long: return std::make_shared<Form<ColumnKind::Long>>(member);
    case ColumnKind::Double: return std::make_shared<Form<ColumnKind::Double>>(member);
    case ColumnKind::Bool: return std::make_shared<Form<ColumnKind::Bool>>(member);
    case ColumnKind::Enum: return std::make_shared<Form<ColumnKind::Enum>>(member);
    case ColumnKind::Float: return std::make_shared<Form<ColumnKind::Float>>(member);
    case ColumnKind::DateTime: return std::make_shared<Form<ColumnKind::DateTime>>(member);
    case ColumnKind::TimeSpan: return std::make_shared<Form<ColumnKind::TimeSpan>>(member);
    case ColumnKind::Parser: return std::make_shared<Form<ColumnKind::Parser>>(member);
  }
  return nullptr;
}

// The named classes of each form, by kind.
template <ColumnKind K> struct FieldClass;
// Both primary templates are declared without a body, so a kind that Make uses but the table below
// lacks fails to compile.
template <ColumnKind K> struct PropClass;
// One row fills both maps: the Short row makes FieldClass give ShortColumnInfo and PropClass give
// ShortPropColumnInfo. A new kind needs a row here, a case in Make and a test in KindOf.
#define ZB_COLUMN_CLASSES(kind, field, prop)                 \
  template <> struct FieldClass<ColumnKind::kind> { using type = field; }; \
  template <> struct PropClass<ColumnKind::kind> { using type = prop; };
ZB_COLUMN_CLASSES(Str, StrColumnInfo, StrPropColumnInfo)
ZB_COLUMN_CLASSES(Short, ShortColumnInfo, ShortPropColumnInfo)
ZB_COLUMN_CLASSES(Int, IntColumnInfo, IntPropColumnInfo)
ZB_COLUMN_CLASSES(Long, LongColumnInfo, LongPropColumnInfo)
ZB_COLUMN_CLASSES(Double, DoubleColumnInfo, DoublePropColumnInfo)
ZB_COLUMN_CLASSES(Bool, BoolColumnInfo, BoolPropColumnInfo)
ZB_COLUMN_CLASSES(Enum, EnumColumnInfo, EnumPropColumnInfo)
ZB_COLUMN_CLASSES(Float, FloatColumnInfo, FloatPropColumnInfo)
ZB_COLUMN_CLASSES(DateTime, DateTimeColumnInfo, DateTimePropColumnInfo)
ZB_COLUMN_CLASSES(TimeSpan, TimeSpanColumnInfo, TimeSpanPropColumnInfo)
ZB_COLUMN_CLASSES(Parser, ColumnParserInfo, ColumnPropParserInfo)
#undef ZB_COLUMN_CLASSES

template <ColumnKind K>
using FieldForm = typename FieldClass<K>::type;
// Make expects a template over ColumnKind, and these aliases unwrap the maps into that shape:
// PropForm<ColumnKind::Int> is IntPropColumnInfo.
template <ColumnKind K>
using PropForm = typename PropClass<K>::type;

// The mutex guards fieldCache. Keys are addresses and entries are not removed, so a FieldInfo must
// stay in place for as long as the cache is used.
struct Cache {
  std::mutex mutex;
  std::map<const sys::FieldInfo*, std::shared_ptr<const ColumnInfo>> fieldCache;
};
Cache& C() {
  // A local static is built on first use, and the language makes that thread-safe, so callers do
  // not depend on the start-up order of globals.
  static Cache c;
  return c;
}

}  // namespace

std::shared_ptr<const ColumnInfo> ColumnInfoFactory::newColumnInfo(const sys::FieldInfo& fieldInfo) {
  Cache& c = C();
  // The lock covers both the lookup and the creation, so two threads asking for one field get the
  // same object. If Make throws, the slot stays empty and the next call tries again.
  std::lock_guard lock(c.mutex);
  auto& slot = c.fieldCache[&fieldInfo];
  if (!slot) slot = Make<FieldForm>(fieldInfo);
  return slot;
}

// Takes no lock because it touches no shared state.
std::shared_ptr<const ColumnInfo> ColumnInfoFactory::newColumnInfo(const sys::PropertyInfo& propertyInfo) {
  return Make<PropForm>(propertyInfo);
}

std::shared_ptr<const ColumnInfo> ColumnInfoFactory::newColumnInfo(const sys::MemberInfo& memberInfo) {
  // Whatever is not a field is cast to PropertyInfo unchecked, so callers may pass only fields and
  // properties. Fields that come this way still use the cache.
  if (memberInfo.IsField()) return newColumnInfo(static_cast<const sys::FieldInfo&>(memberInfo));
  return newColumnInfo(static_cast<const sys::PropertyInfo&>(memberInfo));
}

}  // namespace Zb::Datas::Sqlites::Orm
