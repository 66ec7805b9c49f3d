#pragma once
// NGUIClick: what every clickable widget of the game carries. The toolkit's click reaches
// ButtonClick through the object's event listener; one process-wide time stamp debounces the
// clicks of all widgets, in real time so that a paused game (time scale 0) still clicks.
#include "core/ui_event.h"
#include "engine/game_object.h"
#include "engine/value.h"
#include "ui/callback.h"

class NGUIClick : public zB::UI::UIEvent {
 public:
  NGUIClick() = default;

  // Real seconds since start of the last accepted click of any widget; 0 at process start.
  static float lastTime;
  // Accepted clicks pass on only when more than this has gone by since lastTime.
  static constexpr float kDebounce = 0.5f;

  // Handed to onClick; nothing in the game sets it.
  engine::Value obj;
  // Called with this widget's object and obj after the hub has dispatched the click.
  ui::Callback<engine::GameObject&, const engine::Value&> onClick;

  // Subscribes ButtonClick and ButtonPressed to the toolkit's listener of its own object.
  void Awake() override;

  // Drops the click within kDebounce of the last accepted one; else stamps it, hands it to the
  // hub (DoAction) and then calls onClick.
  void ButtonClick(engine::GameObject& button);
  // Presses are not debounced.
  void ButtonPressed(engine::GameObject& button, bool state);
  void ClearListener() { onClick.Clear(); }
};
