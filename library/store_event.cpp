/*
 * Builds a store event that carries only its type and posts it on the shared bus.
 */
#include "library/store_event.h"

#include "library/event_manager.h"

namespace Zb::Stores {

void StoreEvent::Post(StoreEventType storeEventType) {
  StoreEvent e;
  e.storeEventType = storeEventType;
  Events::EventManager::Instance().Post(e);
}

}  // namespace Zb::Stores
