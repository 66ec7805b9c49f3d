#pragma once
// Get-or-add of a component, written as a call on a component value.
#include "core/component_helper.h"
#include "core/dev.h"
#include "engine/game_object.h"
#include "engine/type_registry.h"

class ComponentExtension {
 public:
  // `self` when `gameObject` is absent; else the object's T component, added when missing.
  template <class T>
  static engine::Ref<T> Get(engine::Ref<T> self, engine::Ref<engine::GameObject> gameObject) {
    if (!gameObject) return self;
    auto result = Zb::Components::ComponentHelper::Get<T>(gameObject);
    if (!result) {
      Dev::Log::D("ComponentExtension.Get : result null : " + engine::TypeRegistry::Get<T>().short_name);
      return {};
    }
    return result;
  }
};
