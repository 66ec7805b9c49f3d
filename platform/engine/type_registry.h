#pragma once
// Run-time type information for components: names (full "Ns.Type" and short "Type"), a factory for
// add-by-name, a copier for Instantiate, the execution order and which per-frame steps a type has.
// Types register themselves on first use; Register<T>() may be called earlier to set the order.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class Component;

enum StepFlags : std::uint32_t {
  kHasUpdate = 1u << 0,
  kHasLateUpdate = 1u << 1,
  kHasFixedUpdate = 1u << 2,
};

struct TypeInfo {
  std::type_index type = typeid(void);
  std::string full_name;   // "Korvel.Info.Init"
  std::string short_name;  // "Init"
  int order = 0;           // execution order: lower runs first, then creation order
  std::uint32_t steps = 0;
  std::function<std::unique_ptr<Component>()> factory;                  // empty when not default-constructible
  std::function<std::unique_ptr<Component>(const Component&)> copier;  // empty when not copyable
  // Reflected fields for the library classes that need them; filled by later layers.
  std::map<std::string, std::string, std::less<>> attributes;
};

// Turns a C++ type name into the system's dotted name: "Zb::Qn::Singleton<Foo>" -> "Zb.Qn.Singleton<Foo>".
std::string DottedTypeName(const std::type_info& type);

class TypeRegistry {
 public:
  template <class T>
  static const TypeInfo& Register(int order = 0) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo* existing = FindMutable(typeid(T));
    if (existing) {
      if (order != 0) existing->order = order;
      return *existing;
    }
    TypeInfo info;
    info.type = typeid(T);
    info.full_name = DottedTypeName(typeid(T));
    auto dot = info.full_name.rfind('.', info.full_name.find('<'));
    info.short_name = dot == std::string::npos ? info.full_name : info.full_name.substr(dot + 1);
    info.order = order;
    info.steps = StepsOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info.factory = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
      info.copier = [](const Component& c) { return std::unique_ptr<Component>(new T(static_cast<const T&>(c))); };
    return Add(std::move(info));
  }

  template <class T>
  static const TypeInfo& Get() {
    if (const TypeInfo* t = Find(typeid(T))) return *t;
    return Register<T>();
  }

  static const TypeInfo* Find(std::type_index type);
  // By full or short name; the first registered wins when short names collide.
  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();

 private:
  template <class T>
  static constexpr std::uint32_t StepsOf();
  static TypeInfo* FindMutable(std::type_index type);
  static const TypeInfo& Add(TypeInfo info);
};

}  // namespace engine

#include "engine/component.h"

namespace engine {
template <class T>
constexpr std::uint32_t TypeRegistry::StepsOf() {
  std::uint32_t s = 0;
  if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) s |= kHasUpdate;
  if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) s |= kHasLateUpdate;
  if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) s |= kHasFixedUpdate;
  return s;
}
}  // namespace engine
