#pragma once
// The object mapper's operations. The typed forms (Insert<T>, SelectAll<T>, ...) are templates
// over the run-time-typed virtual operations, which implementations override. Writes tell whether
// the table took them.
#include <memory>
#include <string>
#include <vector>

#include "library/storage/reflection.h"

namespace Zb::Datas::Sqlites::Orm {

// A list of T as the mapper hands it out (null: the table could not be read).
template <class T>
using List = std::shared_ptr<sys::TypedList<T>>;

class IOrm {
 public:
  virtual ~IOrm() = default;

  virtual void OpenConnection(const std::string& connectionString) = 0;
  virtual void CloseConnection() = 0;
  virtual bool IsTableExist(const sys::Type& type) = 0;
  virtual void CreateTable(const sys::Type& type) = 0;
  virtual void CreateTable(const sys::ObjectRef& t) = 0;
  virtual void DropTable(const sys::Type& type) = 0;
  virtual bool Insert(const sys::ObjectPtr& t) = 0;
  // The typed BulkInsert<T>'s operation; per object, whether its row was stored.
  virtual std::vector<bool> BulkInsertOf(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) = 0;
  // BulkInsert (list, type) of a list whose class is known only at run time.
  virtual std::vector<bool> BulkInsert(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) = 0;
  virtual bool Delete(const sys::ObjectPtr& t) = 0;
  virtual void DeleteAll(const sys::Type& type) = 0;
  virtual bool Update(const sys::ObjectPtr& t) = 0;
  virtual bool InsertOrUpdate(const sys::ObjectPtr& t) = 0;
  // The typed SelectAll<T>'s operation.
  virtual std::shared_ptr<sys::IList> SelectAllOf(const sys::Type& type) = 0;
  // SelectAll (type): an untyped list.
  virtual std::shared_ptr<sys::IList> SelectAll(const sys::Type& type) = 0;

  template <class T>
  bool IsTableExist() {
    return IsTableExist(sys::TypeOf<T>());
  }
  template <class T>
  bool IsTableExist(const T&) {
    return IsTableExist(sys::TypeOf<T>());
  }
  template <class T>
  void CreateTable() {
    CreateTable(sys::TypeOf<T>());
  }
  template <class T>
  void CreateTable(const T& t) {
    CreateTable(sys::ObjectRef::Of(t));
  }
  template <class T>
  void DropTable() {
    DropTable(sys::TypeOf<T>());
  }
  template <class T>
  bool Insert(const std::shared_ptr<T>& t) {
    return Insert(sys::ObjectPtr::Of(t));
  }
  template <class T>
  std::vector<bool> BulkInsert(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<sys::ObjectPtr> objects;
    objects.reserve(list.size());
    for (const auto& o : list) objects.push_back(sys::ObjectPtr::Of(o));
    return BulkInsertOf(objects, sys::TypeOf<T>());
  }
  template <class T>
  bool Delete(const std::shared_ptr<T>& t) {
    return Delete(sys::ObjectPtr::Of(t));
  }
  template <class T>
  void DeleteAll() {
    DeleteAll(sys::TypeOf<T>());
  }
  template <class T>
  bool Update(const std::shared_ptr<T>& t) {
    return Update(sys::ObjectPtr::Of(t));
  }
  template <class T>
  bool InsertOrUpdate(const std::shared_ptr<T>& t) {
    return InsertOrUpdate(sys::ObjectPtr::Of(t));
  }
  template <class T>
  List<T> SelectAll() {
    return std::dynamic_pointer_cast<sys::TypedList<T>>(SelectAllOf(sys::TypeOf<T>()));
  }
};

// For implementations: brings the typed forms back into view beside the overrides.
#define ZB_IORM_TYPED_FORMS                                                                               \
  using IOrm::IsTableExist;                                                                               \
  using IOrm::CreateTable;                                                                                \
  using IOrm::DropTable;                                                                                  \
  using IOrm::Insert;                                                                                     \
  using IOrm::BulkInsert;                                                                                 \
  using IOrm::Delete;                                                                                     \
  using IOrm::DeleteAll;                                                                                  \
  using IOrm::Update;                                                                                     \
  using IOrm::InsertOrUpdate;                                                                             \
  using IOrm::SelectAll

}  // namespace Zb::Datas::Sqlites::Orm
