/*
 * Keeps the current pool in one file-wide reference, which Instance fills on demand, Awake
 * overwrites and OnDestroy clears, while lookups by name run over the pool's own list.
 */
#include "core/game_object_pool.h"

#include <algorithm>
#include <string>

#include "core/dev.h"
#include "core/game_object_helper.h"
#include "engine/reset.h"

namespace {
engine::Ref<GameObjectPool> sGameObjectPool;
const engine::StaticResetter kReset("GameObjectPool", [] { sGameObjectPool = nullptr; });
}  // namespace

engine::Ref<GameObjectPool> GameObjectPool::Instance() {
  if (sGameObjectPool) return sGameObjectPool;
  sGameObjectPool = Zb::Components::ComponentHelper::Get<GameObjectPool>(GameObjectHelper::FindOrNew("_GameObjectPool"));
  return sGameObjectPool;
}

void GameObjectPool::Awake() { sGameObjectPool = this; }

void GameObjectPool::OnDestroy() {
  // A later pool may have taken the slot in its Awake before this one dies; clearing without the
  // check would forget the live pool.
  if (sGameObjectPool == this) sGameObjectPool = nullptr;
}

engine::Ref<engine::GameObject> GameObjectPool::Find(std::string_view name) {
  return GameObjectHelper::GetGameObject(name, gameObjects);
}

void GameObjectPool::Remove(const engine::Ref<engine::GameObject>& go) {
  // Matched by handle, not by name, so another object of the same name is left alone.
  auto it = std::find_if(gameObjects.begin(), gameObjects.end(),
                         [&](const engine::Ref<engine::GameObject>& e) { return e.handle() == go.handle(); });
  if (it != gameObjects.end()) gameObjects.erase(it);
}

void GameObjectPool::LogMissing(std::string_view name) {
  Dev::Log::E("GameObjectPool.FindComponent: no object named '" + std::string(name) + "' in the pool or the scene");
}
