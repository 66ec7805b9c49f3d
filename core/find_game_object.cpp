/*
 * Climbs from an object to its topmost transform and wraps that transform's owner in a Ref.
 */
#include "core/find_game_object.h"

#include "engine/transform.h"

engine::Ref<engine::GameObject> FindGameObject::GetRootGameObject(engine::Ref<engine::GameObject> gameObject) {
  if (!gameObject) return {};
  return engine::Ref<engine::GameObject>(&gameObject->transform().root().gameObject());
}
