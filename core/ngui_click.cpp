/*
 * Connects a widget's toolkit events to the game: clicks pass a debounce shared by all widgets
 * before the action and the callback run, and presses go straight to the handler.
 */
#include "core/ngui_click.h"

#include "core/ui_action_handler.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "ui/event_listener.h"

float NGUIClick::lastTime = 0.f;

namespace {
const engine::StaticResetter kReset("NGUIClick.lastTime", [] { NGUIClick::lastTime = 0.f; });
}  // namespace

void NGUIClick::Awake() {
  auto listener = ui::EventListener::Get(gameObject());
  // The listener may outlive this component (it stays when only the click is removed).
  engine::Ref<NGUIClick> self(this);
  listener->onClick += [self](engine::GameObject& go) {
    if (self && !self->destroying()) self->ButtonClick(go);
  };
  listener->onPress += [self](engine::GameObject& go, bool state) {
    if (self && !self->destroying()) self->ButtonPressed(go, state);
  };
}

void NGUIClick::ButtonClick(engine::GameObject& button) {
  (void)button;
  const float now = engine::Time::realtimeSinceStartup();
  // A gap of exactly 0.5 s is still dropped. Since lastTime starts at 0, so is a click 0.4 s after
  // start.
  if (now - lastTime <= kDebounce) return;
  // Stamped before the action runs, so a click raised from inside it falls within the debounce.
  lastTime = now;
  DoAction();
  if (!onClick.empty()) onClick(gameObject(), obj);
}

void NGUIClick::ButtonPressed(engine::GameObject& button, bool state) {
  UIActionHandler::Instance()->HandlePressed(button, state);
}
