#pragma once
// battle::Link<T>: engine::Ref with the target type allowed to be incomplete where the member is
// declared. The battle's components point at each other in cycles (a ship at its gun battery and
// the battery back at its ship), and engine::Ref checks its target type at declaration; a Link
// checks it where it is used. Same handle, same meaning: none once the target is destroyed, and
// a copy made while a clone is built points into the clone.
#include <cstddef>
#include <typeinfo>

#include "engine/object.h"
#include "engine/ref.h"

namespace battle {

template <class T>
class Link {
 public:
  Link() = default;
  Link(std::nullptr_t) {}
  Link(T* p) : h_(p ? HandleOf(p) : engine::Handle{}) {}
  Link(T& p) : h_(HandleOf(&p)) {}
  template <class U>
  Link(const engine::Ref<U>& r) : h_(engine::Ref<T>(r).handle()) {}
  Link(const Link& other) : h_(engine::detail::Remap(other.h_)) {}
  Link& operator=(const Link& other) {
    h_ = engine::detail::Remap(other.h_);
    return *this;
  }
  Link& operator=(std::nullptr_t) {
    h_ = {};
    return *this;
  }

  T* get() const {
    engine::Object* o = engine::detail::Resolve(h_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const {
    T* p = get();
    if (!p) engine::ThrowMissingReference(typeid(T));
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  operator engine::Ref<T>() const { return engine::Ref<T>(get()); }
  engine::Ref<T> ref() const { return engine::Ref<T>(get()); }
  engine::Handle handle() const { return h_; }

  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const Link& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  static engine::Handle HandleOf(T* p) { return static_cast<engine::Object*>(p)->handle(); }
  engine::Handle h_{};
};

}  // namespace battle
