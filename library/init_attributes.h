#pragma once
// Zb.Initializers.Attributes: markers on field declarations (attached in a class's Describe) that
// Initializer.Initialize acts on: a scene object by name, a component of the field's type found on
// a chosen object, or a stored preference with a default.
#include <any>
#include <functional>
#include <string>
#include <utility>

#include "engine/game_object.h"
#include "engine/ref.h"
#include "library/storage/reflection.h"

namespace Zb::Initializers::Attributes {

// Class: the object given to the initializer; Field: the object held by the named field of the
// object being filled; Find: the scene object of that name.
enum class ComponentType { Class = 0, Field = 1, Find = 2 };
enum class PrefType { String = 0, Integer = 1, Float = 2 };

class InitAttribute : public sys::AttributeOf<InitAttribute> {};

class GameObjectInitAttribute : public sys::AttributeOf<GameObjectInitAttribute, InitAttribute> {
 public:
  explicit GameObjectInitAttribute(std::string name) : Name(std::move(name)) {}
  std::string Name;  // the scene object to find
};

class ComponentInitAttribute : public sys::AttributeOf<ComponentInitAttribute, InitAttribute> {
 public:
  // The object's component of the field's type boxed as the field holds it; empty when it has none.
  using Reader = std::function<std::any(const engine::GameObject&)>;

  ComponentInitAttribute(std::string gameObjectName, ComponentType type, Reader reader)
      : GameObjectName(std::move(gameObjectName)), Type(type), reader(std::move(reader)) {}
  std::string GameObjectName;
  ComponentType Type;
  Reader reader;
};

// The marker of a field of type engine::Ref<T>.
template <class T>
sys::AttributePtr ComponentInit(std::string gameObjectName, ComponentType type) {
  return sys::Attr<ComponentInitAttribute>(std::move(gameObjectName), type, [](const engine::GameObject& go) {
    auto component = go.GetComponent<T>();
    return component ? std::any(component) : std::any();
  });
}

class PrefInitAttribute : public sys::AttributeOf<PrefInitAttribute, InitAttribute> {
 public:
  PrefInitAttribute(std::string name, PrefType type, std::any defaultValue)
      : Name(std::move(name)), Type(type), Default(std::move(defaultValue)) {}
  std::string Name;  // the preference key
  PrefType Type;
  // When the key is absent: a float, an int or a text (or none) as Type says.
  std::any Default;
};

}  // namespace Zb::Initializers::Attributes
