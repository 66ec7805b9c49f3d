#pragma once
// ui::Tweener: the base of every tween. It owns the timing and hands a factor to the derived
// tween's update slot OnUpdate(factor, finished), which sets the tweened property from it.
//
// Timing: an enabled tween plays; it advances by the game time that passes while it is enabled
// (real time with ignoreTimeScale), so at time scale 0 it stands still. The clock starts at the
// tween's first update after it was added, enabled for the first time or reset: it first waits
// `delay` seconds, then its factor moves by elapsed / duration per second towards 1 (forward) or
// 0 (reverse). The time of the frame in which it starts does not count: a tween started at game
// time t0 with no delay has factor (t - t0) / duration at time t.
//   Once      at the end the factor stays at 1 (or 0), OnUpdate gets finished = true, the tween
//             switches itself off and then onFinished runs (once per run; a handler may replay it).
//   Loop      the factor wraps from 1 back to 0 (or from 0 to 1 in reverse).
//   PingPong  the factor runs back and forth, turning the direction at each end.
// A tween with a duration of 0 or less jumps to its end. Play/PlayForward/PlayReverse only set the
// direction and enable; ResetToBeginning puts the factor back to the start of the current
// direction and makes the delay count again. The factor shown to OnUpdate goes through the easing
// `method`, then through `animationCurve` when one is set.
// A derived tween overrides OnUpdate only; one that also needs OnEnable or Update calls the base's.
#include <functional>

#include "engine/component.h"
#include "engine/game_object.h"
#include "ui/callback.h"

namespace ui {

enum class TweenStyle { Once, Loop, PingPong };
enum class TweenMethod { Linear, EaseIn, EaseOut, EaseInOut, BounceIn, BounceOut };
enum class TweenDirection { Reverse = -1, Toggle = 0, Forward = 1 };

// The easing of a method applied to a factor in 0..1.
float Ease(TweenMethod method, float factor);

class Tweener : public engine::Component {
 public:
  Tweener() = default;

  TweenMethod method = TweenMethod::Linear;
  TweenStyle style = TweenStyle::Once;
  // Maps the eased factor; none is a straight line.
  std::function<float(float)> animationCurve;
  bool ignoreTimeScale = false;
  float delay = 0.f;
  float duration = 1.f;
  // Tweens started together by a group id (a play trigger picks tweens of its group).
  int tweenGroup = 0;
  Callback<> onFinished;

  float tweenFactor() const { return factor_; }
  // Clamped to 0..1, then applied at once.
  void tweenFactor(float value);
  TweenDirection direction() const { return forward_ ? TweenDirection::Forward : TweenDirection::Reverse; }
  // Factor change per second in the current direction (negative in reverse).
  float amountPerDelta() const;
  // A Once tween that reached its end; cleared by Play and ResetToBeginning.
  bool finished() const { return finished_; }
  // Started and still inside its delay.
  bool waiting() const { return started_ && delay_left_ > 0.0; }

  void Play(bool forward = true);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  // Turns the direction round and plays.
  void Toggle() { Play(!forward_); }
  void ResetToBeginning();
  // Applies a factor (clamped to 0..1, then eased) through OnUpdate.
  void Sample(float factor, bool isFinished);

  void OnEnable() override;
  void Update() override;

  // Gets or adds a T on the object and starts it afresh, forward and once, over `seconds`.
  template <class T>
  static engine::Ref<T> Begin(engine::GameObject& go, float seconds) {
    engine::Ref<T> t = go.GetComponent<T>();
    if (!t) t = go.AddComponent<T>();
    t->style = TweenStyle::Once;
    t->duration = seconds;
    t->forward_ = true;
    t->factor_ = 0.f;
    t->started_ = false;
    t->finished_ = false;
    t->enabled(true);
    return t;
  }

 protected:
  // The update slot: set the tweened property from the factor.
  virtual void OnUpdate(float factor, bool isFinished) = 0;

 private:
  double Now() const;
  void Advance(double seconds);
  void Finish();

  float factor_ = 0.f;
  bool forward_ = true;
  bool started_ = false;
  bool finished_ = false;
  double delay_left_ = 0.0;
  double last_time_ = 0.0;
};

}  // namespace ui
