/*
 * Fills the name map from the scene, looking a name up only when no live object is held for it.
 */
#include "core/game_object_map.h"

void GameObjectMap::SetGameObjectNames(const std::vector<std::string>& gameObjectNames) {
  for (const auto& name : gameObjectNames) AddGameObjectName(name);
}

void GameObjectMap::AddGameObjectName(std::string_view gameObjectName) {
  if (gameObjectName.empty()) return;
  if (auto it = goMap.find(gameObjectName); it != goMap.end() && it->second) return;
  // A miss stores an empty reference, so adding the name again retries the lookup.
  goMap[std::string(gameObjectName)] = engine::GameObject::Find(gameObjectName);
}
