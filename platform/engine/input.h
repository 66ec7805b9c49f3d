#pragma once
// Keys, touches and the legacy mouse. The host loop queues events; they become the input state
// at the start of the next frame.
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class KeyCode {
  None, W, A, S, D, Q, E, Tab, LeftShift, RightShift, Escape, Space, Return, Backspace,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Mouse0, Mouse1, Mouse2,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0.f};
  Vector2 deltaPosition{0.f};
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

class InputState {
 public:
  // Host side: events for the next frame.
  void QueueKeyDown(KeyCode k) { queued_.push_back({Event::KeyDown, k, 0, {}}); }
  void QueueKeyUp(KeyCode k) { queued_.push_back({Event::KeyUp, k, 0, {}}); }
  void QueueTouchDown(int finger, Vector2 pos) { queued_.push_back({Event::TouchDown, KeyCode::None, finger, pos}); }
  void QueueTouchMove(int finger, Vector2 pos) { queued_.push_back({Event::TouchMove, KeyCode::None, finger, pos}); }
  void QueueTouchUp(int finger, Vector2 pos) { queued_.push_back({Event::TouchUp, KeyCode::None, finger, pos}); }
  void QueueMouseDown(int button, Vector2 pos) { queued_.push_back({Event::MouseDown, KeyCode::None, button, pos}); }
  void QueueMouseUp(int button, Vector2 pos) { queued_.push_back({Event::MouseUp, KeyCode::None, button, pos}); }
  void QueueMouseMove(Vector2 pos) { queued_.push_back({Event::MouseMove, KeyCode::None, 0, pos}); }
  bool HasQueued() const { return !queued_.empty(); }

  // Engine side.
  void BeginFrame();

  bool GetKey(KeyCode k) const { return held_.count(k) > 0; }
  bool GetKeyDown(KeyCode k) const { return down_.count(k) > 0; }
  bool GetKeyUp(KeyCode k) const { return up_.count(k) > 0; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
  const std::vector<Touch>& touches() const { return touches_; }
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && mouse_held_[b]; }
  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouse_down_[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouse_up_[b]; }
  Vector2 mousePosition() const { return mouse_position_; }
  // How far the mouse moved since the last frame, in pixels.
  Vector2 mouseDelta() const { return mouse_delta_; }

 private:
  struct Event {
    enum Kind { KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, MouseDown, MouseUp, MouseMove } kind;
    KeyCode key;
    int index;
    Vector2 pos;
  };
  std::vector<Event> queued_;
  std::set<KeyCode> held_, down_, up_;
  std::vector<Touch> touches_;
  bool mouse_held_[3] = {}, mouse_down_[3] = {}, mouse_up_[3] = {};
  Vector2 mouse_position_{0.f};
  Vector2 mouse_delta_{0.f};
};

class Input {
 public:
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  static int touchCount();
  static Touch GetTouch(int index);
  static bool GetMouseButton(int b);
  static bool GetMouseButtonDown(int b);
  static bool GetMouseButtonUp(int b);
  static Vector2 mousePosition();
  // The legacy axes "Mouse X" and "Mouse Y": this frame's mouse movement in pixels times
  // kMouseSensitivity. Any other axis name reads 0.
  static constexpr float kMouseSensitivity = 0.1f;
  static float GetAxis(std::string_view name);
};

}  // namespace engine
