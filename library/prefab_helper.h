#pragma once
// Zb.Res.PrefabHelper: populates a scene from the templates its parameter object lists, merging the
// meshes of the copies to save draw calls.
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ref.h"
#include "library/load_prefab.h"
#include "library/scene_manager.h"

namespace Zb::Res {

class PrefabHelper {
 public:
  // LoadPrefab of the scene's parameter object when it lists templates; otherwise nothing.
  static void LoadPrefab(Scenes::SceneManager& sceneManager, const std::string& sceneName);
  // Creates the listed copies in order, each named and attached to its parent (keeping its place in
  // the world): Alone copies are merged at once, All copies together after the list. An entry
  // whose template or parent cannot be found is skipped with one log line; nothing is copied for it.
  static void LoadPrefab(const Scenes::LoadPrefab* loadPrefab);
  // Merges the active mesh filters of the object and its descendants on a new "Mesh Merger" object
  // (made even when there is nothing to merge); the sources stay in the scene.
  static engine::Ref<engine::GameObject> MergeObject(engine::Ref<engine::GameObject> gameObject);
  // The same for several objects, in list order, on one "Mesh Merger" object.
  static engine::Ref<engine::GameObject> MergeObject(const std::vector<engine::Ref<engine::GameObject>>& gameObjects);
};

}  // namespace Zb::Res
