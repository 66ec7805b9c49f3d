#pragma once
// How a class declares its table and columns to the object mapper (attached at registration:
// b.Attributes(Table("Notes")), b.Field("id", &Note::id, Column({.IsPrimaryKey = true}))).
#include <memory>
#include <string>

#include "library/storage/reflection.h"

namespace Zb::Datas::Sqlites::Orm::Attributes {

class TableAttribute : public sys::AttributeOf<TableAttribute> {
 public:
  explicit TableAttribute(std::string name = {}) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  void Name(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

struct ColumnOptions {
  std::string Name{};
  bool IsPrimaryKey = false;
  std::string Condition{};  // the SQL column constraint written after the type, such as PRIMARY KEY
  bool Ignore = false;    // the member is no column
  bool Upgrade = false;   // read by nothing
};

class ColumnAttribute : public sys::AttributeOf<ColumnAttribute> {
 public:
  ColumnAttribute() = default;
  explicit ColumnAttribute(ColumnOptions o)
      : Ignore(o.Ignore), Upgrade(o.Upgrade), name_(std::move(o.Name)), isPrimaryKey_(o.IsPrimaryKey),
        condition_(std::move(o.Condition)) {}

  const std::string& Name() const { return name_; }
  void Name(std::string name) { name_ = std::move(name); }
  bool IsPrimaryKey() const { return isPrimaryKey_; }
  void IsPrimaryKey(bool value) { isPrimaryKey_ = value; }
  const std::string& Condition() const { return condition_; }
  void Condition(std::string condition) { condition_ = std::move(condition); }

  bool Ignore = false;
  bool Upgrade = false;

 private:
  std::string name_;
  bool isPrimaryKey_ = false;
  std::string condition_;
};

// Read by nothing in the library.
class ExcelColumnAttribute : public sys::AttributeOf<ExcelColumnAttribute> {
 public:
  explicit ExcelColumnAttribute(int index = 0) : Index(index) {}
  int Index = 0;
};

inline sys::AttributePtr Table(std::string name) { return std::make_shared<const TableAttribute>(std::move(name)); }
inline sys::AttributePtr Column(ColumnOptions options) {
  return std::make_shared<const ColumnAttribute>(std::move(options));
}

}  // namespace Zb::Datas::Sqlites::Orm::Attributes
