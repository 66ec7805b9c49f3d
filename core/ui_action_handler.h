#pragma once
// UIActionHandler: the click hub of the current scene. Every screen controller subscribes to
// onHandleAction at its creation and never unsubscribes; the hub is a scene object
// ("_UIActionHandler"), made on first use, that dies with its scene together with its
// subscriptions. A hub kept across loads (IsDontDestroy on a hub placed in a scene) would still hold
// the subscriptions of controllers that died with the old scene: a subscription therefore ends
// with its owner, and a handler whose owner is destroyed (or being destroyed) is never called.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ui_event.h"
#include "core/vantle_singleton_script.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ref.h"

namespace zB::UI {

// Subscriptions in subscription order, each with an owner (none: it lasts as long as the list)
// and a method name for removal and logs. Calls run over a snapshot: a handler added meanwhile
// waits for the next call, one removed meanwhile is not called; a handler that throws is logged
// and the others still run. Copies start empty: subscriptions are made at run time.
template <class Sig>
class HandlerList;

template <class R, class... Args>
class HandlerList<R(Args...)> {
 public:
  using Fn = std::function<R(Args...)>;

  explicit HandlerList(std::string name) : name_(std::move(name)) {}
  HandlerList(const HandlerList& other) : name_(other.name_) {}
  HandlerList& operator=(const HandlerList&) = delete;

  void Add(engine::Ref<engine::Component> owner, std::string method, Fn fn) {
    if (!fn) return;
    auto e = std::make_shared<Entry>();
    e->owner = owner;
    e->owned = static_cast<bool>(owner);
    e->method = std::move(method);
    e->fn = std::move(fn);
    entries_.push_back(std::move(e));
  }
  // Takes out the last subscription of this owner and method; false when there is none.
  bool Remove(const engine::Ref<engine::Component>& owner, std::string_view method) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      Entry& e = **it;
      if (!e.removed && e.method == method && e.owner == owner) {
        e.removed = true;
        entries_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  // Subscriptions whose owner still lives.
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += Live(*e) ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }

  // Calls every live subscription in order; results are dropped.
  void Invoke(Args... args) {
    if (entries_.empty()) return;
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !Live(*e); });
    const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (const auto& e : snapshot) {
      if (!Live(*e)) continue;
      try {
        e->fn(args...);
      } catch (const std::exception& ex) {
        engine::Log::Error("UIActionHandler", name_ + ": " + OwnerName(*e) + "." + e->method +
                                                  " failed (" + ex.what() + "); the other handlers still run");
      }
    }
  }

 private:
  struct Entry {
    engine::Ref<engine::Component> owner;
    bool owned = false;
    bool removed = false;
    std::string method;
    Fn fn;
  };

  static bool Live(const Entry& e) {
    if (e.removed) return false;
    if (!e.owned) return true;
    const engine::Component* c = e.owner.get();
    return c && !c->destroying();
  }
  static std::string OwnerName(const Entry& e) {
    const engine::Component* c = e.owner.get();
    return c ? c->gameObject().name() + ":" + c->type().short_name : std::string("(no owner)");
  }

  std::string name_;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace zB::UI

class UIActionHandler : public zB::Vantle::SingletonScript<UIActionHandler> {
 public:
  UIActionHandler() = default;

  // (uiAction, actionValue, uiEvent) -> handled; the hub ignores the answers.
  zB::UI::HandlerList<bool(zB::UI::UIAction, const std::string&, zB::UI::UIEvent&)> onHandleAction{"onHandleAction"};
  // (go, pressed); the game subscribes nothing here.
  zB::UI::HandlerList<void(engine::GameObject&, bool)> onPressed{"onPressed"};

  // Calls every subscriber in subscription order; the hub does not read the action itself.
  void HandleAction(zB::UI::UIAction uiAction, const std::string& actionValue, zB::UI::UIEvent& uiEvent);
  void HandlePressed(engine::GameObject& go, bool pressed);
};
