/*
 * Update drives a queue whose front toast keeps its place while it is on screen and leaves it in
 * Hide, so a front equal to onScreen_ is already being shown. Toasts are compared by pointer and
 * each post makes its own, so two with equal text stay distinct. The lock is not re-entrant: it is
 * released before Show, Hide or a hook is called.
 */
#include "library/ui_toaster.h"

#include <algorithm>
#include <exception>

#include "core/dev.h"
#include "library/event_manager.h"

namespace Zb::UI {

void UIToaster::Start() {
  mainThread_ = std::this_thread::get_id();
  Events::EventManager::Instance().Register<UIToastEvent>(Events::Listener<UIToastEvent>(this, &UIToaster::OnToastEvent));
}

void UIToaster::OnDestroy() {
  Events::EventManager::Instance().Unregister<UIToastEvent>(Events::Listener<UIToastEvent>(this, &UIToaster::OnToastEvent));
}

void UIToaster::Update() {
  std::vector<Toast> dismissed;
  {
    std::lock_guard guard(lock_);
    dismissed.swap(dismissed_);
  }
  for (const Toast& t : dismissed) Hide(t);
  Toast front;
  {
    std::lock_guard guard(lock_);
    if (!queue_.empty() && queue_.front() != onScreen_) front = queue_.front();
  }
  if (front) StartCoroutine(Process(front), "Process");
}

// Keeps a throwing hook from cutting its caller short, so Hide still takes the toast out of the
// queue when OnHide fails.
void UIToaster::Call(void (UIToaster::*what)(const Toast&), const Toast& toast, const char* name) {
  try {
    (this->*what)(toast);
  } catch (const std::exception& e) {
    Dev::Log::D(std::string("UIToaster.") + name + ": " + e.what());
  } catch (...) {
    Dev::Log::D(std::string("UIToaster.") + name + " failed");
  }
}

void UIToaster::Show(const Toast& toast) {
  {
    std::lock_guard guard(lock_);
    onScreen_ = toast;
  }
  Call(&UIToaster::OnShow, toast, "OnShow");
}

void UIToaster::Hide(const Toast& toast) {
  Call(&UIToaster::OnHide, toast, "OnHide");
  std::lock_guard guard(lock_);
  // A dismissed toast's Process still calls Hide when its time is up; another toast may be on
  // screen by then and must stay.
  if (onScreen_ == toast) onScreen_ = nullptr;
  if (auto it = std::find(queue_.begin(), queue_.end(), toast); it != queue_.end()) queue_.erase(it);
}

engine::Coroutine UIToaster::Process(Toast toast) {
  Show(toast);
  co_yield engine::WaitForSeconds{showTime};
  Hide(toast);
}

void UIToaster::OnToastEvent(const UIToastEvent& event) {
  auto toast = std::make_shared<const UIToastEvent>(event);
  if (toast->toastType != UIToastType::Now) {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(toast));
    return;
  }
  if (std::this_thread::get_id() == mainThread_) {
    Toast shown = uiToastEvent();
    // Runs before the lock is taken, since Hide locks too; shown is null when the screen is empty.
    Hide(shown);
    std::lock_guard guard(lock_);
    queue_.insert(queue_.begin(), std::move(toast));
    return;
  }
  std::lock_guard guard(lock_);
  // Hooks must not run on this thread, so the next Update hides it; a null entry reaches OnHide as
  // a null toast.
  dismissed_.push_back(onScreen_);
  queue_.insert(queue_.begin(), std::move(toast));
}

std::vector<UIToaster::Toast> UIToaster::uiToastEvents() const {
  std::lock_guard guard(lock_);
  return queue_;
}

UIToaster::Toast UIToaster::uiToastEvent() const {
  std::lock_guard guard(lock_);
  return onScreen_;
}

}  // namespace Zb::UI
