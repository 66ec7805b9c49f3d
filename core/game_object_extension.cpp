#include "core/game_object_extension.h"

#include <vector>

#include "engine/transform.h"

namespace {

void Collect(engine::GameObject& go, std::vector<engine::Ref<engine::GameObject>>& out) {
  for (engine::Transform* child : go.transform().children()) {
    out.emplace_back(&child->gameObject());
    Collect(child->gameObject(), out);
  }
}

}  // namespace

engine::Ref<engine::GameObject> GameObjectExtension::SetActiveRecursive(engine::Ref<engine::GameObject> go,
                                                                        bool state) {
  if (!go) return go;
  // Callbacks may reparent or destroy objects: take the subtree first.
  std::vector<engine::Ref<engine::GameObject>> below;
  Collect(*go, below);
  // Showing: descendants first, so the root's activation wakes the subtree once, in hierarchy
  // order. Hiding: the root first, for the same reason.
  if (state) {
    for (auto& g : below)
      if (g) g->SetActive(true);
    go->SetActive(true);
  } else {
    go->SetActive(false);
    for (auto& g : below)
      if (g) g->SetActive(false);
  }
  return go;
}
