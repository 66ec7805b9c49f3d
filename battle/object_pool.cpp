/*
 * Keeps idle scene objects in a queue, with a set of their instance ids beside it to refuse
 * duplicates.
 */
#include "battle/object_pool.h"

#include "core/game_object_extension.h"

namespace battle {

engine::Ref<engine::GameObject> ObjectPool::Take(const engine::Vector3& position) {
  while (!list_.empty()) {
    engine::Ref<engine::GameObject> g = list_.front();
    list_.pop_front();
    if (!g) continue;  // died with its scene; drop it
    waiting_.erase(g->GetInstanceID());
    g->transform().position(position);
    GameObjectExtension::SetActiveRecursive(g, true);
    return g;
  }
  // Dead entries were dropped without erasing their ids, as a dead reference cannot be asked for
  // one. The list is empty here, so every id left is stale.
  waiting_.clear();
  return {};
}

bool ObjectPool::Give(const engine::Ref<engine::GameObject>& g) {
  if (!g) return false;
  if (!waiting_.insert(g->GetInstanceID()).second) return false;
  list_.push_back(g);
  GameObjectExtension::SetActiveRecursive(g, false);
  return true;
}

bool ObjectPool::Contains(const engine::Ref<engine::GameObject>& g) const {
  return g && waiting_.count(g->GetInstanceID()) > 0;
}

}  // namespace battle
