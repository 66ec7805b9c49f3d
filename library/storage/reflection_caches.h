#pragma once
// Process-wide caches of reflection lookups: a type's public fields by name and a member's
// attributes by class, each filled at once the first time and kept (misses included) for the
// life of the process. Each map is guarded by its own lock, held only around its lookup and insert.
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "library/storage/reflection.h"

namespace Zb::Qn::Reflections {

// More than one attribute answers a single-attribute lookup.
class AmbiguousMatchException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class TKey, class TValue>
class ICache {
 public:
  virtual ~ICache() = default;
  virtual TValue Get(const TKey& key) = 0;
};

template <class TKey, class TValue>
class AbsCache : public ICache<TKey, TValue> {
 public:
  // The stored value, or the one Create makes for a new key (stored, null included). Create runs
  // at most once per key; when it raises, nothing is stored and the error reaches the caller.
  TValue Get(const TKey& key) override {
    std::lock_guard lock(mutex_);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TValue value = Create(key);
    cache.emplace(key, value);
    return value;
  }

 protected:
  virtual TValue Create(const TKey& key) = 0;
  // Only for constructors that fill the map before the cache is shared.
  void Put(const TKey& key, TValue value) { cache.insert_or_assign(key, std::move(value)); }

  std::map<TKey, TValue> cache;

 private:
  std::mutex mutex_;
};

// A type's public fields (instance and static) by name.
class FieldInfoCache : public AbsCache<std::string, const sys::FieldInfo*> {
 public:
  explicit FieldInfoCache(const sys::Type& type);
  const sys::Type& type;

 protected:
  const sys::FieldInfo* Create(const std::string& name) override;
};

class TypeInfo {
 public:
  explicit TypeInfo(const sys::Type& t) : type(t), fieldInfoCache(std::make_shared<FieldInfoCache>(t)) {}
  const sys::FieldInfo* GetField(const std::string& name) { return fieldInfoCache->Get(name); }

  const sys::Type& type;
  std::shared_ptr<FieldInfoCache> fieldInfoCache;
};

class TypeInfoCache : public AbsCache<const sys::Type*, std::shared_ptr<TypeInfo>> {
 protected:
  std::shared_ptr<TypeInfo> Create(const sys::Type* const& type) override { return std::make_shared<TypeInfo>(*type); }
};

// A member's attributes, keyed by their exact class (a later one of a class replaces an earlier).
class AttributeCache : public AbsCache<const sys::Type*, sys::AttributePtr> {
 public:
  explicit AttributeCache(const sys::MemberInfo& member);
  const sys::MemberInfo& memberInfo;

 protected:
  // The member's single attribute of that class or of a class derived from it, or null.
  sys::AttributePtr Create(const sys::Type* const& attributeType) override;
};

class AttributeCacheCache : public AbsCache<const sys::MemberInfo*, std::shared_ptr<AttributeCache>> {
 protected:
  std::shared_ptr<AttributeCache> Create(const sys::MemberInfo* const& member) override {
    return std::make_shared<AttributeCache>(*member);
  }
};

template <class C>
class AbsCacheFactory {
 public:
  virtual ~AbsCacheFactory() = default;
  // The one cache, made on the first call (once, also when threads ask together).
  std::shared_ptr<C> Get() {
    std::call_once(once_, [this] { iCache = Create(); });
    return iCache;
  }

 protected:
  virtual std::shared_ptr<C> Create() = 0;
  std::shared_ptr<C> iCache;

 private:
  std::once_flag once_;
};

class TypeInfoCacheFactory : public AbsCacheFactory<TypeInfoCache> {
 protected:
  std::shared_ptr<TypeInfoCache> Create() override { return std::make_shared<TypeInfoCache>(); }
};

class AttributeCacheCacheFactory : public AbsCacheFactory<AttributeCacheCache> {
 protected:
  std::shared_ptr<AttributeCacheCache> Create() override { return std::make_shared<AttributeCacheCache>(); }
};

// The shared factories; a caller may replace either (the engine's static reset restores the first ones).
class CacheFactories {
 public:
  static std::shared_ptr<AbsCacheFactory<TypeInfoCache>> TypeInfoCacheFactory();
  static void TypeInfoCacheFactory(std::shared_ptr<AbsCacheFactory<TypeInfoCache>> factory);
  static std::shared_ptr<AbsCacheFactory<AttributeCacheCache>> AttributeCacheCacheFactory();
  static void AttributeCacheCacheFactory(std::shared_ptr<AbsCacheFactory<AttributeCacheCache>> factory);
};

class ReflectionExtentions {
 public:
  // The type's public field of that name through the shared type cache, or null.
  static const sys::FieldInfo* GetFieldZb(const sys::Type& type, const std::string& fieldName);
  // Reads nothing: always null.
  static std::any GetValueZb(const sys::FieldInfo* fieldInfo, const sys::ObjectRef& instance);
  // The member's attribute of class T (or derived from it) through the shared attribute cache, or null.
  template <class T>
  static std::shared_ptr<const T> GetCustomAttributeZb(const sys::MemberInfo& memberInfo) {
    auto cache = CacheFactories::AttributeCacheCacheFactory()->Get()->Get(&memberInfo);
    return std::dynamic_pointer_cast<const T>(cache->Get(&sys::TypeOf<T>()));
  }
};

}  // namespace Zb::Qn::Reflections
