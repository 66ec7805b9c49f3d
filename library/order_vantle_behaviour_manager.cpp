/*
 * Forwards the manager's own lifecycle steps to its listed components through one dispatch loop,
 * and keeps the list that sets their order. Registration and moves look an entry up by handle
 * first, so these methods do not list a component twice. They change the same vector that a pass
 * walks, so a component may call them from inside its own step.
 */
#include "library/order_vantle_behaviour_manager.h"

#include <algorithm>
#include <string>

#include "core/dev.h"

void OrderVantleBehaviourManager::Awake() {
  SingletonScript::Awake();
  Dispatch(&AbsOrderVantleBehaviour::OrderAwake);
}

void OrderVantleBehaviourManager::Start() { Dispatch(&AbsOrderVantleBehaviour::OrderStart); }
void OrderVantleBehaviourManager::Update() { Dispatch(&AbsOrderVantleBehaviour::OrderUpdate); }
void OrderVantleBehaviourManager::LateUpdate() { Dispatch(&AbsOrderVantleBehaviour::OrderLateUpdate); }
void OrderVantleBehaviourManager::OnDestroy() { Dispatch(&AbsOrderVantleBehaviour::OrderOnDestroy); }

void OrderVantleBehaviourManager::Dispatch(void (AbsOrderVantleBehaviour::*step)()) {
  // Indexed because a step may grow or shrink the vector, which would invalidate iterators.
  for (std::size_t i = 0; i < orderVantleBehaviours.size(); ++i) {
    AbsOrderVantleBehaviour* b = orderVantleBehaviours[i].get();
    // A component already marked for destruction is skipped even while its reference still
    // resolves.
    if (b && !b->destroying()) (b->*step)();
  }
}

void OrderVantleBehaviourManager::Register(engine::Ref<AbsOrderVantleBehaviour> b) {
  if (GetOrder(b) < 0) orderVantleBehaviours.push_back(std::move(b));
}

void OrderVantleBehaviourManager::Register(engine::Ref<AbsOrderVantleBehaviour> b, int order) {
  if (GetOrder(b) >= 0) return;
  // An order equal to the size is allowed and appends.
  if (order < 0 || order > static_cast<int>(orderVantleBehaviours.size())) {
    Dev::Log::E("OrderVantleBehaviourManager.Register: order " + std::to_string(order) + " is outside 0.." +
                std::to_string(orderVantleBehaviours.size()) + "; the component was not registered");
    return;
  }
  orderVantleBehaviours.insert(orderVantleBehaviours.begin() + order, std::move(b));
}

void OrderVantleBehaviourManager::Unregister(const engine::Ref<AbsOrderVantleBehaviour>& b) {
  const int i = GetOrder(b);
  if (i >= 0) orderVantleBehaviours.erase(orderVantleBehaviours.begin() + i);
}

int OrderVantleBehaviourManager::GetOrder(const engine::Ref<AbsOrderVantleBehaviour>& b) const {
  // Handles, not liveness: a destroyed entry is still found by its own handle.
  for (std::size_t i = 0; i < orderVantleBehaviours.size(); ++i)
    if (orderVantleBehaviours[i].handle() == b.handle()) return static_cast<int>(i);
  return -1;
}

engine::Ref<AbsOrderVantleBehaviour> OrderVantleBehaviourManager::GetItem(int order) const {
  if (order < 0 || order >= static_cast<int>(orderVantleBehaviours.size())) return {};
  return orderVantleBehaviours[static_cast<std::size_t>(order)];
}

void OrderVantleBehaviourManager::ChangeOrder(engine::Ref<AbsOrderVantleBehaviour> b, int order) {
  // Moved in place, so that a bad order leaves the entry where it was.
  const int from = GetOrder(b);
  if (from >= 0) ChangeOrder(from, order);
  else Register(std::move(b), order);
}

void OrderVantleBehaviourManager::ChangeOrder(int from, int to) {
  if (from < 0 || from >= static_cast<int>(orderVantleBehaviours.size())) return;
  // A copy keeps the entry at hand, since the erase below drops it from the list.
  auto item = orderVantleBehaviours[static_cast<std::size_t>(from)];
  orderVantleBehaviours.erase(orderVantleBehaviours.begin() + from);
  // Checked against the shortened list, so `to` is the final position. With [b, c, a], moving 0 to
  // 2 leaves [c, a] and inserts at 2, giving [c, a, b].
  if (to < 0 || to > static_cast<int>(orderVantleBehaviours.size())) {
    Dev::Log::E("OrderVantleBehaviourManager.ChangeOrder: order " + std::to_string(to) + " is outside 0.." +
                std::to_string(orderVantleBehaviours.size()) + "; the entry stays at " + std::to_string(from));
    // Nothing else has changed since the erase, so inserting at `from` restores the old order
    // exactly.
    orderVantleBehaviours.insert(orderVantleBehaviours.begin() + from, item);
    return;
  }
  orderVantleBehaviours.insert(orderVantleBehaviours.begin() + to, item);
}
