/*
 * Implements an object store that pairs a database helper with one in-memory list per type. The
 * first read of a type loads its table through the helper and later reads return the remembered
 * list. Insert, Update, InsertOrUpdate and Delete fetch that list before they ask the helper, and
 * change it only when the helper reports success. DeleteAll and DropTable forget the list instead,
 * so the next read goes back to the table. Init creates both the cache and the helper, so it has
 * to run before the reads and writes.
 */
#include "library/storage/sqlite_orm_model.h"

#include "library/storage/zb_sqlite_orm_helper.h"

#include <stdexcept>

namespace Zb::Datas::Sqlites::Orm {
namespace {

// Callers dereference t.type right after this, so an empty object or one without a type throws
// here, before the cache or the table is touched.
const sys::ObjectPtr& Require(const sys::ObjectPtr& t) {
  if (!t || !t.type) throw std::invalid_argument("The model was given no object.");
  return t;
}

// Types are compared by address first, so Equals only ever sees two objects of one type; two
// objects without a type do not match.
bool Same(const sys::ObjectPtr& a, const sys::ObjectPtr& b) {
  return a.type == b.type && a.type && a.type->Equals(a.ptr.get(), b.ptr.get());
}

}  // namespace

std::shared_ptr<sys::IList> ModelCache::Get(const sys::Type& type) const {
  // The key is the address of the Type, so a list is found only through the very Type object it
  // was set with. A null result means that nothing is remembered.
  auto it = caches.find(&type);
  return it == caches.end() ? nullptr : it->second;
}

void ModelCache::Set(const sys::Type& type, std::shared_ptr<sys::IList> list) { caches[&type] = std::move(list); }

void ModelCache::Remove(const sys::Type& type) { caches.erase(&type); }

void SqliteOrmModel::Init() {
  modelCache = std::make_unique<ModelCache>();
  sqliteHelper = std::make_shared<ZbSqliteOrmHelper>(GetDbName());
  // The generator gets the helper rather than the model, so what it writes bypasses the cache,
  // which is still empty at this point. A null generator is allowed and skips the step.
  if (auto generator = NewGenerator()) generator->Generate(*sqliteHelper, generator->GetGenerateInfos());
}

void SqliteOrmModel::OpenConnection(const std::string& connectionString) { sqliteHelper->OpenConnection(connectionString); }

void SqliteOrmModel::CloseConnection() {
  if (sqliteHelper) sqliteHelper->CloseConnection();
}

bool SqliteOrmModel::IsTableExist(const sys::Type& type) { return sqliteHelper->IsTableExist(type); }
void SqliteOrmModel::CreateTable(const sys::Type& type) { sqliteHelper->CreateTable(type); }
void SqliteOrmModel::CreateTable(const sys::ObjectRef& t) { sqliteHelper->CreateTable(t); }

std::shared_ptr<sys::IList> SqliteOrmModel::SelectAllOf(const sys::Type& type) {
  if (auto cached = modelCache->Get(type)) return cached;
  auto list = sqliteHelper->SelectAllOf(type);
  // A table that cannot be read is not remembered: the next call tries again.
  if (list) modelCache->Set(type, list);
  return list;
}

// Each write goes to the table first; the list follows only what the table took, so the two
// never drift apart.
bool SqliteOrmModel::Insert(const sys::ObjectPtr& t) {
  Require(t);
  auto list = SelectAllOf(*t.type);  // read before the row exists, so it is not listed twice
  if (!sqliteHelper->Insert(t)) return false;
  if (list) list->Add(t);
  return true;
}

std::vector<bool> SqliteOrmModel::BulkInsertOf(const std::vector<sys::ObjectPtr>& objects, const sys::Type& type) {
  auto list = SelectAllOf(type);
  // The flags are matched to the objects by position: {true, false, true} adds objects 0 and 2 to
  // the list and leaves out 1.
  std::vector<bool> stored = sqliteHelper->BulkInsertOf(objects, type);
  if (list)
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (stored[i]) list->Add(objects[i]);
  return stored;
}

std::vector<bool> SqliteOrmModel::BulkInsert(const std::vector<sys::ObjectPtr>&, const sys::Type&) {
  throw sys::NotImplementedException();
}

bool SqliteOrmModel::Delete(const sys::ObjectPtr& t) {
  Require(t);
  auto list = SelectAllOf(*t.type);
  if (!sqliteHelper->Delete(t)) return false;
  if (list) {
    for (std::size_t i = 0; i < list->Count(); ++i) {
      if (Same(list->At(i), t)) {
        list->RemoveAt(i);
        break;
      }
    }
  }
  return true;
}

bool SqliteOrmModel::Update(const sys::ObjectPtr& t) {
  Require(t);
  auto list = SelectAllOf(*t.type);
  if (!sqliteHelper->Update(t)) return false;
  if (list)
    for (std::size_t i = 0; i < list->Count(); ++i)
      if (Same(list->At(i), t)) list->Set(i, t);
  return true;
}

bool SqliteOrmModel::InsertOrUpdate(const sys::ObjectPtr& t) {
  Require(t);
  auto list = SelectAllOf(*t.type);
  if (!sqliteHelper->InsertOrUpdate(t)) return false;
  if (list) {
    // With a match at index 1 of three objects, that slot becomes t and the count stays 3; without
    // a match t is appended as the fourth.
    bool found = false;
    for (std::size_t i = 0; i < list->Count(); ++i) {
      if (Same(list->At(i), t)) {
        list->Set(i, t);
        found = true;
      }
    }
    if (!found) list->Add(t);
  }
  return true;
}

void SqliteOrmModel::DeleteAll(const sys::Type& type) {
  // The list goes first, so if the helper throws, the next read still asks the table. Anyone
  // holding the old list keeps it with its contents unchanged.
  modelCache->Remove(type);
  sqliteHelper->DeleteAll(type);
}

void SqliteOrmModel::DropTable(const sys::Type& type) {
  modelCache->Remove(type);
  sqliteHelper->DropTable(type);
}

std::shared_ptr<sys::IList> SqliteOrmModel::SelectAll(const sys::Type&) { throw sys::NotImplementedException(); }

}  // namespace Zb::Datas::Sqlites::Orm
