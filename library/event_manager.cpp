/*
 * Holds the single EventManager, made by the first Instance call and dropped by a registered
 * reset.
 */
#include "library/event_manager.h"

#include "engine/reset.h"

namespace Zb::Events {
namespace {

std::unique_ptr<EventManager>& sEventManager() {
  static std::unique_ptr<EventManager> instance;
  return instance;
}

// After a reset the next Instance call builds a new manager with a new Bus, without the old
// subscriptions.
const engine::StaticResetter kReset("Zb.Events.EventManager", [] { sEventManager().reset(); });

}  // namespace

EventManager& EventManager::Instance() {
  auto& s = sEventManager();
  if (!s) s = std::make_unique<EventManager>();
  return *s;
}

EventManager::EventManager() : owned_(std::make_unique<Bus>()), bus(owned_.get()), busHandler(owned_.get()) {}
EventManager::~EventManager() = default;

}  // namespace Zb::Events
