/*
 * Input reaches these controls as named messages in OnMessage, which update the control's state
 * and fire its callbacks. Button changes its look in SetState alone. Toggle passes clicks to Set,
 * which also switches off the other toggles of its group. Slider merely converts touches into
 * values; the inherited setter snaps, stores, redraws through ForceUpdate and then notifies.
 * OnMessage returns true for a message the control knows, even when it is disabled and ignores it.
 */
#include "ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "ui/event_system.h"
#include "ui/sprite.h"

namespace ui {

// --- Button ------------------------------------------------------------------------------------

engine::GameObject& Button::Target() const { return tweenTarget ? *tweenTarget : gameObject(); }

void Button::Awake() {
  EventSystem::Get();
  engine::GameObject& target = Target();
  // Replaces any colour given through defaultColor before wake-up, provided the target has a
  // widget.
  if (auto w = target.GetComponent<Widget>()) default_color_ = w->color();
  // A name set before wake-up wins; otherwise the sprite's current name becomes the one the normal
  // state returns to.
  if (normal_sprite_.empty())
    if (auto s = target.GetComponent<Sprite>()) normal_sprite_ = s->spriteName();
  if (!isEnabled()) SetState(ButtonState::Disabled);
}

void Button::normalSprite(std::string value) {
  normal_sprite_ = std::move(value);
  if (state_ == ButtonState::Normal) SetState(ButtonState::Normal);
}

bool Button::isEnabled() const {
  if (!enabled()) return false;
  auto collider = GetComponent<engine::Collider>();
  return !collider || collider->enabled();
}

void Button::isEnabled(bool value) {
  // With a collider, the component's own enabled flag is left untouched; isEnabled() needs both to
  // be on.
  if (auto collider = GetComponent<engine::Collider>()) {
    collider->enabled(value);
  } else {
    enabled(value);
  }
  SetState(value ? ButtonState::Normal : ButtonState::Disabled);
}

void Button::SetState(ButtonState s) {
  state_ = s;
  engine::GameObject& target = Target();
  const std::string* sprite = &normal_sprite_;
  // Holds a value from the start and is replaced only by colours that are set, so the dereference
  // at the end cannot hit an empty optional. A state without its own sprite or colour falls back
  // to the normal one in the same way.
  std::optional<engine::Color> color = default_color_;
  switch (s) {
    case ButtonState::Normal: break;
    case ButtonState::Hover:
      if (!hoverSprite.empty()) sprite = &hoverSprite;
      if (hover) color = hover;
      break;
    case ButtonState::Pressed:
      if (!pressedSprite.empty()) sprite = &pressedSprite;
      if (pressed) color = pressed;
      break;
    case ButtonState::Disabled:
      if (!disabledSprite.empty()) sprite = &disabledSprite;
      if (disabledColor) color = disabledColor;
      break;
  }
  if (!sprite->empty())
    if (auto sp = target.GetComponent<Sprite>()) sp->spriteName(*sprite);
  // Colours only change when the button has state colours at all.
  if (hover || pressed || disabledColor)
    if (auto w = target.GetComponent<Widget>()) w->color(*color);
}

bool Button::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method == "OnPress") {
    // An argument that is missing or not a bool counts as a release.
    if (isEnabled()) SetState(arg.Get<bool>().value_or(false) ? ButtonState::Pressed : ButtonState::Normal);
    return true;
  }
  if (method == "OnClick") {
    if (isEnabled()) onClick();
    return true;
  }
  return false;
}

// --- Toggle ------------------------------------------------------------------------------------

void Toggle::Awake() {
  EventSystem::Get();
  // Written directly rather than through Set, so waking up neither fires onChange nor switches off
  // the rest of the group.
  value_ = startsActive;
  if (activeSprite) activeSprite->alpha(value_ ? 1.f : 0.f);
}

void Toggle::Set(bool state, bool notify) {
  if (state == value_) return;
  // The others go off before this one goes on, so their onChange handlers run while this toggle
  // still reads off. The nested Set(false) skips this block, which keeps the recursion one level
  // deep.
  if (state && group != 0) {
    for (engine::GameObject* g : engine::Engine::Current().Objects())
      for (auto& t : g->GetComponents<Toggle>())
        if (t.get() != this && t->group == group && t->value_) t->Set(false, notify);
  }
  value_ = state;
  if (activeSprite) activeSprite->alpha(state ? 1.f : 0.f);
  if (notify) onChange(state);
}

