/*
 * Turns passing time into a factor and hands it to OnUpdate. Update measures the time since its
 * last run, takes the delay out of it and passes the rest to Advance, which moves the factor by
 * style and applies it through Sample, or through Finish at the end of a Once run. Easing changes
 * only what OnUpdate gets; the stored factor stays linear, so the timing is not affected.
 */
#include "ui/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/math.h"

namespace ui {
namespace {

// Neighbouring arcs meet: at f = 1 / 2.75 the first gives 7.5625 / 2.75^2 = 1, and the second
// gives 0.25 + 0.75 = 1.
float BounceOut(float f) {
  // Four falling arcs, each lower than the one before.
  constexpr float k = 7.5625f;
  if (f < 1.f / 2.75f) return k * f * f;
  if (f < 2.f / 2.75f) {
    f -= 1.5f / 2.75f;
    return k * f * f + 0.75f;
  }
  if (f < 2.5f / 2.75f) {
    f -= 2.25f / 2.75f;
    return k * f * f + 0.9375f;
  }
  f -= 2.625f / 2.75f;
  return k * f * f + 0.984375f;
}

}  // namespace

float Ease(TweenMethod method, float f) {
  constexpr float kHalfPi = engine::Mathf::PI * 0.5f;
  constexpr float kTwoPi = engine::Mathf::PI * 2.f;
  switch (method) {
    case TweenMethod::Linear: return f;
    case TweenMethod::EaseIn: return 1.f - std::sin(kHalfPi * (1.f - f));
    case TweenMethod::EaseOut: return std::sin(kHalfPi * f);
    case TweenMethod::EaseInOut: return f - std::sin(f * kTwoPi) / kTwoPi;
    case TweenMethod::BounceIn: return 1.f - BounceOut(1.f - f);
    case TweenMethod::BounceOut: return BounceOut(f);
  }
  return f;
}

float Tweener::amountPerDelta() const {
  const float rate = duration > 0.f ? 1.f / duration : 1000.f;
  return forward_ ? rate : -rate;
}

void Tweener::tweenFactor(float value) {
  // std::clamp would let NaN through, so NaN keeps the old factor.
  factor_ = std::isnan(value) ? factor_ : std::clamp(value, 0.f, 1.f);
  Sample(factor_, false);
}

double Tweener::Now() const {
  const engine::TimeState& t = engine::Engine::Current().time();
  return ignoreTimeScale ? t.unscaled_time : t.time;
}

void Tweener::Play(bool forward) {
  // The factor is kept: a tween stopped at 0.4 goes on from there, in either direction.
  forward_ = forward;
  finished_ = false;
  enabled(true);
}

void Tweener::ResetToBeginning() {
  started_ = false;
  finished_ = false;
  delay_left_ = 0.0;
  // Depends on the direction, so set that before the reset.
  factor_ = forward_ ? 0.f : 1.f;
  Sample(factor_, false);
}

void Tweener::Sample(float factor, bool isFinished) {
  float f = std::isnan(factor) ? 0.f : std::clamp(factor, 0.f, 1.f);
  f = Ease(method, f);
  if (animationCurve) f = animationCurve(f);
  OnUpdate(f, isFinished);
}

void Tweener::OnEnable() {
  // Time spent switched off does not count.
  if (started_) last_time_ = Now();
}

void Tweener::Update() {
  const double now = Now();
  if (!started_) {
    started_ = true;
    // The delay is read only as the clock starts; a later change waits for the next start.
    delay_left_ = std::max(0.f, delay);
    last_time_ = now;
  }
  double elapsed = std::max(0.0, now - last_time_);
  last_time_ = now;
  if (delay_left_ > 0.0) {
    // A frame may straddle the end of the delay: with 0.05 s left and 0.1 s elapsed, the other
    // 0.05 s already moves the factor.
    const double used = std::min(elapsed, delay_left_);
    delay_left_ -= used;
    elapsed -= used;
    if (delay_left_ > 0.0) return;
  }
  Advance(elapsed);
}

void Tweener::Advance(double seconds) {
  if (style == TweenStyle::Once) {
    if (duration <= 0.f) {
      factor_ = forward_ ? 1.f : 0.f;
      Finish();
      return;
    }
    const double f = static_cast<double>(factor_) + (forward_ ? seconds : -seconds) / duration;
    if (forward_ && f >= 1.0) {
      factor_ = 1.f;
      Finish();
    } else if (!forward_ && f <= 0.0) {
      factor_ = 0.f;
      Finish();
    } else {
      factor_ = static_cast<float>(f);
      Sample(factor_, false);
    }
    return;
  }
  if (duration <= 0.f) {
    Sample(forward_ ? 1.f : 0.f, false);
    return;
  }
  const double step = seconds / duration;
  if (style == TweenStyle::Loop) {
    double f = static_cast<double>(factor_) + (forward_ ? step : -step);
    // floor wraps both ways: 1.3 becomes 0.3, and in reverse -0.2 becomes 0.8.
    f -= std::floor(f);
    factor_ = static_cast<float>(f);
  } else {
    // Position in one back-and-forth cycle: 0..1 forward, 1..2 on the way back.
    double c = forward_ ? factor_ : 2.0 - factor_;
    // From 0.7 on the way back c is 1.3; a step of 0.9 makes 2.2, which wraps to 0.2 going
    // forward.
    c = std::fmod(c + step, 2.0);
    if (c <= 1.0) {
      factor_ = static_cast<float>(c);
      forward_ = true;
    } else {
      factor_ = static_cast<float>(2.0 - c);
      forward_ = false;
    }
  }
  Sample(factor_, false);
}

void Tweener::Finish() {
  // Set before the last sample, so OnUpdate already sees finished() as true.
  finished_ = true;
  Sample(factor_, true);
  // Switched off before the handlers run, so a handler can play it again.
  enabled(false);
  onFinished();
}

}  // namespace ui
