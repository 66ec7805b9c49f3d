/*
 * Turns the events queued by the host into one frame's input state and serves the static Input
 * calls from the current engine's InputState. BeginFrame first clears what lasts a single frame
 * and ages the touches, then replays the queue in arrival order, so an event sees the effect of
 * those before it. Events queued after that stay invisible to the getters until the next
 * BeginFrame.
 */
#include "engine/input.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine {

void InputState::BeginFrame() {
  down_.clear();
  up_.clear();
  for (int i = 0; i < 3; ++i) mouse_down_[i] = mouse_up_[i] = false;
  const Vector2 mouse_before = mouse_position_;
  // Touches that ended last frame go; the rest are stationary until an event says otherwise.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  // Deltas restart at zero because the moves below add to them.
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vector2(0.f);
  }
  // A key pressed and released within one queue ends up in both down_ and up_ but not in held_, so
  // a quick tap is still seen.
  for (const Event& e : queued_) {
    auto touch = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.index; });
    switch (e.kind) {
      case Event::KeyDown:
        // A repeated KeyDown for a held key gives no second down.
        if (!held_.count(e.key)) down_.insert(e.key);
        held_.insert(e.key);
        break;
      case Event::KeyUp:
        if (held_.erase(e.key)) up_.insert(e.key);
        break;
      case Event::TouchDown:
        if (touch == touches_.end()) {
          touches_.push_back(Touch{e.index, e.pos, Vector2(0.f), TouchPhase::Began, 1});
        }
        break;
      case Event::TouchMove:
        if (touch != touches_.end()) {
          // Several moves in a frame add up: x from 10 to 12 to 15 gives a delta of 5.
          touch->deltaPosition += e.pos - touch->position;
          touch->position = e.pos;
          // A touch that began this frame keeps Began even if it also moved, so its start is
          // reported.
          if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
        }
        break;
      case Event::TouchUp:
        if (touch != touches_.end()) {
          touch->deltaPosition += e.pos - touch->position;
          touch->position = e.pos;
          touch->phase = TouchPhase::Ended;
        }
        break;
      case Event::MouseDown:
        // Other button numbers would overrun the three-element arrays; their position still
        // counts.
        if (e.index >= 0 && e.index < 3) {
          if (!mouse_held_[e.index]) mouse_down_[e.index] = true;
          mouse_held_[e.index] = true;
        }
        mouse_position_ = e.pos;
        break;
      case Event::MouseUp:
        if (e.index >= 0 && e.index < 3) {
          if (mouse_held_[e.index]) mouse_up_[e.index] = true;
          mouse_held_[e.index] = false;
        }
        mouse_position_ = e.pos;
        break;
      case Event::MouseMove:
        mouse_position_ = e.pos;
        break;
    }
  }
  queued_.clear();
  // Net movement only: out and back within a frame gives zero.
  mouse_delta_ = mouse_position_ - mouse_before;
}

bool Input::GetKey(KeyCode k) { return Engine::Current().input().GetKey(k); }
bool Input::GetKeyDown(KeyCode k) { return Engine::Current().input().GetKeyDown(k); }
bool Input::GetKeyUp(KeyCode k) { return Engine::Current().input().GetKeyUp(k); }
int Input::touchCount() { return Engine::Current().input().touchCount(); }
Touch Input::GetTouch(int index) { return Engine::Current().input().GetTouch(index); }
bool Input::GetMouseButton(int b) { return Engine::Current().input().GetMouseButton(b); }
bool Input::GetMouseButtonDown(int b) { return Engine::Current().input().GetMouseButtonDown(b); }
bool Input::GetMouseButtonUp(int b) { return Engine::Current().input().GetMouseButtonUp(b); }
Vector2 Input::mousePosition() { return Engine::Current().input().mousePosition(); }
float Input::GetAxis(std::string_view name) {
  const Vector2 d = Engine::Current().input().mouseDelta();
  if (name == "Mouse X") return d.x * kMouseSensitivity;
  if (name == "Mouse Y") return d.y * kMouseSensitivity;
  return 0.f;
}

}  // namespace engine