// Returns the first match in object order. Group 0 is not special here: it finds a toggle that
// belongs to no group.
engine::Ref<Toggle> Toggle::GetActiveToggle(int group) {
  for (engine::GameObject* g : engine::Engine::Current().Objects())
    for (auto& t : g->GetComponents<Toggle>())
      if (t->group == group && t->value_) return t;
  return {};
}

bool Toggle::OnMessage(std::string_view method, const engine::Value&) {
  if (method != "OnClick") return false;
  if (!enabled()) return true;
  if (group != 0 && value_ && !optionCanBeNone) return true;
  Set(!value_);
  return true;
}

// --- ProgressBar -------------------------------------------------------------------------------

void ProgressBar::value(float v) {
  // NaN compares unequal to everything, itself included, so it would defeat the unchanged test
  // below.
  if (std::isnan(v)) {
    engine::Log::Error("ui", "value of '" + name() + "' set to NaN; kept " + std::to_string(value_));
    return;
  }
  v = std::clamp(v, 0.f, 1.f);
  if (numberOfSteps > 1) {
    // N steps have N - 1 gaps: with 5 steps, 0.6 x 4 = 2.4 rounds to 2 and gives 0.5.
    const float steps = static_cast<float>(numberOfSteps - 1);
    v = std::round(v * steps) / steps;
  }
  // Compared after snapping, so a drag within one step neither redraws nor notifies.
  if (v == value_) return;
  value_ = v;
  ForceUpdate();
  onChange();
}

void ProgressBar::ForceUpdate() {
  const bool inverted = fillDirection == ProgressDirection::RightToLeft || fillDirection == ProgressDirection::TopToBottom;
  const bool vertical = fillDirection == ProgressDirection::BottomToTop || fillDirection == ProgressDirection::TopToBottom;
  if (foregroundWidget) {
    // Only a sprite has a fill amount; another kind of foreground widget is left unchanged.
    if (auto* s = dynamic_cast<Sprite*>(foregroundWidget.get())) {
      s->fillDirection(vertical ? FillDirection::Vertical : FillDirection::Horizontal);
      s->invert(inverted);
      s->fillAmount(value_);
    }
  }
  if (thumb) {
    Widget* along = backgroundWidget ? backgroundWidget.get() : foregroundWidget.get();
    if (along) {
      const Corners c = along->worldCorners();
      const float f = inverted ? 1.f - value_ : value_;
      // Start and end are the middles of opposite edges, with corners ordered bottom left, top
      // left, top right, bottom right. An inverted bar at 0.25 puts the thumb 0.75 of the way from
      // start to end.
      const engine::Vector3 start = vertical ? (c[0] + c[3]) * 0.5f : (c[0] + c[1]) * 0.5f;
      const engine::Vector3 end = vertical ? (c[1] + c[2]) * 0.5f : (c[3] + c[2]) * 0.5f;
      thumb->position(start + (end - start) * f);
    }
  }
}

// Reverses the thumb placement: on a bar from x = 100 with width 200, a touch at 150 gives 0.25,
// or 0.75 when inverted. Without a widget or a length it returns the current value, which the
// setter then ignores.
float ProgressBar::ValueAt(const engine::Vector2& p) const {
  const Widget* along = backgroundWidget ? backgroundWidget.get() : foregroundWidget.get();
  if (!along) return value_;
  const engine::Rect r = along->screenRect();
  const bool vertical = fillDirection == ProgressDirection::BottomToTop || fillDirection == ProgressDirection::TopToBottom;
  const bool inverted = fillDirection == ProgressDirection::RightToLeft || fillDirection == ProgressDirection::TopToBottom;
  const float len = vertical ? r.height : r.width;
  if (len <= 0.f) return value_;
  float f = vertical ? (p.y - r.y) / len : (p.x - r.x) / len;
  f = std::clamp(f, 0.f, 1.f);
  return inverted ? 1.f - f : f;
}

// --- Slider ------------------------------------------------------------------------------------

bool Slider::OnMessage(std::string_view method, const engine::Value& arg) {
  const TouchContext* touch = EventSystem::current();
  if (method == "OnPress") {
    if (arg.Get<bool>().value_or(false)) {
      // Cleared on each press, so a press and release without a drag does not report the end of
      // one.
      dragged_ = false;
      if (touch && enabled()) value(ValueAt(touch->position));
    } else if (dragged_) {
      dragged_ = false;
      onDragFinished();
    }
    return true;
  }
  if (method == "OnDrag") {
    dragged_ = true;
    if (touch && enabled()) value(ValueAt(touch->position));
    return true;
  }
  return false;
}

}  // namespace ui
