#pragma once
// Showing and hiding whole subtrees.
#include "engine/game_object.h"

class GameObjectExtension {
 public:
  // Sets the own active flag of `go` and of every descendant to `state` (so a child hidden on its
  // own is shown again by a recursive show). Returns `go`, an absent one included.
  static engine::Ref<engine::GameObject> SetActiveRecursive(engine::Ref<engine::GameObject> go, bool state);
};
