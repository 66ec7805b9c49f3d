#pragma once
// Base of a data model over one database: per class, the list of all its objects is kept in
// memory after the first SelectAll, and every change goes to the list and through to the table.
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/storage/i_orm.h"

namespace Zb::Datas::Sqlites::Orm {

// Per class, the list of its objects.
class ModelCache {
 public:
  template <class T>
  List<T> Get() const {
    return std::dynamic_pointer_cast<sys::TypedList<T>>(Get(sys::TypeOf<T>()));
  }
  std::shared_ptr<sys::IList> Get(const sys::Type& type) const;
  template <class T>
  void Set(List<T> list) {
    Set(sys::TypeOf<T>(), std::move(list));
  }
  void Set(const sys::Type& type, std::shared_ptr<sys::IList> list);
  template <class T>
  void Remove() {
    Remove(sys::TypeOf<T>());
  }
  void Remove(const sys::Type& type);

  std::map<const sys::Type*, std::shared_ptr<sys::IList>> caches;
};

class GenerateInfo {
 public:
  virtual ~GenerateInfo() = default;
};

// Where a model creates or fills its tables when it starts.
class Generator {
 public:
  virtual ~Generator() = default;
  virtual std::vector<std::shared_ptr<GenerateInfo>> GetGenerateInfos() = 0;
  virtual void Generate(IOrm& sqliteHelper, const std::vector<std::shared_ptr<GenerateInfo>>& generateInfos) = 0;
};

// The objects of a list that a predicate (object, index) accepts, found as the caller walks.
template <class T>
class WhereRange {
 public:
  using Predicate = std::function<bool(const std::shared_ptr<T>&, int)>;

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::shared_ptr<T>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    iterator() = default;
    iterator(const WhereRange* range, std::size_t at) : range_(range), at_(at) { Seek(); }
    reference operator*() const { return range_->list_->items[at_]; }
    iterator& operator++() {
      ++at_;
      Seek();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(const iterator& o) const { return Done() == o.Done() && (Done() || at_ == o.at_); }

   private:
    bool Done() const { return !range_ || !range_->list_ || at_ >= range_->list_->items.size(); }
    void Seek() {
      while (!Done() && !range_->predicate_(range_->list_->items[at_], static_cast<int>(at_))) ++at_;
    }
    const WhereRange* range_ = nullptr;
    std::size_t at_ = 0;
  };

  WhereRange(List<T> list, Predicate predicate) : list_(std::move(list)), predicate_(std::move(predicate)) {}
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(); }

 private:
  List<T> list_;
  Predicate predicate_;
};

class SqliteOrmModel : public IOrm {
 public:
  ZB_IORM_TYPED_FORMS;

  // Makes the model and runs Init (C++ cannot reach the derived class from the base constructor).
  template <class M, class... A>
  static std::shared_ptr<M> Create(A&&... args) {
    auto model = std::make_shared<M>(std::forward<A>(args)...);
    model->Init();
    return model;
  }

  void OpenConnection(const std::string& connectionString) override;
  void CloseConnection() override;
  bool IsTableExist(const sys::Type& type) override;
  void CreateTable(const sys::Type& type) override;
  void CreateTable(const sys::ObjectRef& t) override;
  // Forgets the class's list, then drops the table.
  void DropTable(const sys::Type& type) override;
  bool Insert(const sys::ObjectPtr& t) override;
  std::vector<bool> BulkInsertOf(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) override;
  // Not supported: NotImplementedException.
  std::vector<bool> BulkInsert(const std::vector<sys::ObjectPtr>& list, const sys::Type& type) override;
  // Removes the first equal object from the list.
  bool Delete(const sys::ObjectPtr& t) override;
  void DeleteAll(const sys::Type& type) override;
  // Every equal object of the list is replaced by t.
  bool Update(const sys::ObjectPtr& t) override;
  bool InsertOrUpdate(const sys::ObjectPtr& t) override;
  // The cached list itself; read from the table (and kept) the first time.
  std::shared_ptr<sys::IList> SelectAllOf(const sys::Type& type) override;
  // Not supported: NotImplementedException.
  std::shared_ptr<sys::IList> SelectAll(const sys::Type& type) override;

  virtual std::string GetDbName() = 0;
  virtual std::shared_ptr<Generator> NewGenerator() = 0;
  // Makes the cache and the helper over GetDbName, then runs the generator.
  virtual void Init();

  template <class T>
  WhereRange<T> Where(typename WhereRange<T>::Predicate predicate) {
    return WhereRange<T>(SelectAll<T>(), std::move(predicate));
  }

  std::shared_ptr<IOrm> sqliteHelper;
  std::unique_ptr<ModelCache> modelCache;

 protected:
  SqliteOrmModel() = default;
};

}  // namespace Zb::Datas::Sqlites::Orm
