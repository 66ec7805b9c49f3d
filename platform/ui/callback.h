#pragma once
// ui::Callback: an ordered list of run-time subscriptions (the toolkit's delegates).
//
// Subscriptions are made by code while the game runs, so they are not part of an object's data:
// a copied component (Instantiate) starts with an empty list, and its own Awake subscribes again.
// Handlers run in the order added over a snapshot, so a handler may add or remove handlers; one
// that throws is logged and the rest still run.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace ui {

template <class... Args>
class Callback {
 public:
  using Fn = std::function<void(Args...)>;

  Callback() = default;
  Callback(const Callback&) {}
  Callback& operator=(const Callback&) = delete;

  // Adds a handler; the id removes it again.
  int Add(Fn fn) {
    if (!fn) return 0;
    handlers_.push_back({next_id_, std::move(fn)});
    return next_id_++;
  }
  Callback& operator+=(Fn fn) {
    Add(std::move(fn));
    return *this;
  }
  // Replaces every handler by this one.
  void Set(Fn fn) {
    handlers_.clear();
    Add(std::move(fn));
  }
  bool Remove(int id) {
    return std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; }) > 0;
  }
  void Clear() { handlers_.clear(); }
  bool empty() const { return handlers_.empty(); }
  std::size_t size() const { return handlers_.size(); }

  void operator()(Args... args) const {
    if (handlers_.empty()) return;
    std::vector<Entry> snapshot = handlers_;
    for (const Entry& e : snapshot) {
      try {
        e.fn(args...);
      } catch (const std::exception& ex) {
        engine::Log::Error("ui", std::string("callback failed: ") + ex.what());
      }
    }
  }

 private:
  struct Entry {
    int id;
    Fn fn;
  };
  std::vector<Entry> handlers_;
  int next_id_ = 1;
};

// A member that a copy of its component does not take over: run-time state such as "already
// subscribed to that view". The copy starts from a default value.
template <class T>
struct NotCopied {
  T value{};
  NotCopied() = default;
  NotCopied(const NotCopied&) {}
  NotCopied& operator=(const NotCopied&) = delete;
};

}  // namespace ui
