#pragma once
// Scene objects looked up once by name and kept under it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"

class GameObjectMap {
 public:
  GameObjectMap() { Init(); }
  explicit GameObjectMap(const std::vector<std::string>& gameObjectNames) {
    Init();
    SetGameObjectNames(gameObjectNames);
  }

  void Init() { goMap.clear(); }
  void SetGameObjectNames(const std::vector<std::string>& gameObjectNames);
  // An empty name is ignored; a live entry is kept; otherwise the scene lookup is stored.
  void AddGameObjectName(std::string_view gameObjectName);

  std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> goMap;
};
