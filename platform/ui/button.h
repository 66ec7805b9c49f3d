#pragma once
// Buttons, toggles, progress bars, sliders and scroll bars. They react to the toolkit's
// notifications on their object ("OnPress", "OnClick", "OnDrag", see ui/event_system.h).
#include <optional>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "ui/callback.h"
#include "ui/widget.h"

namespace ui {

enum class ButtonState { Normal, Hover, Pressed, Disabled };

// A clickable widget with a look per state: the sprite of its target (its own object unless
// tweenTarget is set) shows normalSprite, pressedSprite, ... when those are set, and the target's
// widget takes the colour of the state when one is set (no colour is changed by default).
// isEnabled(false) switches off the object's box collider (or the button itself when there is no
// collider), so the button takes no more touches, and shows the disabled look.
class Button : public engine::Component {
 public:
  Button() = default;

  engine::Ref<engine::GameObject> tweenTarget;
  std::optional<engine::Color> hover;
  std::optional<engine::Color> pressed;
  std::optional<engine::Color> disabledColor;
  std::string hoverSprite;
  std::string pressedSprite;
  std::string disabledSprite;
  Callback<> onClick;

  // The sprite shown in the normal state; when the button is in that state it shows at once.
  const std::string& normalSprite() const { return normal_sprite_; }
  void normalSprite(std::string value);
  // The target's colour at wake-up, shown in the normal state.
  const engine::Color& defaultColor() const { return default_color_; }
  void defaultColor(const engine::Color& c) { default_color_ = c; }

  // Enabled, with its collider (when it has one) enabled.
  bool isEnabled() const;
  void isEnabled(bool value);
  ButtonState state() const { return state_; }
  void SetState(ButtonState s);

  void Awake() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

 private:
  engine::GameObject& Target() const;

  std::string normal_sprite_;
  engine::Color default_color_ = engine::Color::white;
  ButtonState state_ = ButtonState::Normal;
};

// An on/off switch. A click flips it; in a group (group != 0) switching one on switches the
// others of the group off, and a click on the one that is on does nothing unless optionCanBeNone.
// The activeSprite widget shows (alpha 1) while on and hides (alpha 0) while off.
class Toggle : public engine::Component {
 public:
  Toggle() = default;

  int group = 0;
  engine::Ref<Widget> activeSprite;
  bool startsActive = false;
  bool optionCanBeNone = false;
  // Called with the new value whenever it changes.
  Callback<bool> onChange;

  bool value() const { return value_; }
  void value(bool v) { Set(v, true); }
  void Set(bool state, bool notify = true);

  // The toggle of the group that is on, or none.
  static engine::Ref<Toggle> GetActiveToggle(int group);

  void Awake() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

 private:
  bool value_ = false;
};

enum class ProgressDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value of 0..1 shown by the foreground widget: a sprite's fill amount follows the value (the
// sprite is inverted for the right-to-left and top-to-bottom directions); the thumb, when set, is
// moved along the background (else foreground) widget. With numberOfSteps > 1 the value snaps to
// that many evenly spaced steps.
class ProgressBar : public engine::Component {
 public:
  ProgressBar() = default;

  engine::Ref<Widget> foregroundWidget;
  engine::Ref<Widget> backgroundWidget;
  engine::Ref<engine::Transform> thumb;
  ProgressDirection fillDirection = ProgressDirection::LeftToRight;
  int numberOfSteps = 0;
  // After the value changed.
  Callback<> onChange;
  // After a drag of the bar ended (sliders and scroll bars).
  Callback<> onDragFinished;

  float value() const { return value_; }
  // Clamped and snapped; NaN is refused (logged) and the old value kept.
  void value(float v);
  // Shows the value on the widgets again.
  void ForceUpdate();

  void Start() override { ForceUpdate(); }

 protected:
  // Value of a screen point along the bar (0..1).
  float ValueAt(const engine::Vector2& screen) const;

 private:
  float value_ = 1.f;
};

// A progress bar the player drags: a press or drag sets the value under the finger.
class Slider : public ProgressBar {
 public:
  Slider() = default;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

 private:
  bool dragged_ = false;
};

// A slider showing the position of a scroll view; barSize is the visible part (0..1).
class ScrollBar : public Slider {
 public:
  ScrollBar() = default;
  float barSize = 1.f;
};

}  // namespace ui
