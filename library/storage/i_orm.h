#pragma once
// The object mapper's operations. The typed forms (Insert<T>, SelectAll<T>, ...) are templates
// over the run-time-typed virtual operations, which implementations override.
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
  virtual void Insert(const sys::ObjectPtr& t) = 0;
  // The typed BulkInsert<T>'s operation.
  virtual void BulkInsertOf(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) = 0;
  // BulkInsert (list, type) of a list whose class is known only at run time.
  virtual void BulkInsert(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) = 0;
  virtual void Delete(const sys::ObjectPtr& t) = 0;
  virtual void DeleteAll(const sys::Type& type) = 0;
  virtual void Update(const sys::ObjectPtr& t) = 0;
  virtual void InsertOrUpdate(const sys::ObjectPtr& t) = 0;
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
  void Insert(const std::shared_ptr<T>& t) {
    Insert(sys::ObjectPtr::Of(t));
  }
  template <class T>
  void BulkInsert(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<sys::ObjectPtr> objects;
    objects.reserve(list.size());
    for (const auto& o : list) objects.push_back(sys::ObjectPtr::Of(o));
    BulkInsertOf(objects, sys::TypeOf<T>());
  }
  template <class T>
  void Delete(const std::shared_ptr<T>& t) {
    Delete(sys::ObjectPtr::Of(t));
  }
  template <class T>
  void DeleteAll() {
    DeleteAll(sys::TypeOf<T>());
  }
  template <class T>
  void Update(const std::shared_ptr<T>& t) {
    Update(sys::ObjectPtr::Of(t));
  }
  template <class T>
  void InsertOrUpdate(const std::shared_ptr<T>& t) {
    InsertOrUpdate(sys::ObjectPtr::Of(t));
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
