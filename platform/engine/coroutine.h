#pragma once
// Coroutines: a C++20 coroutine type that the engine's scheduler resumes each frame and that can
// also be driven by hand as an enumerator (MoveNext / Current).
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <variant>

#include "engine/value.h"

namespace engine {

struct NextFrame {};
struct WaitForSeconds {
  float seconds = 0.f;  // game time: frozen while time scale is 0
};
struct WaitForSecondsRealtime {
  float seconds = 0.f;
};
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitWhile {
  std::function<bool()> condition;
};

// What a coroutine yielded. A plain Value (any payload) waits one frame when scheduled.
using YieldInstruction = std::variant<NextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitUntil, WaitWhile, Value>;

class Coroutine {
 public:
  struct promise_type {
    YieldInstruction current = NextFrame{};
    std::unique_ptr<Coroutine> child;
    std::exception_ptr error;
    std::exception_ptr child_error;

    Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always yield_value(std::nullptr_t) {
      current = NextFrame{};
      return {};
    }
    template <class Y>
      requires std::is_constructible_v<YieldInstruction, Y&&>
    std::suspend_always yield_value(Y&& y) {
      current = YieldInstruction(std::forward<Y>(y));
      return {};
    }

    struct ChildAwaiter {
      promise_type* promise;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      // An exception of the awaited coroutine surfaces at the co_await.
      void await_resume() const {
        if (promise->child_error) {
          auto e = promise->child_error;
          promise->child_error = nullptr;
          std::rethrow_exception(e);
        }
      }
    };
    ChildAwaiter await_transform(Coroutine&& c) {
      child = std::make_unique<Coroutine>(std::move(c));
      return ChildAwaiter{this};
    }
  };

  Coroutine() = default;
  Coroutine(Coroutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      Release();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() { Release(); }

  // Runs to the next yield. False once the body has finished; rethrows what the body threw.
  bool MoveNext();
  // The instruction of the last yield (of the innermost awaited coroutine).
  const YieldInstruction& Current() const;
  bool done() const { return !h_ || h_.done(); }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  explicit Coroutine(std::coroutine_handle<promise_type> h) : h_(h) {}
  void Release() {
    if (h_) h_.destroy();
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_{};
};

}  // namespace engine
