/*
 * Walks an object tree depth first and calls back for each object. Walk and WalkBelow differ only
 * in the self flag, which applies to the root alone, since the recursion passes true for
 * everything below.
 */
#include "lobby/name_walk.h"

#include <vector>

#include "engine/transform.h"

namespace lobby {
namespace {

void Visit(engine::GameObject& go, Order order, const std::function<void(engine::GameObject&)>& visit, bool self) {
  if (self && order == Order::PreOrder) visit(go);
  // The children as they are now: a visit may add objects below.
  std::vector<engine::Ref<engine::GameObject>> children;
  for (engine::Transform* c : go.transform().children()) children.emplace_back(&c->gameObject());
  // The list holds Refs, so a child destroyed by an earlier visit reads as none and is skipped.
  for (auto& c : children)
    if (c) Visit(*c, order, visit, true);
  if (self && order == Order::ChildrenFirst) visit(go);
}

}  // namespace

void Walk(engine::GameObject& root, Order order, const std::function<void(engine::GameObject&)>& visit) {
  Visit(root, order, visit, true);
}

void WalkBelow(engine::GameObject& root, Order order, const std::function<void(engine::GameObject&)>& visit) {
  Visit(root, order, visit, false);
}

}  // namespace lobby
