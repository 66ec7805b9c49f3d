#pragma once
// One mapped member as a column: its SQL type, its value (as SQL text, and as the value bound to
// the statement) and how a value read from a row goes back into the member.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/value.h"
#include "library/storage/reflection.h"
#include "library/storage/zb_query_result.h"

namespace Zb::Datas::Sqlites::Orm {

// A value stored as one text column: the text is the object's own ToString.
class IColumnParser {
 public:
  virtual ~IColumnParser() = default;
  virtual void FromString(const std::string& str) = 0;
  virtual std::string ToString() const = 0;
};
void Describe(sys::TypeBuilder<IColumnParser>& b);

class ValueHolder {
 public:
  virtual ~ValueHolder() = default;
  virtual engine::Value GetValue(const std::string& columnName) const = 0;
};

// One row of a query result.
class ZbSqlValueHolder : public ValueHolder {
 public:
  ZbSqlValueHolder(const std::vector<std::string>& col, ZbSqlite::ZbRow row) : col(col), row(std::move(row)) {}
  // The value of the last column of that name; std::out_of_range when there is none.
  engine::Value GetValue(const std::string& columnName) const override;

  const std::vector<std::string>& col;
  ZbSqlite::ZbRow row;
};

enum class ColumnKind { Str, Short, Int, Long, Double, Bool, Enum, Float, DateTime, TimeSpan, Parser };

class ColumnInfo {
 public:
  virtual ~ColumnInfo() = default;
  virtual std::string GetColType() const;
  // The SQL literal of the member's value in obj.
  virtual std::string GetStr(const sys::ObjectRef& obj) const;
  virtual void SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const = 0;
  // What GetStr's literal stands for, as the value bound to the column.
  virtual engine::Value GetSqlValue(const sys::ObjectRef& obj) const;

  ColumnKind Kind() const { return kind_; }
  const sys::MemberInfo& Member() const { return member_; }

 protected:
  ColumnInfo(const sys::MemberInfo& member, ColumnKind kind) : member_(member), kind_(kind) {}
  // The member's column of the row, converted to the member's kind and set.
  void ReadConverted(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const;
  // The same without conversion.
  void ReadUnconverted(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const;

 private:
  const sys::MemberInfo& member_;
  ColumnKind kind_;
};

// Field forms catch and log every error of SetValue: the field keeps its value.
class FieldColumnInfo : public ColumnInfo {
 public:
  const sys::FieldInfo& fieldInfo;
  void SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const override;

 protected:
  FieldColumnInfo(const sys::FieldInfo& field, ColumnKind kind) : ColumnInfo(field, kind), fieldInfo(field) {}
  void ReadLogged(const sys::ObjectRef& obj, const ValueHolder& valueHolder, bool converted) const;
};

// Property forms let every error of SetValue reach the caller.
class PropertyColumnInfo : public ColumnInfo {
 public:
  const sys::PropertyInfo& propertyInfo;
  void SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const override;

 protected:
  PropertyColumnInfo(const sys::PropertyInfo& property, ColumnKind kind) : ColumnInfo(property, kind), propertyInfo(property) {}
};

template <ColumnKind K>
class FieldKindColumnInfo : public FieldColumnInfo {
 public:
  explicit FieldKindColumnInfo(const sys::FieldInfo& field) : FieldColumnInfo(field, K) {}
  void SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const override {
    ReadLogged(obj, valueHolder, true);
  }
};

template <ColumnKind K>
class PropKindColumnInfo : public PropertyColumnInfo {
 public:
  explicit PropKindColumnInfo(const sys::PropertyInfo& property) : PropertyColumnInfo(property, K) {}
  void SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const override {
    ReadConverted(obj, valueHolder);
  }
};

// clang-format off
class StrColumnInfo final : public FieldKindColumnInfo<ColumnKind::Str> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class ShortColumnInfo final : public FieldKindColumnInfo<ColumnKind::Short> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class IntColumnInfo final : public FieldKindColumnInfo<ColumnKind::Int> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class LongColumnInfo final : public FieldKindColumnInfo<ColumnKind::Long> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class DoubleColumnInfo final : public FieldKindColumnInfo<ColumnKind::Double> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class BoolColumnInfo final : public FieldKindColumnInfo<ColumnKind::Bool> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class EnumColumnInfo final : public FieldKindColumnInfo<ColumnKind::Enum> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class FloatColumnInfo final : public FieldKindColumnInfo<ColumnKind::Float> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class DateTimeColumnInfo final : public FieldKindColumnInfo<ColumnKind::DateTime> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class TimeSpanColumnInfo final : public FieldKindColumnInfo<ColumnKind::TimeSpan> { using FieldKindColumnInfo::FieldKindColumnInfo; };
class ColumnParserInfo final : public FieldKindColumnInfo<ColumnKind::Parser> { using FieldKindColumnInfo::FieldKindColumnInfo; };

class StrPropColumnInfo final : public PropKindColumnInfo<ColumnKind::Str> { using PropKindColumnInfo::PropKindColumnInfo; };
class ShortPropColumnInfo final : public PropKindColumnInfo<ColumnKind::Short> { using PropKindColumnInfo::PropKindColumnInfo; };
class IntPropColumnInfo final : public PropKindColumnInfo<ColumnKind::Int> { using PropKindColumnInfo::PropKindColumnInfo; };
class LongPropColumnInfo final : public PropKindColumnInfo<ColumnKind::Long> { using PropKindColumnInfo::PropKindColumnInfo; };
class DoublePropColumnInfo final : public PropKindColumnInfo<ColumnKind::Double> { using PropKindColumnInfo::PropKindColumnInfo; };
class BoolPropColumnInfo final : public PropKindColumnInfo<ColumnKind::Bool> { using PropKindColumnInfo::PropKindColumnInfo; };
class EnumPropColumnInfo final : public PropKindColumnInfo<ColumnKind::Enum> { using PropKindColumnInfo::PropKindColumnInfo; };
class DateTimePropColumnInfo final : public PropKindColumnInfo<ColumnKind::DateTime> { using PropKindColumnInfo::PropKindColumnInfo; };
class TimeSpanPropColumnInfo final : public PropKindColumnInfo<ColumnKind::TimeSpan> { using PropKindColumnInfo::PropKindColumnInfo; };
class ColumnPropParserInfo final : public PropKindColumnInfo<ColumnKind::Parser> { using PropKindColumnInfo::PropKindColumnInfo; };
// clang-format on

// The one property form that logs (Dev.Log.D "FieldInfo:" + name) before reading.
class FloatPropColumnInfo final : public PropKindColumnInfo<ColumnKind::Float> {
 public:
  using PropKindColumnInfo::PropKindColumnInfo;
  void SetValue(const sys::ObjectRef& obj, const ValueHolder& valueHolder) const override;
};

class ColumnInfoFactory {
 public:
  // Made once per field and kept.
  static std::shared_ptr<const ColumnInfo> newColumnInfo(const sys::FieldInfo& fieldInfo);
  // A new one on every call.
  static std::shared_ptr<const ColumnInfo> newColumnInfo(const sys::PropertyInfo& propertyInfo);
  static std::shared_ptr<const ColumnInfo> newColumnInfo(const sys::MemberInfo& memberInfo);
  // By the declared type, first match: text, 16/32/64-bit integer, double, bool, enumeration,
  // float, date and time, time span, the library's IColumnParser; anything else is text.
  static ColumnKind KindOf(const sys::Type& declared);
};

}  // namespace Zb::Datas::Sqlites::Orm
