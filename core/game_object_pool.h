#pragma once
// A named list of scene objects, found by name and filled from the scene on a miss.
#include <string_view>
#include <vector>

#include "core/component_helper.h"
#include "engine/component.h"
#include "engine/game_object.h"

class GameObjectPool : public engine::Component {
 public:
  // The live pool, else the pool component of the object "_GameObjectPool" (found or made).
  static engine::Ref<GameObjectPool> Instance();

  // A later pool replaces an earlier one; there is no duplicate check.
  void Awake() override;
  void OnDestroy() override;

  // GameObjectHelper::GetGameObject over `gameObjects`.
  engine::Ref<engine::GameObject> Find(std::string_view name);
  // The T component of Find(name), added when missing; absent (and logged) when the name
  // resolves to no object.
  template <class T>
  engine::Ref<T> FindComponent(std::string_view name) {
    auto go = Find(name);
    if (!go) LogMissing(name);
    return Zb::Components::ComponentHelper::Get<T>(go);
  }
  // Duplicates allowed.
  void Add(engine::Ref<engine::GameObject> go) { gameObjects.push_back(go); }
  // Removes the first occurrence.
  void Remove(const engine::Ref<engine::GameObject>& go);

  std::vector<engine::Ref<engine::GameObject>> gameObjects;

 private:
  static void LogMissing(std::string_view name);
};
