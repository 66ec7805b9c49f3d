#pragma once
// Zb.Events.IEvent: the marker of everything posted on the type-keyed bus.
#include <concepts>

#include "library/delegate.h"

namespace Zb::Events {

class IEvent {
 public:
  virtual ~IEvent() = default;
};

template <class T>
concept EventType = std::derived_from<T, IEvent>;

// Subscribers of events of type T: listeners are told, handlers may consume (return true).
template <class T>
using Listener = Delegate<void(const T&)>;
template <class T>
using EventHandler = Delegate<bool(const T&)>;

}  // namespace Zb::Events
