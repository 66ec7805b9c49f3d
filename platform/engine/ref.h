#pragma once
// engine::Ref<T>: the only way game code holds an engine object or component.
#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/object.h"

namespace engine {

[[noreturn]] void ThrowMissingReference(const std::type_info& type);

template <class T>
class Ref {
  // T may be incomplete where a Ref is declared (objects that point at each other); it must be
  // complete where the Ref is dereferenced.
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : h_(p ? p->handle() : Handle{}) {}
  Ref(T& p) : h_(p.handle()) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : h_(other.handle()) {}
  // Copies made while a clone is built point at the clone when their target is inside it.
  Ref(const Ref& other) : h_(detail::Remap(other.h_)) {}
  Ref& operator=(const Ref& other) {
    h_ = detail::Remap(other.h_);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    h_ = {};
    return *this;
  }

  // Builds a typed handle from an untyped one; none when the target is not a T.
  static Ref FromHandle(Handle h) {
    Ref r;
    if (Object* o = detail::Resolve(h); o && dynamic_cast<T*>(o)) r.h_ = h;
    return r;
  }

  T* get() const {
    static_assert(std::is_base_of_v<Object, T>, "Ref holds engine objects only");
    Object* o = detail::Resolve(h_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const {
    T* p = get();
    if (!p) ThrowMissingReference(typeid(T));
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }

  Handle handle() const { return h_; }

  template <class U>
  Ref<U> As() const {
    T* p = get();
    return Ref<U>(p ? dynamic_cast<U*>(p) : nullptr);
  }

  // A destroyed target equals none, as an empty handle does.
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const Object*>(get()) == static_cast<const Object*>(other.get());
  }
  template <class U>
  bool operator==(const U* other) const {
    return static_cast<const Object*>(get()) == static_cast<const Object*>(other);
  }

 private:
  Handle h_{};
};

}  // namespace engine
