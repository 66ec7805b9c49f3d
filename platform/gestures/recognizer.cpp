/*
 * Turns the engine's per-frame touches into gestures and sends them to the listeners. ProcessInput
 * matches touches to tracked fingers by engine id, sends downs and movement, lets Pinch compare
 * the two fingers' gap, and then lifts the ended ones. That order matters: Pinch needs both
 * fingers still tracked, and its marks decide whether a lift is also a tap.
 */
#include "gestures/recognizer.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"

namespace gestures {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::FingerDown: return "FingerDown";
    case Kind::FingerUp: return "FingerUp";
    case Kind::FingerMotion: return "FingerMotion";
    case Kind::DragMove: return "DragMove";
    case Kind::Pinch: return "Pinch";
    case Kind::Tap: return "Tap";
  }
  return "?";
}

// The hook captures this, so the destructor has to remove it.
Recognizer::Recognizer(engine::Engine& engine) : engine_(engine) {
  hook_ = engine_.AddHook(engine::FramePhase::BeginFrame, [this] { ProcessInput(); });
}

Recognizer::~Recognizer() { engine_.RemoveHook(hook_); }

Recognizer& Recognizer::Get() { return engine::Engine::Current().Extension<Recognizer>(); }

// An empty handler gets 0, which is never a real id because ids start at 1. The owned flag is kept
// apart because an empty owner later could mean either none given or one that is gone.
int Recognizer::Add(engine::Ref<engine::Component> owner, Handler handler) {
  if (!handler) return 0;
  const bool owned = static_cast<bool>(owner);
  listeners_.push_back({next_id_, std::move(owner), owned, std::move(handler)});
  return next_id_++;
}

void Recognizer::Remove(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

std::size_t Recognizer::listeners() const {
  return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(), [](const Listener& l) {
    return !l.owned || (l.owner && !l.owner->destroying());
  }));
}

void Recognizer::Send(const Gesture& g) {
  // Listeners whose owner is gone are dropped here; those whose owner is still being destroyed are
  // only skipped below.
  std::erase_if(listeners_, [](const Listener& l) { return l.owned && !l.owner; });
  // Over a snapshot: a handler may add or remove listeners.
  const std::vector<Listener> snapshot = listeners_;
  for (const Listener& l : snapshot) {
    if (l.owned && (!l.owner || l.owner->destroying())) continue;
    // An earlier handler in this same delivery may have removed this listener.
    if (std::none_of(listeners_.begin(), listeners_.end(), [&](const Listener& e) { return e.id == l.id; })) continue;
    l.handler(g);
  }
}

int Recognizer::FreeIndex() const {
  for (int i = 0;; ++i)
    if (std::none_of(fingers_.begin(), fingers_.end(), [i](const Finger& f) { return f.index == i; })) return i;
}

void Recognizer::ProcessInput() {
  const double now = engine::Time::realtimeSinceStartup();
  const std::vector<engine::Touch>& touches = engine_.input().touches();
  std::vector<int> ended;
  for (const engine::Touch& t : touches) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == t.fingerId; });
    if (it == fingers_.end()) {
      // A new finger (possibly one that went down and up within this frame).
      Finger f;
      f.id = t.fingerId;
      f.index = FreeIndex();
      // Taking off this frame's movement gives the landing point, so the motion step below still
      // reports that movement.
      f.start = t.position - t.deltaPosition;
      f.position = f.start;
      f.down_time = now;
      fingers_.push_back(f);
      it = std::prev(fingers_.end());
      Gesture g;
      g.kind = Kind::FingerDown;
      g.finger = f.index;
      g.position = f.start;
      Send(g);
      it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& e) { return e.id == t.fingerId; });
    }
    Finger& f = *it;
    const engine::Vector2 delta = t.position - f.position;
    if (delta.x != 0.f || delta.y != 0.f) {
      f.position = t.position;
      if (engine::Distance(f.start, f.position) > tapThreshold) f.wandered = true;
      Gesture g;
      g.kind = Kind::FingerMotion;
      g.finger = f.index;
      g.position = f.position;
      g.delta = delta;
      Send(g);
      // A drag can start only with one finger down, but goes on when a second lands, until a pinch
      // begins.
      if (!f.dragging && fingers_.size() == 1 && engine::Distance(f.start, f.position) > dragThreshold)
        f.dragging = true;
      if (f.dragging) {
        g.kind = Kind::DragMove;
        Send(g);
      }
    }
    if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) ended.push_back(t.fingerId);
  }
  // Fingers the engine no longer knows count as lifted where they were last seen.
  for (const Finger& f : fingers_)
    if (std::none_of(touches.begin(), touches.end(), [&](const engine::Touch& t) { return t.fingerId == f.id; }))
      ended.push_back(f.id);

  Pinch();

  for (int id : ended) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
    if (it == fingers_.end()) continue;
    // Copied and erased before sending, so handlers see a fingerCount() without this finger.
    const Finger f = *it;
    fingers_.erase(it);
    Gesture g;
    g.kind = Kind::FingerUp;
    g.finger = f.index;
    g.position = f.position;
    g.duration = static_cast<float>(now - f.down_time);
    Send(g);
    if (!f.wandered && !f.pinched && g.duration <= tapTime) {
      g.kind = Kind::Tap;
      Send(g);
    }
  }
  // Without exactly two fingers the baseline is void, and the next pair measures afresh.
  if (fingers_.size() != 2) {
    last_gap_ = start_gap_ = -1.f;
    pinching_ = false;
  }
}

void Recognizer::Pinch() {
  if (fingers_.size() != 2) return;
  const Finger& a = fingers_[0];
  const Finger& b = fingers_[1];
  const float gap = engine::Distance(a.position, b.position);
  // A gap is never negative, so below 0 means no baseline yet.
  if (start_gap_ < 0.f) {
    start_gap_ = last_gap_ = gap;
    return;
  }
  // last_gap_ stays at the starting gap until the threshold is passed. With gaps 100, 103, 123 the
  // first message carries 23, not 20.
  if (!pinching_ && std::fabs(gap - start_gap_) > pinchThreshold) {
    pinching_ = true;
    fingers_[0].pinched = fingers_[1].pinched = true;
    fingers_[0].dragging = fingers_[1].dragging = false;
  }
  if (!pinching_ || gap == last_gap_) return;
  Gesture g;
  g.kind = Kind::Pinch;
  g.position = (a.position + b.position) * 0.5f;
  g.pinchDelta = gap - last_gap_;
  last_gap_ = gap;
  Send(g);
}

}  // namespace gestures
