/*
 * Looks objects up by reference, scene name, child path or a caller's list, and creates one when a
 * FindOrNew call finds nothing. The FindOrNew forms without a path build on Find, while the path
 * form searches only below its parent. No state is kept here; the list used by GetGameObject
 * belongs to the caller.
 */
#include "core/game_object_helper.h"

#include <exception>

#include "core/dev.h"
#include "engine/transform.h"

void GameObjectHelper::SetLayerRecursively(engine::Ref<engine::GameObject> gameObject, int newLayer) {
  if (!gameObject) return;
  gameObject->layer(newLayer);
  for (engine::Transform* child : gameObject->transform().children())
    SetLayerRecursively(engine::Ref<engine::GameObject>(&child->gameObject()), newLayer);
}

engine::Ref<engine::GameObject> GameObjectHelper::Find(std::string_view name, engine::Ref<engine::GameObject> gameObject) {
  if (gameObject) return gameObject;
  return engine::GameObject::Find(name);
}

engine::Ref<engine::GameObject> GameObjectHelper::FindOrNew(std::string_view name,
                                                            engine::Ref<engine::GameObject> gameObject) {
  if (auto found = Find(name, gameObject)) return found;
  return engine::GameObject::Create(std::string(name));
}

// The absent reference makes Find skip its shortcut and search the scene by name.
engine::Ref<engine::GameObject> GameObjectHelper::FindOrNew(std::string_view name) { return FindOrNew(name, {}); }

engine::Ref<engine::GameObject> GameObjectHelper::FindOrNew(std::string_view name, std::string_view path,
                                                            engine::Ref<engine::GameObject> parent) {
  if (!parent) return engine::GameObject::Create(std::string(name));
  if (engine::Transform* t = parent->transform().Find(path)) return engine::Ref<engine::GameObject>(&t->gameObject());
  return engine::GameObject::Create(std::string(name), &parent->transform());
}

engine::Ref<engine::GameObject> GameObjectHelper::GetGameObject(std::string_view name,
                                                                std::vector<engine::Ref<engine::GameObject>>& list) {
  for (const auto& entry : list) {
    try {
      engine::GameObject* go = entry.get();
      // Nameless entries never match, so an empty name always falls through to the scene lookup.
      if (!go || go->name().empty()) continue;
      if (go->name() == name) return entry;
    } catch (const std::exception& e) {
      // The catch sits inside the loop, so an entry that throws is logged and the search goes on
      // with the next one.
      Dev::Log::E(e);
    }
  }
  auto found = engine::GameObject::Find(name);
  list.push_back(found);
  return found;
}
