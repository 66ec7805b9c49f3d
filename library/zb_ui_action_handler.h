#pragma once
// ZbUIActionHandler: receives the actions of the library's widgets (Zb.UI.UIEvent) on "_UI",
// offers each to its subscribers first and otherwise carries it out itself: panels and popups
// through UISwitcher, scenes through the library's scene manager.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "library/delegate.h"
#include "library/ui_event.h"

class ZbUIActionHandler : public engine::Component {
 public:
  using ActionHandler = Zb::Delegate<bool(Zb::UI::UIAction, const std::string&, engine::Ref<Zb::UI::UIEvent>)>;
  using PressedHandler = Zb::Delegate<void(engine::Ref<engine::GameObject>, bool)>;

  // Subscriptions may be added and taken out from any thread; handlers run on the caller's, over
  // the list as it was when the call began.
  template <class H>
  class Handlers {
   public:
    void add(H handler) {
      std::lock_guard lock(mutex_);
      if (handler) list_.push_back(std::move(handler));
    }
    void remove(const H& handler) {
      std::lock_guard lock(mutex_);
      for (auto it = list_.rbegin(); it != list_.rend(); ++it)
        if (*it == handler) {
          list_.erase(std::next(it).base());
          return;
        }
    }
    Handlers& operator+=(H handler) {
      add(std::move(handler));
      return *this;
    }
    Handlers& operator-=(const H& handler) {
      remove(handler);
      return *this;
    }
    std::vector<H> snapshot() const {
      std::lock_guard lock(mutex_);
      return list_;
    }

   private:
    mutable std::mutex mutex_;
    std::vector<H> list_;
  };

  // The live handler, else the one on "_UI" (found or made).
  static engine::Ref<ZbUIActionHandler> Instance();
  static engine::Ref<ZbUIActionHandler>& sUIActionHandler();

  // Each handler answers true when it has handled the action; the last one's answer counts.
  Handlers<ActionHandler> onHandleAction;
  Handlers<PressedHandler> onPressed;

  void Awake() override;

  void HandlePressed(engine::Ref<engine::GameObject> go, bool pressed);
  // Subscribers first; unless the last one answered true, ShowPanel, HidePanel, ShowPopup and
  // HidePopup go to the switcher and OpenScene loads the scene asynchronously on this component.
  void HandleAction(Zb::UI::UIAction uiAction, const std::string& actionValue, engine::Ref<Zb::UI::UIEvent> uiEvent);
};
