#pragma once
// Zb.UI.UIToaster: shows short messages one at a time, each for showTime seconds, from a queue
// that anyone fills by posting a UIToastEvent on the event bus. A Now toast dismisses the toast on
// screen and goes to the front. How a toast looks is the subclass's (OnShow, OnHide).
//
// Threads: the queue and the toast on screen are guarded by one lock. OnShow and OnHide run on the
// main thread and outside the lock; a Now toast posted on another thread dismisses the toast on
// screen at the next frame.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/singleton_script.h"
#include "engine/coroutine.h"
#include "library/i_event.h"

namespace Zb::UI {

class UIToaster : public Zb::Qn::SingletonScript<UIToaster> {
 public:
  enum class UIToastType { Now = 0, Queue = 1 };

  class UIToastEvent : public Zb::Events::IEvent {
   public:
    std::string icon;
    std::string content;
    UIToastType toastType = UIToastType::Queue;
  };
  using Toast = std::shared_ptr<const UIToastEvent>;

  float showTime = 2.f;

  // Puts the toast on screen / takes it off (none when a Now toast found nothing on screen).
  virtual void OnShow(const Toast& toast) = 0;
  virtual void OnHide(const Toast& toast) = 0;

  void Start() override;
  void OnDestroy() override;
  void Update() override;
  virtual void Show(const Toast& toast);
  virtual void Hide(const Toast& toast);
  // Shows the toast, waits showTime seconds, hides it.
  virtual engine::Coroutine Process(Toast toast);

  // The bus listener; may be called on any thread.
  void OnToastEvent(const UIToastEvent& toast);

  // The queue front first, and the toast on screen (tests and subclasses).
  std::vector<Toast> uiToastEvents() const;
  Toast uiToastEvent() const;

 private:
  void Call(void (UIToaster::*what)(const Toast&), const Toast& toast, const char* name);

  mutable std::mutex lock_;
  std::vector<Toast> queue_;
  Toast onScreen_;
  // Toasts on screen when a Now toast came on another thread, to be hidden at the next frame.
  std::vector<Toast> dismissed_;
  std::thread::id mainThread_;
};

}  // namespace Zb::UI
