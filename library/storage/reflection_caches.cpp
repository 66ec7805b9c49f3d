/*
 * Fills the field and attribute caches, and holds the pair of shared factories through which
 * lookups reach them. A lookup takes the current factory under one mutex, asks it for its cache,
 * then goes down to the entry of the type or member. The constructors load what a type or member
 * lists in one go, and Create answers the keys they did not store.
 */
#include "library/storage/reflection_caches.h"

#include "engine/reset.h"

namespace Zb::Qn::Reflections {

FieldInfoCache::FieldInfoCache(const sys::Type& t) : type(t) {
  // Own fields come before inherited ones, so the contains check keeps the nearest one where a
  // base repeats a name.
  for (const sys::FieldInfo* f : t.GetFields(sys::Public | sys::Instance | sys::Static))
    if (!cache.contains(f->Name())) Put(f->Name(), f);
}

const sys::FieldInfo* FieldInfoCache::Create(const std::string& name) {
  return type.GetField(name, sys::Public | sys::Instance | sys::Static);
}

AttributeCache::AttributeCache(const sys::MemberInfo& member) : memberInfo(member) {
  for (const auto& a : member.GetCustomAttributes()) Put(&a->GetType(), a);
}

// Runs for a class with no exact entry, so a match here is of a derived class. The scan goes on
// after a match, since a second one must raise.
sys::AttributePtr AttributeCache::Create(const sys::Type* const& attributeType) {
  sys::AttributePtr found;
  for (const auto& a : memberInfo.GetCustomAttributes()) {
    if (!a->GetType().Is(*attributeType)) continue;
    if (found) throw AmbiguousMatchException("Multiple custom attributes of the same type " + attributeType->FullName() + " found.");
    found = a;
  }
  return found;
}

namespace {

struct Factories {
  std::mutex mutex;
  const std::shared_ptr<AbsCacheFactory<TypeInfoCache>> firstTypes = std::make_shared<Reflections::TypeInfoCacheFactory>();
  const std::shared_ptr<AbsCacheFactory<AttributeCacheCache>> firstAttributes =
      std::make_shared<Reflections::AttributeCacheCacheFactory>();
  // Copies the first factory, which must therefore be declared above it.
  std::shared_ptr<AbsCacheFactory<TypeInfoCache>> types = firstTypes;
  std::shared_ptr<AbsCacheFactory<AttributeCacheCache>> attributes = firstAttributes;
};

Factories& F() {
  static Factories f;
  return f;
}

// A first factory that already made its cache brings that same cache back, entries included.
const engine::StaticResetter kReset("Zb.Qn.Reflections.CacheFactories", [] {
  std::lock_guard lock(F().mutex);
  F().types = F().firstTypes;
  F().attributes = F().firstAttributes;
});

}  // namespace

std::shared_ptr<AbsCacheFactory<TypeInfoCache>> CacheFactories::TypeInfoCacheFactory() {
  // The lock covers the pointer copy; the copy keeps a replaced factory alive for its caller.
  std::lock_guard lock(F().mutex);
  return F().types;
}

void CacheFactories::TypeInfoCacheFactory(std::shared_ptr<AbsCacheFactory<TypeInfoCache>> factory) {
  std::lock_guard lock(F().mutex);
  F().types = std::move(factory);
}

std::shared_ptr<AbsCacheFactory<AttributeCacheCache>> CacheFactories::AttributeCacheCacheFactory() {
  std::lock_guard lock(F().mutex);
  return F().attributes;
}

void CacheFactories::AttributeCacheCacheFactory(std::shared_ptr<AbsCacheFactory<AttributeCacheCache>> factory) {
  std::lock_guard lock(F().mutex);
  F().attributes = std::move(factory);
}

const sys::FieldInfo* ReflectionExtentions::GetFieldZb(const sys::Type& type, const std::string& fieldName) {
  return CacheFactories::TypeInfoCacheFactory()->Get()->Get(&type)->GetField(fieldName);
}

std::any ReflectionExtentions::GetValueZb(const sys::FieldInfo*, const sys::ObjectRef&) { return {}; }

}  // namespace Zb::Qn::Reflections
