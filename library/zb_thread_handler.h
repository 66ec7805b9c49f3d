#pragma once
// ZbThreadHandler: runs work on a new worker thread per call and hands the result to a callback on
// the main thread. Results wait in one process-wide queue under one (re-entrant) lock; each frame
// in which results wait the component starts one more draining step, and every live draining step
// delivers one result per frame, oldest first, while holding the lock. Errors of the work, of
// queuing and of callbacks are logged as "ThreadHandler:" + the error; a failed work still gets
// its callback, with no result. Workers are joined once ended, at the reset point (which drops
// their results) and at exit; a callback must not wait for one.
#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "core/singleton_script.h"
#include "engine/coroutine.h"

class RunInThread {
 public:
  virtual ~RunInThread() = default;
  virtual std::any Run() = 0;
};

template <class T>
class FuncRunInThread : public RunInThread {
 public:
  explicit FuncRunInThread(std::function<T()> f) : func(std::move(f)) {}
  std::any Run() override {
    if constexpr (std::is_void_v<T>) {
      func();
      return {};
    } else {
      return std::any(func());
    }
  }
  std::function<T()> func;
};

class ThreadCallback {
 public:
  virtual ~ThreadCallback() = default;
  virtual void Callback(const std::any& obj) = 0;
};

// Gives the result as a T. No result becomes T's empty value where T has one (a pointer, an
// optional, a function); for any other T it is an error, as is a result of another type.
template <class T>
class ActionCallback : public ThreadCallback {
 public:
  explicit ActionCallback(std::function<void(T)> a) : action(std::move(a)) {}
  void Callback(const std::any& obj) override {
    if (!obj.has_value()) {
      if constexpr (std::is_constructible_v<T, std::nullptr_t>) {
        action(T(nullptr));
      } else if constexpr (requires { T(std::nullopt); }) {
        action(T(std::nullopt));
      } else {
        throw std::invalid_argument("no result to give as a value");
      }
      return;
    }
    action(std::any_cast<T>(obj));
  }
  std::function<void(T)> action;
};

// Whom a result is for: none (always delivered), an engine object (dropped once it is destroyed)
// or a shared object (dropped once its last holder lets go). Checked on the main thread.
class ResultOwner {
 public:
  ResultOwner() = default;
  template <class U>
  ResultOwner(const engine::Ref<U>& ref) : handle_(ref.handle()), kind_(Kind::Engine) {}
  template <class U>
  ResultOwner(const std::shared_ptr<U>& shared) : weak_(shared), kind_(Kind::Shared) {}

  bool Gone() const;

 private:
  enum class Kind { None, Engine, Shared };
  engine::Handle handle_{};
  std::weak_ptr<const void> weak_;
  Kind kind_ = Kind::None;
};

class ZbThreadHandler : public Zb::Qn::SingletonScript<ZbThreadHandler> {
 public:
  struct CallbackResult {
    std::shared_ptr<ThreadCallback> threadCallback;
    std::any result;
    ResultOwner owner;
  };

  // Both arguments are required (std::invalid_argument otherwise).
  void Run(std::shared_ptr<RunInThread> runInThread, std::shared_ptr<ThreadCallback> callback, ResultOwner owner = {});
  // Without a callback the work runs and its result is dropped.
  template <class T>
  void Run(std::function<T()> runInThread) {
    Run<T>(std::move(runInThread), std::function<void(T)>{});
  }
  // A callback that reaches into an object (a component's `this`) names it as the owner: once the
  // owner is gone its result is dropped, never delivered.
  template <class T>
  void Run(std::function<T()> runInThread, std::function<void(T)> callback, ResultOwner owner = {}) {
    std::shared_ptr<ThreadCallback> cb;
    if (callback) cb = std::make_shared<ActionCallback<T>>(std::move(callback));
    StartWorker(std::make_shared<FuncRunInThread<T>>(std::move(runInThread)), std::move(cb), std::move(owner));
  }

  void Update() override;

  // Results waiting to be delivered (tools and tests).
  static std::size_t Pending();
  // Blocks until at least `count` results wait (tests: no timed waits).
  static void WaitForPending(std::size_t count);
  // Worker threads not yet joined.
  static std::size_t Workers();

 private:
  static void StartWorker(std::shared_ptr<RunInThread> work, std::shared_ptr<ThreadCallback> callback,
                          ResultOwner owner);
  static void AddCallback(std::shared_ptr<ThreadCallback> callback, std::any result, ResultOwner owner);
  static engine::Coroutine Drain();
};
