#pragma once
// Zb.Events.IBusHandler: handlers keyed by event type, asked before the listeners; one returning
// true consumes the event.
#include <typeindex>
#include <typeinfo>

#include "library/i_event.h"

namespace Zb::Events {

using ErasedHandler = EventHandler<IEvent>;

class IBusHandler {
 public:
  virtual ~IBusHandler() = default;

  template <EventType T>
  void RegisterHandler(const EventHandler<T>& handler) {
    RegisterHandler(typeid(T), Erase(handler));
  }
  template <EventType T>
  void UnregisterHandler(const EventHandler<T>& handler) {
    UnregisterHandler(typeid(T), Erase(handler));
  }
  // True when at least one handler of T took the event.
  template <EventType T>
  bool OnHandle(const T& theEvent) {
    return OnHandle(typeid(T), static_cast<const IEvent&>(theEvent));
  }
  template <EventType T>
  void ClearHandler() {
    ClearHandler(typeid(T));
  }
  virtual void ClearHandlerAll() = 0;

  virtual void RegisterHandler(std::type_index type, const ErasedHandler& handler) = 0;
  virtual void UnregisterHandler(std::type_index type, const ErasedHandler& handler) = 0;
  virtual bool OnHandle(std::type_index type, const IEvent& theEvent) = 0;
  virtual void ClearHandler(std::type_index type) = 0;

 private:
  template <class T>
  static ErasedHandler Erase(const EventHandler<T>& handler) {
    return ErasedHandler::Retyped(handler, [handler](const IEvent& e) { return handler(static_cast<const T&>(e)); });
  }
};

}  // namespace Zb::Events
