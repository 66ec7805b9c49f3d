/*
 * Stores objects as table rows and reads them back. ClassParser derives the table name, column
 * names and values from an object's type and members, and the ZbSqliteHelper owned here runs the
 * statements. Names and values travel as parallel lists, so both must be requested with the same
 * key flag. Statement failures come back as false, a null list or, from the void methods, nothing
 * but the log entry, whereas a null object throws.
 */
#include "library/storage/zb_sqlite_orm_helper.h"

#include <cstdint>
#include <stdexcept>

#include "library/storage/class_parser.h"

namespace Zb::Datas::Sqlites::Orm {
namespace {

// Returns the same reference it was given, so a caller that passes a temporary must copy the
// result, as Insert does, and not bind a reference to it.
const sys::ObjectRef& Require(const sys::ObjectRef& t) {
  if (!t || !t.type) throw std::invalid_argument("The object mapper was given no object.");
  return t;
}

// The row id the database gave an auto-increment key, written back into the object's key member.
void TakeRowId(const sys::ObjectRef& o, std::int64_t rowId) {
  const sys::MemberInfo* key = ClassParser::GetPrimaryKeyMember(*o.type);
  if (!key) return;
  const sys::Type& declared = key->MemberType();
  // Only these three exact member types are written. An id that does not fit is not truncated:
  // 40000 goes into a 32-bit key but leaves a 16-bit key (at most 32767) unchanged.
  if (&declared == &sys::TypeOf<std::int64_t>()) key->SetValue(o, rowId);
  else if (&declared == &sys::TypeOf<std::int32_t>() && rowId >= INT32_MIN && rowId <= INT32_MAX)
    key->SetValue(o, static_cast<std::int32_t>(rowId));
  else if (&declared == &sys::TypeOf<std::int16_t>() && rowId >= INT16_MIN && rowId <= INT16_MAX)
    key->SetValue(o, static_cast<std::int16_t>(rowId));
}

}  // namespace

// The helper exists but has no database, so inserts, updates and deletes give false until
// OpenConnection is called.
ZbSqliteOrmHelper::ZbSqliteOrmHelper() : sqliteHelper(std::make_unique<ZbSqlite::ZbSqliteHelper>()) {}

ZbSqliteOrmHelper::ZbSqliteOrmHelper(const std::string& dbName)
    : sqliteHelper(std::make_unique<ZbSqlite::ZbSqliteHelper>(dbName)) {}

void ZbSqliteOrmHelper::OpenConnection(const std::string& connectionString) { sqliteHelper->OpenConnection(connectionString); }

void ZbSqliteOrmHelper::CloseConnection() {
  // The helper may hold no database, or one already closed; both cases are skipped.
  if (sqliteHelper->sqliteDatabase && sqliteHelper->sqliteDatabase->IsConnectionOpen()) sqliteHelper->CloseConnection();
}

bool ZbSqliteOrmHelper::IsTableExist(const sys::Type& type) {
  return sqliteHelper->IsTableExist(ClassParser::GetTableName(type));
}

// The column calls take an object, so a fresh instance stands for the type. The temporary lives
// until the call returns, which keeps its reference valid.
void ZbSqliteOrmHelper::CreateTable(const sys::Type& type) { CreateTable(type.New().ref()); }

void ZbSqliteOrmHelper::CreateTable(const sys::ObjectRef& t) {
  Require(t);
  // All three lists are requested with the key included, auto-increment or not, so the key column
  // is declared and the lengths agree.
  sqliteHelper->CreateTable(ClassParser::GetTableName(*t.type), *ClassParser::GetColumnNames(t, true),
                            *ClassParser::GetColumnTypes(t, true), *ClassParser::GetColumnConditions(t, true));
}

void ZbSqliteOrmHelper::DropTable(const sys::Type& type) {
  const sys::ObjectPtr t = type.New();
  sqliteHelper->DropTable(ClassParser::GetTableName(*t.type));
}

bool ZbSqliteOrmHelper::Insert(const sys::ObjectPtr& t) {
  const sys::ObjectRef o = Require(t.ref());
  // An auto-increment key is left out of the column list so that SQLite assigns it.
  const bool withKey = !ClassParser::IsAutoIncreament(*o.type);
  if (!sqliteHelper->Insert(ClassParser::GetTableName(*o.type), *ClassParser::GetColumnNames(o, withKey),
                            *ClassParser::GetColumnSqlValues(o, withKey)))
    return false;
  // Must directly follow the insert, before another statement on this connection changes the last
  // row id. Success above also proves that sqliteDatabase is set.
  if (!withKey) TakeRowId(o, sqliteHelper->sqliteDatabase->LastInsertRowId());
  return true;
}

std::vector<bool> ZbSqliteOrmHelper::BulkInsertOf(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) {
  // The key flag and table name come from type, not from each object, so the list should hold
  // objects of that type.
  const bool withKey = !ClassParser::IsAutoIncreament(type);
  std::vector<ZbSqlite::Strings> names;
  std::vector<ZbSqlite::SqlParams> values;
  for (const auto& t : list) {
    // A null element throws here, before the transaction begins, so nothing has been stored.
    const sys::ObjectRef o = Require(t.ref());
    names.push_back(*ClassParser::GetColumnNames(o, withKey));
    values.push_back(*ClassParser::GetColumnSqlValues(o, withKey));
  }
  const auto rows = sqliteHelper->BulkInsert(ClassParser::GetTableName(type), names, values);
  std::vector<bool> stored(list.size(), false);
  // No transaction was begun or its commit was refused: every entry is false and the objects' keys
  // are untouched, because ids are written back only after the commit.
  if (!rows) return stored;
  for (std::size_t i = 0; i < list.size(); ++i) {
    stored[i] = (*rows)[i].has_value();
    if (stored[i] && !withKey) TakeRowId(list[i].ref(), *(*rows)[i]);
  }
  return stored;
}

std::vector<bool> ZbSqliteOrmHelper::BulkInsert(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) {
  return BulkInsertOf(list, type);
}

// True means the statement ran, even if no row had this key.
bool ZbSqliteOrmHelper::Delete(const sys::ObjectPtr& t) {
  const sys::ObjectRef o = Require(t.ref());
  return sqliteHelper
      ->Delete(ClassParser::GetTableName(*o.type), {ClassParser::GetPrimaryKey(o).value_or("")},
               {ClassParser::GetPrimaryKeySqlValue(o)})
      .has_value();
}

void ZbSqliteOrmHelper::DeleteAll(const sys::Type& type) {
  const sys::ObjectPtr t = type.New();
  sqliteHelper->DeleteAll(ClassParser::GetTableName(*t.type));
}

// Sets every column, the key included, on the row whose key equals the object's current one. A
// changed key therefore looks for the new value, and true does not prove that a row matched.
bool ZbSqliteOrmHelper::Update(const sys::ObjectPtr& t) {
  const sys::ObjectRef o = Require(t.ref());
  return sqliteHelper
      ->Update(ClassParser::GetTableName(*o.type), *ClassParser::GetColumnNames(o, true),
               *ClassParser::GetColumnSqlValues(o, true), ClassParser::GetPrimaryKey(o).value_or(""),
               ClassParser::GetPrimaryKeySqlValue(o))
      .has_value();
}

// Unlike Insert, it sends the key for auto-increment types too, since the key is what identifies
// the row to replace. No id is written back to the object.
bool ZbSqliteOrmHelper::InsertOrUpdate(const sys::ObjectPtr& t) {
  const sys::ObjectRef o = Require(t.ref());
  return sqliteHelper
      ->Replace(ClassParser::GetTableName(*o.type), *ClassParser::GetColumnNames(o, true),
                *ClassParser::GetColumnSqlValues(o, true))
      .has_value();
}

// Null means the query failed; an empty table gives an empty list.
std::shared_ptr<sys::IList> ZbSqliteOrmHelper::SelectAllOf(const sys::Type& type) {
  const sys::ObjectPtr probe = type.New();
  std::shared_ptr<sys::IList> list = type.MakeList();
  const auto result = sqliteHelper->SelectAll(ClassParser::GetTableName(*probe.type));
  if (!result) return nullptr;

  const sys::Type& delegateBase = sys::TypeOf<sys::MulticastDelegate>();
  // Built once from the type's members and reused for every row.
  std::vector<std::shared_ptr<const ColumnInfo>> readers;
  for (const auto* f : type.GetFields(sys::AllInstance)) {
    const auto attribute = ClassParser::GetColumnAttribute(*f);
    // Delegate-typed fields are skipped even without an Ignore attribute; for properties only the
    // attribute counts.
    if ((attribute && attribute->Ignore) || f->MemberType().Is(delegateBase)) continue;
    readers.push_back(ColumnInfoFactory::newColumnInfo(*f));
  }
  for (const auto* p : type.GetProperties(sys::AllInstance)) {
    const auto attribute = ClassParser::GetColumnAttribute(*p);
    if (attribute && attribute->Ignore) continue;
    readers.push_back(ColumnInfoFactory::newColumnInfo(*p));
  }
  for (const auto& row : result->Rows) {
    // The list keeps the object itself, so each row needs a new one.
    const sys::ObjectPtr object = type.New();
    const ZbSqlValueHolder holder(result->Columns, row);
    for (const auto& reader : readers) reader->SetValue(object.ref(), holder);
    list->Add(object);
  }
  return list;
}

std::shared_ptr<sys::IList> ZbSqliteOrmHelper::SelectAll(const sys::Type& type) { return SelectAllOf(type); }

}  // namespace Zb::Datas::Sqlites::Orm
