/*
 * Forwards each call with its arguments unchanged to GameObjectHelper or ComponentHelper and keeps
 * no state, so a change to the lookup or creation rules there also reaches the callers of this
 * class.
 */
#pragma once
// The main module's copies of the find-or-create helpers.
#include <string_view>

#include "core/component_helper.h"
#include "core/game_object_helper.h"

namespace zB::Vantle {

class GameObjectExtensions {
 public:
  static engine::Ref<engine::GameObject> FindOrNew(std::string_view name, engine::Ref<engine::GameObject> gameObject) {
    return GameObjectHelper::FindOrNew(name, gameObject);
  }
  static engine::Ref<engine::GameObject> FindOrNew(std::string_view name) { return GameObjectHelper::FindOrNew(name); }
  static engine::Ref<engine::GameObject> FindOrNew(std::string_view name, std::string_view path,
                                                   engine::Ref<engine::GameObject> parent) {
    return GameObjectHelper::FindOrNew(name, path, parent);
  }
  // T appears only in the return type, so callers must name it explicitly, as in
  // GetComponentOrNew<T>(object).
  template <class T>
  static engine::Ref<T> GetComponentOrNew(engine::Ref<engine::GameObject> gameObject) {
    return Zb::Components::ComponentHelper::Get<T>(gameObject);
  }
};

}  // namespace zB::Vantle
