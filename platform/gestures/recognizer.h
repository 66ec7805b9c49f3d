#pragma once
// gestures::Recognizer: finger gestures over the engine's touches, one per engine (an engine
// Extension), made by the first Get(). At the start of every frame (a BeginFrame hook, after the
// frame's input events became the input state) it reads the touches and tells every listener,
// in the order they were added:
//   FingerDown    a finger touched the screen: its index and where
//   FingerMotion  a finger that is down moved this frame: its index, position and movement
//   DragMove      a finger moved, once it has wandered more than dragThreshold pixels from
//                 where it went down while it was the only finger on the screen
//   Pinch         two fingers are down and their gap changed by more than pinchThreshold pixels
//                 since they both came down: that whole change first, then every later change
//   FingerUp      a finger left the screen (or was cancelled): its index, where, how long it was down
//   Tap           a finger left the screen within tapTime seconds (real time) of touching it,
//                 without wandering more than tapThreshold pixels and without being part of a pinch
// A finger's index is the lowest index no other finger on the screen holds, so the first finger
// is 0 and a second one 1. A touch that goes down and up within one frame gives FingerDown,
// FingerUp and Tap in that frame. The recognizer knows nothing of what lies under a finger.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace gestures {

enum class Kind { FingerDown, FingerUp, FingerMotion, DragMove, Pinch, Tap };

// The kind's name ("FingerDown", ...), for logs and transcripts.
const char* KindName(Kind kind);

struct Gesture {
  Kind kind = Kind::FingerDown;
  // Finger index (see the top of this file); -1 for a pinch.
  int finger = -1;
  // Screen pixels; a pinch's position is the middle of its two fingers.
  engine::Vector2 position{0.f};
  // Movement since the last frame (FingerMotion, DragMove).
  engine::Vector2 delta{0.f};
  // Change of the two fingers' gap since the last pinch message, in pixels (Pinch).
  float pinchDelta = 0.f;
  // Seconds the finger was down (FingerUp, Tap).
  float duration = 0.f;
};

using Handler = std::function<void(const Gesture&)>;

class Recognizer {
 public:
  explicit Recognizer(engine::Engine& engine);
  ~Recognizer();
  Recognizer(const Recognizer&) = delete;
  Recognizer& operator=(const Recognizer&) = delete;

  // The current engine's recognizer, made on first use.
  static Recognizer& Get();

  float dragThreshold = 5.f;
  float pinchThreshold = 5.f;
  float tapThreshold = 10.f;
  float tapTime = 0.5f;

  // Gestures reach `handler` while `owner` lives (none: as long as the recognizer); the id
  // removes it again. Handlers added during a delivery get the next gesture on.
  int Add(engine::Ref<engine::Component> owner, Handler handler);
  void Remove(int id);
  std::size_t listeners() const;

  // Fingers on the screen now.
  int fingerCount() const { return static_cast<int>(fingers_.size()); }

  // The frame's touches; run by the BeginFrame hook.
  void ProcessInput();

 private:
  struct Finger {
    int id = 0;  // the engine's finger id
    int index = 0;
    engine::Vector2 start{0.f};
    engine::Vector2 position{0.f};
    double down_time = 0;
    bool wandered = false;  // beyond tapThreshold: no tap
    bool dragging = false;
    bool pinched = false;
  };
  struct Listener {
    int id;
    engine::Ref<engine::Component> owner;
    bool owned;
    Handler handler;
  };

  void Send(const Gesture& g);
  int FreeIndex() const;
  void Pinch();

  engine::Engine& engine_;
  int hook_ = 0;
  std::vector<Finger> fingers_;
  std::vector<Listener> listeners_;
  int next_id_ = 1;
  // The gap of the two fingers at the last pinch step; below 0 when no two fingers are down.
  float last_gap_ = -1.f;
  float start_gap_ = -1.f;
  bool pinching_ = false;
};

}  // namespace gestures
