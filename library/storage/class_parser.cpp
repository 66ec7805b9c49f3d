/*
 * Maps a registered class to a database table: which members are columns, and what name, type,
 * condition and value each one has. Columns makes the selection, and the list getters run it
 * through PerColumn, so lists made with the same withPrimaryKey flag match index by index. The key
 * getters start from GetPrimaryKeyMember instead and look at one member. Decisions rest on the
 * attributes, which are looked up once and then kept in process-wide maps under a lock.
 */
#include "library/storage/class_parser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace Zb::Datas::Sqlites::Orm {
namespace {

using Attributes::ColumnAttribute;
using Attributes::TableAttribute;

// The attributes found so far. Each map has its own mutex, so column and table lookups do not
// block each other.
struct Dicts {
  std::mutex memberMutex;
  std::map<const sys::MemberInfo*, std::shared_ptr<const ColumnAttribute>> sMemberAttrDict;
  std::mutex tableMutex;
  std::map<std::string, std::shared_ptr<const TableAttribute>> sTableAttrDict;
};
// A function-local static is built on first use, once even with several threads, so the maps are
// ready for a call made during static initialisation too.
Dicts& D() {
  static Dicts d;
  return d;
}

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::vector<const sys::MemberInfo*> AllMembers(const sys::Type& type) {
  std::vector<const sys::MemberInfo*> out;
  for (const auto* f : type.GetFields(sys::AllInstance)) out.push_back(f);
  for (const auto* p : type.GetProperties(sys::AllInstance)) out.push_back(p);
  return out;
}

template <class F>
auto PerColumn(const sys::ObjectRef& t, bool withPrimaryKey, F&& f) {
  using R = std::invoke_result_t<F&, const sys::MemberInfo&>;
  std::optional<std::vector<R>> out;
  // A null object gives no list at all, while a class without columns gives an empty one.
  if (!t) return out;
  out.emplace();
  for (const auto* m : ClassParser::Columns(*t.type, withPrimaryKey)) out->push_back(f(*m));
  return out;
}

}  // namespace

std::shared_ptr<const ColumnAttribute> ClassParser::GetColumnAttribute(const sys::MemberInfo& memberInfo) {
  Dicts& d = D();
  // std::mutex is not recursive, so nothing called under this lock may come back to
  // GetColumnAttribute.
  std::lock_guard lock(d.memberMutex);
  if (auto it = d.sMemberAttrDict.find(&memberInfo); it != d.sMemberAttrDict.end()) return it->second;
  auto attribute = GetAttribute<ColumnAttribute>(memberInfo);
  // A null result is stored as well, so a member without the attribute is searched only once.
  d.sMemberAttrDict.emplace(&memberInfo, attribute);
  return attribute;
}

std::string ClassParser::GetColumnName(const sys::MemberInfo& memberInfo) {
  const auto attribute = GetColumnAttribute(memberInfo);
  return attribute && !attribute->Name().empty() ? attribute->Name() : memberInfo.Name();
}

std::shared_ptr<const TableAttribute> ClassParser::GetTableAttribute(const sys::Type& type) {
  Dicts& d = D();
  std::lock_guard lock(d.tableMutex);
  if (auto it = d.sTableAttrDict.find(type.FullName()); it != d.sTableAttrDict.end()) return it->second;
  std::shared_ptr<const TableAttribute> attribute;
  for (const auto& a : type.GetCustomAttributes())
    if ((attribute = std::dynamic_pointer_cast<const TableAttribute>(a))) break;
  d.sTableAttrDict.emplace(type.FullName(), attribute);
  return attribute;
}

bool ClassParser::IsPrimaryKey(const std::string& condition) {
  // A substring match that ignores case: "Integer Primary Key" counts, but two spaces between the
  // words would not match.
  return !condition.empty() && Lower(condition).find("primary key") != std::string::npos;
}

bool ClassParser::IsAutoIncreament(const std::string& condition) {
  return !condition.empty() && Lower(condition).find("autoincreament") != std::string::npos;
}

bool ClassParser::IsPrimaryKeyMember(const sys::MemberInfo& memberInfo) {
  const auto attribute = GetColumnAttribute(memberInfo);
  return attribute && !attribute->Ignore && (attribute->IsPrimaryKey() || IsPrimaryKey(attribute->Condition()));
}

