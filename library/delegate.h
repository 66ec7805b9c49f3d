#pragma once
// Zb::Delegate<R(Args...)>: a callable that compares equal to its copies, so that subscriptions can
// be taken out again. Two delegates of one object and member function, or of one free function,
// are equal however they were made; a delegate made from any other callable (a lambda) equals only
// its own copies.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace Zb {

// What makes two delegates equal, shared by every signature so that a delegate can be re-typed.
struct DelegateKey {
  const void* target = nullptr;
  std::type_index kind = typeid(void);
  std::array<unsigned char, 32> bytes{};

  bool operator==(const DelegateKey&) const = default;
};

template <class Sig>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  Delegate() = default;
  Delegate(std::nullptr_t) {}

  // A free function: equal to every delegate of the same function.
  Delegate(R (*function)(Args...)) {
    if (!function) return;
    fn_ = function;
    key_.kind = typeid(function);
    static_assert(sizeof(function) <= sizeof(key_.bytes));
    std::memcpy(key_.bytes.data(), &function, sizeof(function));
  }

  // Any other callable: a new identity, kept by copies.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Delegate> && !std::is_pointer_v<std::remove_cvref_t<F>> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, Args...>)
  Delegate(F&& callable) : fn_(std::forward<F>(callable)) {
    if (!fn_) return;
    static std::atomic<std::uint64_t> last{0};
    const std::uint64_t id = ++last;
    key_.kind = typeid(Delegate);
    std::memcpy(key_.bytes.data(), &id, sizeof(id));
  }

  // A member function of an object: equal to every delegate of the same object and member.
  template <class T, class M>
    requires std::is_member_function_pointer_v<M>
  Delegate(T* target, M method) {
    if (!target || !method) return;
    fn_ = [target, method](Args... args) -> R { return std::invoke(method, target, std::forward<Args>(args)...); };
    key_.target = target;
    key_.kind = typeid(M);
    static_assert(sizeof(M) <= sizeof(DelegateKey{}.bytes));
    std::memcpy(key_.bytes.data(), &method, sizeof(M));
  }

  // A delegate of another signature that keeps `source`'s identity (used to store subscriptions of
  // several event types in one table).
  template <class S>
  static Delegate Retyped(const Delegate<S>& source, Function fn) {
    Delegate d;
    if (!source) return d;
    d.fn_ = std::move(fn);
    d.key_ = source.key();
    return d;
  }

  // Throws std::bad_function_call when empty.
  R operator()(Args... args) const { return fn_(std::forward<Args>(args)...); }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  bool operator==(const Delegate& other) const {
    if (!fn_ || !other.fn_) return !fn_ && !other.fn_;
    return key_ == other.key_;
  }
  bool operator==(std::nullptr_t) const { return !fn_; }

  const DelegateKey& key() const { return key_; }

 private:
  Function fn_;
  DelegateKey key_;
};

}  // namespace Zb
