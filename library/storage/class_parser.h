#pragma once
// A class and an object as a table: its name and parallel lists of column names, types,
// conditions and values. Columns: fields, then properties, in declaration order; a member without
// ColumnAttribute is a column unless it is a delegate field; one with the attribute is a column
// unless Ignore is set (and, when primary keys are left out, unless it is the key).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/value.h"
#include "library/storage/column_info.h"
#include "library/storage/orm_attributes.h"
#include "library/storage/reflection.h"

namespace Zb::Datas::Sqlites::Orm {

using Names = std::vector<std::string>;

class ClassParser {
 public:
  // ---- attribute lookups (each kept once looked up) ----
  static std::shared_ptr<const Attributes::ColumnAttribute> GetColumnAttribute(const sys::MemberInfo& memberInfo);
  // The attribute's Name when set, else the member's own name.
  static std::string GetColumnName(const sys::MemberInfo& memberInfo);
  template <class T>
  static std::shared_ptr<const Attributes::TableAttribute> GetTableAttribute() {
    return GetTableAttribute(sys::TypeOf<T>());
  }
  // Kept under the class's full name.
  static std::shared_ptr<const Attributes::TableAttribute> GetTableAttribute(const sys::Type& type);
  // Not kept.
  template <class A>
  static std::shared_ptr<const A> GetAttribute(const sys::MemberInfo& memberInfo) {
    for (const auto& a : memberInfo.GetCustomAttributes())
      if (auto match = std::dynamic_pointer_cast<const A>(a)) return match;
    return nullptr;
  }

  // ---- column lists: none for a null object; the forms without object use a new T ----
  static std::optional<Names> GetColumnNames(const sys::ObjectRef& t, bool withPrimaryKey);
  static std::optional<Names> GetColumnTypes(const sys::ObjectRef& t, bool withPrimaryKey);
  static std::optional<Names> GetColumnValues(const sys::ObjectRef& t, bool withPrimaryKey);
  static std::optional<Names> GetColumnConditions(const sys::ObjectRef& t, bool withPrimaryKey);
  // The values GetColumnValues writes as literals, as they are bound.
  static std::optional<std::vector<engine::Value>> GetColumnSqlValues(const sys::ObjectRef& t, bool withPrimaryKey);

  template <class T>
  static Names GetColumnNames(const T& t, bool withPrimaryKey) {
    return *GetColumnNames(sys::ObjectRef::Of(t), withPrimaryKey);
  }
  template <class T>
  static Names GetColumnTypes(const T& t, bool withPrimaryKey) {
    return *GetColumnTypes(sys::ObjectRef::Of(t), withPrimaryKey);
  }
  template <class T>
  static Names GetColumnValues(const T& t, bool withPrimaryKey) {
    return *GetColumnValues(sys::ObjectRef::Of(t), withPrimaryKey);
  }
  template <class T>
  static Names GetColumnConditions(const T& t, bool withPrimaryKey) {
    return *GetColumnConditions(sys::ObjectRef::Of(t), withPrimaryKey);
  }
  template <class T>
  static Names GetColumnNames() {
    return GetColumnNames(T{}, true);
  }
  template <class T>
  static Names GetColumnTypes() {
    return GetColumnTypes(T{}, true);
  }
  template <class T>
  static Names GetColumnConditions() {
    return GetColumnConditions(T{}, true);
  }

  // The TableAttribute's Name when set, else the class's short name.
  template <class T>
  static std::string GetTableName(const T&) {
    return GetTableName(sys::TypeOf<T>());
  }
  static std::string GetTableName(const sys::Type& type);

  // The first primary-key member (fields first), or none.
  static const sys::MemberInfo* GetPrimaryKeyMember(const sys::Type& type);
  static std::optional<std::string> GetPrimaryKey(const sys::ObjectRef& t);
  static std::optional<std::string> GetPrimaryKeyCondition(const sys::Type& type);
  static std::optional<std::string> GetPrimaryKeyValue(const sys::ObjectRef& t);
  // None when the class has no key (or the object is null).
  static engine::Value GetPrimaryKeySqlValue(const sys::ObjectRef& t);
  template <class T>
  static std::optional<std::string> GetPrimaryKey(const T& t) {
    return GetPrimaryKey(sys::ObjectRef::Of(t));
  }
  template <class T>
  static std::optional<std::string> GetPrimaryKey() {
    return GetPrimaryKey(T{});
  }
  template <class T>
  static std::optional<std::string> GetPrimaryKeyCondition(const T&) {
    return GetPrimaryKeyCondition(sys::TypeOf<T>());
  }
  template <class T>
  static std::optional<std::string> GetPrimaryKeyValue(const T& t) {
    return GetPrimaryKeyValue(sys::ObjectRef::Of(t));
  }

  static bool IsPrimaryKey(const std::string& condition);
  // The library's own marker, spelled "autoincreament" (not SQL's AUTOINCREMENT).
  static bool IsAutoIncreament(const std::string& condition);
  static bool IsAutoIncreament(const sys::Type& type);
  template <class T>
  static bool IsAutoIncreament() {
    return IsAutoIncreament(sys::TypeOf<T>());
  }
  template <class T>
    requires(!std::is_convertible_v<const T&, std::string_view>)
  static bool IsAutoIncreament(const T&) {
    return IsAutoIncreament(sys::TypeOf<T>());
  }

  // The members that are columns, in order.
  static std::vector<const sys::MemberInfo*> Columns(const sys::Type& type, bool withPrimaryKey);
  // A key: a ColumnAttribute without Ignore, with IsPrimaryKey or a primary-key condition.
  static bool IsPrimaryKeyMember(const sys::MemberInfo& memberInfo);
};

}  // namespace Zb::Datas::Sqlites::Orm
