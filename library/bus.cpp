/*
 * Delivers events by type, first to handlers, which can claim an event, and then to listeners if
 * none did. Each type has its own shared lists, made on first use, and a running delivery holds on
 * to the list it works through. A delayed post waits in a coroutine on a component and then takes
 * the same path.
 */
#include "library/bus.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/dev.h"
#include "engine/coroutine.h"

namespace Zb::Events {
namespace {

// The weak pointer tells whether the bus still exists after the wait, as the raw pointer can't.
// The shared event keeps its data alive until then.
engine::Coroutine DelayedPost(std::weak_ptr<int> alive, Bus* bus, std::type_index type,
                              std::shared_ptr<const IEvent> theEvent, float delaySec) {
  co_yield engine::WaitForSeconds{delaySec};
  if (alive.lock()) bus->Post(type, *theEvent);
}

template <class List, class D>
void AddUnique(List& list, const D& d) {
  // Empty and repeated entries are dropped, so registering twice still gives one call, and one
  // removal is enough.
  if (d && std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
}

template <class List, class D>
void RemoveOne(List& list, const D& d) {
  auto it = std::find(list.begin(), list.end(), d);
  if (it != list.end()) list.erase(it);
}

}  // namespace

// The number is never read; the pointer's lifetime stands for that of the bus.
Bus::Bus() : alive_(std::make_shared<int>(0)) {}
Bus::~Bus() = default;

Bus::Listeners Bus::GetEventListeners(std::type_index type) {
  auto& list = eventsTable[type];
  if (!list) list = std::make_shared<std::vector<ErasedListener>>();
  return list;
}

Bus::Handlers Bus::GetHandlers(std::type_index type) {
  auto& list = handlersTable[type];
  if (!list) list = std::make_shared<std::vector<ErasedHandler>>();
  return list;
}

void Bus::Register(std::type_index type, const ErasedListener& listener) { AddUnique(*GetEventListeners(type), listener); }
void Bus::Unregister(std::type_index type, const ErasedListener& listener) { RemoveOne(*GetEventListeners(type), listener); }
void Bus::RegisterHandler(std::type_index type, const ErasedHandler& handler) { AddUnique(*GetHandlers(type), handler); }
void Bus::UnregisterHandler(std::type_index type, const ErasedHandler& handler) { RemoveOne(*GetHandlers(type), handler); }

// All handlers get a turn even after one has claimed the event. The size is read anew each time,
// so a handler added meanwhile is called too.
bool Bus::OnHandle(std::type_index type, const IEvent& theEvent) {
  Handlers handlers = GetHandlers(type);
  bool handled = false;
  for (std::size_t i = 0; i < handlers->size(); ++i) {
    ErasedHandler h = (*handlers)[i];  // a copy: the handler may change the list
    if (h(theEvent)) handled = true;
  }
  return handled;
}

void Bus::Post(std::type_index type, const IEvent& theEvent) {
  if (OnHandle(type, theEvent)) return;
  Listeners listeners = GetEventListeners(type);
  const std::size_t count = listeners->size();
  // Runs from the newest to the oldest: A, B, C registered in that order are called C, B, A. A
  // listener merely added during the post lies past the starting count and waits for the next one.
  for (std::size_t i = count; i-- > 0;) {
    // A listener that took others out shortens the list; the entries gone are skipped.
    if (i >= listeners->size()) continue;
    // Copied so that the callable stays alive if the listener unregisters itself while it runs.
    ErasedListener l = (*listeners)[i];
    try {
      l(theEvent);
    } catch (const std::exception& e) {
      // Logged and not passed on, so one failing listener doesn't keep the event from the others.
      Dev::Log::E(e);
    } catch (...) {
      Dev::Log::E("Bus.Post: a listener failed with an unknown error");
    }
  }
}

void Bus::Post(std::type_index type, std::shared_ptr<const IEvent> theEvent, float delaySec,
               engine::Ref<engine::Component> component) {
  // The component is used unchecked, so it must be set.
  component->StartCoroutine(DelayedPost(alive_, this, type, std::move(theEvent), delaySec));
}

// Empties the shared list itself, so a post running for this type calls no further listeners.
// ClearAll instead drops the lists from the table, and a running post goes on through the one it
// holds.
void Bus::Clear(std::type_index type) { GetEventListeners(type)->clear(); }
void Bus::ClearHandler(std::type_index type) { GetHandlers(type)->clear(); }
void Bus::ClearAll() { eventsTable.clear(); }
void Bus::ClearHandlerAll() { handlersTable.clear(); }

}  // namespace Zb::Events
