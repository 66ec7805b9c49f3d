#pragma once
// Finding and creating scene objects by name.
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"

class GameObjectHelper {
 public:
  // Sets the layer of the object, then of each child in child order, depth first.
  static void SetLayerRecursively(engine::Ref<engine::GameObject> gameObject, int newLayer);

  // `gameObject` when present, else the scene's active object of that name (absent when none).
  static engine::Ref<engine::GameObject> Find(std::string_view name, engine::Ref<engine::GameObject> gameObject = {});
  // As Find, else a new empty object with that name.
  static engine::Ref<engine::GameObject> FindOrNew(std::string_view name, engine::Ref<engine::GameObject> gameObject);
  static engine::Ref<engine::GameObject> FindOrNew(std::string_view name);
  // The object at the child path `path` below `parent`; otherwise a new empty child of `parent`
  // named `name` (not `path`). Without a parent the new object is a root object.
  static engine::Ref<engine::GameObject> FindOrNew(std::string_view name, std::string_view path,
                                                   engine::Ref<engine::GameObject> parent);

  // First live entry of `list` with a non-empty name equal to `name`; on a miss, the scene
  // lookup of the name, which is appended to `list` (an absent result too) and returned.
  static engine::Ref<engine::GameObject> GetGameObject(std::string_view name,
                                                       std::vector<engine::Ref<engine::GameObject>>& list);
};
