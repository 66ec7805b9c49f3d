/*
 * Connects the tween base to properties of the object it sits on: transform, widget, panel or
 * sprite. During play OnUpdate mixes from and to by the factor and passes the result to the value
 * setter. Each Begin keeps one order: Tweener::Begin rewinds and enables the tween, then from is
 * read off the live property and to is set. Widgets, panels and sprites are looked up on each
 * access; if none is found, the setter does nothing and the getter returns a fixed default.
 */
#include "ui/tweens.h"

#include <cmath>

#include "engine/transform.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace ui {
namespace {

// T needs + and a product with a float. A factor outside 0..1, which an animation curve may
// return, goes past the ends: 0 to 100 at 1.1 gives 110.
template <class T>
T Mix(const T& a, const T& b, float f) {
  return a * (1.f - f) + b * f;
}

}  // namespace

// --- position ----------------------------------------------------------------------------------

engine::Vector3 TweenPosition::value() const {
  // from and to are in the space chosen here, so after a change of worldSpace both need new
  // values.
  return worldSpace ? transform().position() : transform().localPosition();
}
void TweenPosition::value(const engine::Vector3& v) {
  if (worldSpace) {
    transform().position(v);
  } else {
    transform().localPosition(v);
  }
}
void TweenPosition::OnUpdate(float f, bool) { value(Mix(from, to, f)); }
engine::Ref<TweenPosition> TweenPosition::Begin(engine::GameObject& go, float seconds, const engine::Vector3& to) {
  auto t = Tweener::Begin<TweenPosition>(go, seconds);
  // Read in the space worldSpace selects at this moment: local on a newly added tween, the earlier
  // setting on one that was already there.
  t->from = t->value();
  t->to = to;
  // With no time to play, the end value is applied now and not at the next update. The tween stays
  // enabled, so its next Update still finishes the run and calls onFinished.
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

// --- scale -------------------------------------------------------------------------------------

engine::Vector3 TweenScale::value() const { return transform().localScale(); }
void TweenScale::value(const engine::Vector3& v) { transform().localScale(v); }
void TweenScale::OnUpdate(float f, bool) { value(Mix(from, to, f)); }
engine::Ref<TweenScale> TweenScale::Begin(engine::GameObject& go, float seconds, const engine::Vector3& to) {
  auto t = Tweener::Begin<TweenScale>(go, seconds);
  // Tweener::Begin rewinds the factor without sampling it, so this is still the scale on show,
  // even in the middle of an earlier run.
  t->from = t->value();
  t->to = to;
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

// --- rotation ----------------------------------------------------------------------------------

engine::Quaternion TweenRotation::value() const { return transform().localRotation(); }
void TweenRotation::value(const engine::Quaternion& q) { transform().localRotation(q); }
void TweenRotation::OnUpdate(float f, bool) {
  if (quaternionLerp) {
    value(engine::Slerp(engine::Euler(from), engine::Euler(to), f));
  } else {
    // Mixed angles keep whole turns, which a quaternion cannot hold: with one axis going from zero
    // to two full turns, f = 0.5 has made one.
    value(engine::Euler(Mix(from, to, f)));
  }
}
engine::Ref<TweenRotation> TweenRotation::Begin(engine::GameObject& go, float seconds, const engine::Quaternion& to) {
  auto t = Tweener::Begin<TweenRotation>(go, seconds);
  // A rotation has more than one set of Euler angles, and the path of the mix depends on the sets
  // returned here and for the target.
  t->from = engine::EulerAngles(t->value());
  t->to = engine::EulerAngles(to);
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

// --- alpha -------------------------------------------------------------------------------------

float TweenAlpha::value() const {
  if (auto w = GetComponent<Widget>()) return w->alpha();
  if (auto p = GetComponent<Panel>()) return p->alpha();
  return 0.f;
}
void TweenAlpha::value(float v) {
  // Same order as in the getter, so the alpha that Begin reads belongs to the component written
  // here.
  if (auto w = GetComponent<Widget>()) {
    w->alpha(v);
  } else if (auto p = GetComponent<Panel>()) {
    p->alpha(v);
  }
}
void TweenAlpha::OnUpdate(float f, bool) { value(Mix(from, to, f)); }
engine::Ref<TweenAlpha> TweenAlpha::Begin(engine::GameObject& go, float seconds, float to) {
  auto t = Tweener::Begin<TweenAlpha>(go, seconds);
  t->from = t->value();
  t->to = to;
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

// --- colour ------------------------------------------------------------------------------------

engine::Color TweenColor::value() const {
  auto w = GetComponent<Widget>();
  // Without a widget Begin would start from black, but the setter then has nothing to write to.
  return w ? w->color() : engine::Color::black;
}
void TweenColor::value(const engine::Color& c) {
  if (auto w = GetComponent<Widget>()) w->color(c);
}
void TweenColor::OnUpdate(float f, bool) { value(Mix(from, to, f)); }
engine::Ref<TweenColor> TweenColor::Begin(engine::GameObject& go, float seconds, const engine::Color& to) {
  auto t = Tweener::Begin<TweenColor>(go, seconds);
  t->from = t->value();
  t->to = to;
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

// --- width and height --------------------------------------------------------------------------

int TweenWidth::value() const {
  auto w = GetComponent<Widget>();
  return w ? w->width() : 0;
}
void TweenWidth::value(int v) {
  if (auto w = GetComponent<Widget>()) w->width(v);
}
void TweenWidth::OnUpdate(float f, bool) {
  // lround rounds halves away from zero: 100 to 201 at f = 0.5 is 150.5 and gives 151. Mix with T
  // = int would cut the result to 150 on return.
  value(static_cast<int>(std::lround(static_cast<float>(from) * (1.f - f) + static_cast<float>(to) * f)));
}
engine::Ref<TweenWidth> TweenWidth::Begin(engine::GameObject& go, float seconds, int to) {
  auto t = Tweener::Begin<TweenWidth>(go, seconds);
  t->from = t->value();
  t->to = to;
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

int TweenHeight::value() const {
  auto w = GetComponent<Widget>();
  return w ? w->height() : 0;
}
void TweenHeight::value(int v) {
  if (auto w = GetComponent<Widget>()) w->height(v);
}
void TweenHeight::OnUpdate(float f, bool) {
  // Rounded as for the width: from 40 to 41 the step comes at f = 0.5, not at the very end.
  value(static_cast<int>(std::lround(static_cast<float>(from) * (1.f - f) + static_cast<float>(to) * f)));
}
engine::Ref<TweenHeight> TweenHeight::Begin(engine::GameObject& go, float seconds, int to) {
  auto t = Tweener::Begin<TweenHeight>(go, seconds);
  t->from = t->value();
  t->to = to;
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

// --- fill --------------------------------------------------------------------------------------

float TweenFill::value() const {
  // Asks for a Sprite, not a Widget, so an object with only a label reads as 0.
  auto s = GetComponent<Sprite>();
  return s ? s->fillAmount() : 0.f;
}
void TweenFill::value(float v) {
  if (auto s = GetComponent<Sprite>()) s->fillAmount(v);
}
void TweenFill::OnUpdate(float f, bool) { value(Mix(from, to, f)); }
engine::Ref<TweenFill> TweenFill::Begin(engine::GameObject& go, float seconds, float to) {
  auto t = Tweener::Begin<TweenFill>(go, seconds);
  t->from = t->value();
  t->to = to;
  if (seconds <= 0.f) t->Sample(1.f, true);
  return t;
}

}  // namespace ui
