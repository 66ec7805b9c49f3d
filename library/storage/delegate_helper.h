#pragma once
// Handlers of classes that keep their events in a keyed handler list: a non-public instance
// property "Events" holding a sys::EventHandlerList, and per event a static non-public field named
// like the event holding its sys::EventKey.
#include <optional>
#include <string>
#include <vector>

#include "library/storage/reflection.h"

namespace Zb::Qn::Delegates {

class DelegateHelper {
 public:
  // The handlers of t's event in call order; none when the class does not keep its events so or
  // nothing is attached.
  template <class T>
  static std::optional<std::vector<sys::DelegatePtr>> GetObjectEventList(const T* t, const std::string& eventName) {
    if (!t) return std::nullopt;
    return GetObjectEventList(sys::TypeOf<T>(), sys::ObjectRef::Of(*t), eventName);
  }
  // Detaches every listed handler through the event's own remove operation.
  template <class T>
  static void RemoveEvent(T* t, const std::string& eventName) {
    if (!t) return;
    RemoveEvent(sys::TypeOf<T>(), sys::ObjectRef::Of(*t), eventName);
  }

  static std::optional<std::vector<sys::DelegatePtr>> GetObjectEventList(const sys::Type& type, const sys::ObjectRef& t,
                                                                          const std::string& eventName);
  static void RemoveEvent(const sys::Type& type, const sys::ObjectRef& t, const std::string& eventName);
};

}  // namespace Zb::Qn::Delegates
