#pragma once
// Getting or adding components, children by path, and setting public members by name.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "engine/value.h"

namespace Zb::Components {

class ComponentHelper {
 public:
  // The object's T component, added when it has none. Absent for an absent object.
  template <class T>
  static engine::Ref<T> Get(engine::Ref<engine::GameObject> gameObject) {
    if (!gameObject) return {};
    if (auto c = gameObject->GetComponent<T>()) return c;
    return gameObject->AddComponent<T>();
  }
  // The same for a type chosen at run time (its exact type).
  static engine::Ref<engine::Component> Get(engine::Ref<engine::GameObject> gameObject, const engine::TypeInfo& type);
  // The object's component of that type name (full or short), or absent; nothing is added.
  static engine::Ref<engine::Component> Get(engine::Ref<engine::GameObject> gameObject, std::string_view name);

  // The object at the relative child path below `go`; absent (and logged) when there is none.
  static engine::Ref<engine::GameObject> GetChild(engine::Ref<engine::GameObject> go, std::string_view path);
  template <class T>
  static engine::Ref<T> GetChild(engine::Ref<engine::GameObject> go, std::string_view path) {
    auto child = GetChild(go, path);
    return child ? child->GetComponent<T>() : engine::Ref<T>{};
  }
  template <class T>
  static engine::Ref<T> GetChildOrNew(engine::Ref<engine::GameObject> go, std::string_view path) {
    return Get<T>(GetChild(go, path));
  }

  // Public members that the setters below can reach, registered by the component types.
  template <class T>
  static void RegisterProperty(std::string name, std::function<void(T&, const engine::Value&)> setter) {
    AddMember(typeid(T), std::move(name), false, Erase<T>(std::move(setter)));
  }
  template <class T>
  static void RegisterField(std::string name, std::function<void(T&, const engine::Value&)> setter) {
    AddMember(typeid(T), std::move(name), true, Erase<T>(std::move(setter)));
  }

  // Sets the named public property of the object's T component. Any failure (no such member,
  // a value of the wrong type, no component) ends the operation and is logged with Dev.Log.E.
  template <class T>
  static void SetProperty(engine::Ref<engine::GameObject> gameObject, std::string_view propertyName,
                          const engine::Value& value) {
    Guarded([&] {
      if (!gameObject) throw std::invalid_argument("SetProperty: no object");
      auto c = gameObject->GetComponent<T>();
      if (!c) throw std::invalid_argument("SetProperty: '" + gameObject->name() + "' has no " + ShortName<T>());
      SetMember(*c, typeid(T), propertyName, false, value);
    });
  }
  // The same on every T of the object and of its active descendants, in scene order; components
  // set before a failure stay set.
  template <class T>
  static void SetPropertyInChildren(engine::Ref<engine::GameObject> gameObject, std::string_view propertyName,
                                    const engine::Value& value) {
    SetInChildren<T>(gameObject, propertyName, false, value);
  }
  template <class T>
  static void SetFieldInChildren(engine::Ref<engine::GameObject> gameObject, std::string_view fieldInfoName,
                                 const engine::Value& value) {
    SetInChildren<T>(gameObject, fieldInfoName, true, value);
  }

 private:
  using ErasedSetter = std::function<void(engine::Component&, const engine::Value&)>;

  template <class T>
  static ErasedSetter Erase(std::function<void(T&, const engine::Value&)> setter) {
    return [setter = std::move(setter)](engine::Component& c, const engine::Value& v) { setter(static_cast<T&>(c), v); };
  }
  template <class T>
  static std::string ShortName() {
    return engine::TypeRegistry::Get<T>().short_name;
  }
  template <class T>
  static void SetInChildren(engine::Ref<engine::GameObject> gameObject, std::string_view name, bool field,
                            const engine::Value& value) {
    Guarded([&] {
      if (!gameObject) throw std::invalid_argument("SetInChildren: no object");
      for (auto& c : gameObject->GetComponentsInChildren<T>(false))
        if (c) SetMember(*c, typeid(T), name, field, value);
    });
  }
  static void AddMember(std::type_index type, std::string name, bool field, ErasedSetter setter);
  static void SetMember(engine::Component& c, std::type_index type, std::string_view name, bool field,
                        const engine::Value& value);
  static void Guarded(const std::function<void()>& fn);
};

}  // namespace Zb::Components
