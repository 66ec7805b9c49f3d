#pragma once
#include "engine/game_object.h"

class FindGameObject {
 public:
  // The topmost ancestor (the object itself when it has no parent); absent for an absent object.
  static engine::Ref<engine::GameObject> GetRootGameObject(engine::Ref<engine::GameObject> gameObject);
};