std::vector<const sys::MemberInfo*> ClassParser::Columns(const sys::Type& type, bool withPrimaryKey) {
  std::vector<const sys::MemberInfo*> out;
  const sys::Type& delegateBase = sys::TypeOf<sys::MulticastDelegate>();
  for (const auto* m : AllMembers(type)) {
    const auto attribute = GetColumnAttribute(*m);
    // An unmarked property is a column even if it holds a delegate; only unmarked delegate fields
    // drop out. With withPrimaryKey false, every key member is left out, not just the first one
    // that GetPrimaryKeyMember returns.
    const bool column = attribute ? !attribute->Ignore && (withPrimaryKey || !IsPrimaryKeyMember(*m))
                                  : !m->IsField() || !m->MemberType().Is(delegateBase);
    if (column) out.push_back(m);
  }
  return out;
}

std::optional<Names> ClassParser::GetColumnNames(const sys::ObjectRef& t, bool withPrimaryKey) {
  return PerColumn(t, withPrimaryKey, [](const sys::MemberInfo& m) { return GetColumnName(m); });
}

std::optional<Names> ClassParser::GetColumnTypes(const sys::ObjectRef& t, bool withPrimaryKey) {
  return PerColumn(t, withPrimaryKey,
                   [](const sys::MemberInfo& m) { return ColumnInfoFactory::newColumnInfo(m)->GetColType(); });
}

std::optional<Names> ClassParser::GetColumnValues(const sys::ObjectRef& t, bool withPrimaryKey) {
  return PerColumn(t, withPrimaryKey, [&t](const sys::MemberInfo& m) { return ColumnInfoFactory::newColumnInfo(m)->GetStr(t); });
}

std::optional<std::vector<engine::Value>> ClassParser::GetColumnSqlValues(const sys::ObjectRef& t, bool withPrimaryKey) {
  return PerColumn(t, withPrimaryKey,
                   [&t](const sys::MemberInfo& m) { return ColumnInfoFactory::newColumnInfo(m)->GetSqlValue(t); });
}

std::optional<Names> ClassParser::GetColumnConditions(const sys::ObjectRef& t, bool withPrimaryKey) {
  // The return type is spelled out because the branches return {}, a literal and a string, from
  // which none could be deduced.
  return PerColumn(t, withPrimaryKey, [](const sys::MemberInfo& m) -> std::string {
    const auto attribute = GetColumnAttribute(m);
    if (!attribute) return {};
    // A key marked by its flag alone has no condition text, so the words are supplied here;
    // GetPrimaryKeyCondition returns the empty text as it is.
    if (attribute->IsPrimaryKey() && attribute->Condition().empty()) return "PRIMARY KEY";
    return attribute->Condition();
  });
}

std::string ClassParser::GetTableName(const sys::Type& type) {
  const auto attribute = GetTableAttribute(type);
  return attribute && !attribute->Name().empty() ? attribute->Name() : type.Name();
}

const sys::MemberInfo* ClassParser::GetPrimaryKeyMember(const sys::Type& type) {
  for (const auto* m : AllMembers(type))
    if (IsPrimaryKeyMember(*m)) return m;
  return nullptr;
}

std::optional<std::string> ClassParser::GetPrimaryKey(const sys::ObjectRef& t) {
  if (!t) return std::nullopt;
  const auto* key = GetPrimaryKeyMember(*t.type);
  return key ? std::optional<std::string>(GetColumnName(*key)) : std::nullopt;
}

// No value means that there is no key; an empty string means a key marked by its flag without a
// condition.
std::optional<std::string> ClassParser::GetPrimaryKeyCondition(const sys::Type& type) {
  const auto* key = GetPrimaryKeyMember(type);
  return key ? std::optional<std::string>(GetColumnAttribute(*key)->Condition()) : std::nullopt;
}

std::optional<std::string> ClassParser::GetPrimaryKeyValue(const sys::ObjectRef& t) {
  if (!t) return std::nullopt;
  const auto* key = GetPrimaryKeyMember(*t.type);
  return key ? std::optional<std::string>(ColumnInfoFactory::newColumnInfo(*key)->GetStr(t)) : std::nullopt;
}

// A null object and a class without a key give the same default value, so the caller cannot tell
// them apart.
engine::Value ClassParser::GetPrimaryKeySqlValue(const sys::ObjectRef& t) {
  if (!t) return {};
  const auto* key = GetPrimaryKeyMember(*t.type);
  return key ? ColumnInfoFactory::newColumnInfo(*key)->GetSqlValue(t) : engine::Value();
}

// Looks only at the condition of the first key member; a class without a key gives false.
bool ClassParser::IsAutoIncreament(const sys::Type& type) {
  const auto condition = GetPrimaryKeyCondition(type);
  return condition && IsAutoIncreament(*condition);
}

}  // namespace Zb::Datas::Sqlites::Orm
