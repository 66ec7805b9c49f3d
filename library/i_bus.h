#pragma once
// Zb.Events.IBus: listeners keyed by the event type named at the call (not the posted object's
// run-time type). The typed operations are front ends of the type-erased virtual ones.
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "engine/component.h"
#include "engine/ref.h"
#include "library/i_event.h"

namespace Zb::Events {

using ErasedListener = Listener<IEvent>;

class IBus {
 public:
  virtual ~IBus() = default;

  template <EventType T>
  void Register(const Listener<T>& listener) {
    Register(typeid(T), Erase(listener));
  }
  template <EventType T>
  void Unregister(const Listener<T>& listener) {
    Unregister(typeid(T), Erase(listener));
  }
  // Dispatches at once: handlers first, then (unless one consumed it) listeners.
  template <EventType T>
  void Post(const T& theEvent) {
    Post(typeid(T), static_cast<const IEvent&>(theEvent));
  }
  // Dispatches a copy of the event (as a T) after `delaySec` seconds of game time, from a coroutine
  // of `component`: nothing is posted when the component's object goes first.
  template <EventType T>
  void Post(const T& theEvent, float delaySec, engine::Ref<engine::Component> component) {
    Post(typeid(T), std::shared_ptr<const IEvent>(std::make_shared<const T>(theEvent)), delaySec, component);
  }
  template <EventType T>
  void Clear() {
    Clear(typeid(T));
  }
  virtual void ClearAll() = 0;

  virtual void Register(std::type_index type, const ErasedListener& listener) = 0;
  virtual void Unregister(std::type_index type, const ErasedListener& listener) = 0;
  virtual void Post(std::type_index type, const IEvent& theEvent) = 0;
  virtual void Post(std::type_index type, std::shared_ptr<const IEvent> theEvent, float delaySec,
                    engine::Ref<engine::Component> component) = 0;
  virtual void Clear(std::type_index type) = 0;

 private:
  template <class T>
  static ErasedListener Erase(const Listener<T>& listener) {
    return ErasedListener::Retyped(listener, [listener](const IEvent& e) { listener(static_cast<const T&>(e)); });
  }
};

}  // namespace Zb::Events
