/*
 * Small scene components that work on their own, driven by engine callbacks or by named events.
 * The event listeners register in Awake or on the first enable and deregister in OnDestroy rather
 * than on disable, because the spinner and MoveShow must still hear the event that shows them
 * again while they are inactive. The quit and settings panels follow the ad state, and the slider
 * writes through to MyEnvironment.
 */
#include "lobby/lobby_widgets.h"

#include "battle/playing_button.h"
#include "content/my_environment.h"
#include "content/test_android.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "lobby/main_button.h"
#include "net/event.h"
#include "ui/panel.h"

using Korvel::Constant::MyEnvironment;

// --- NGUIJuhua ---

void NGUIJuhua::OnEnable() {
  // Showing the spinner runs this method again; without the guard it would register a second time
  // and hide itself at once.
  if (registered_) return;
  registered_ = true;
  net::Event::registerOut("juhua", {this, "NGUIJuhua"}, "juhua", [this](bool show) { juhua(show); });
  gameObject().SetActive(false);
}

void NGUIJuhua::juhua(bool show) {
  // A repeated show restarts the 2 s even when the spinner is already visible.
  time = 0.f;
  if (show != gameObject().activeSelf()) gameObject().SetActive(show);
}

void NGUIJuhua::Update() {
  time += engine::Time::deltaTime();
  if (time > 2.f) gameObject().SetActive(false);
}

void NGUIJuhua::OnDestroy() { net::Event::deregisterOut(this); }

// --- MoveShow, NGUIMove ---

void MoveShow::Awake() {
  net::Event::registerOut("move", {this, "MoveShow"}, "move", [this] { move(); });
}

void MoveShow::move() { gameObject().SetActive(!gameObject().activeSelf()); }

void MoveShow::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIMove::Awake() {
  tw = GetComponent<TweenAnchor>();
  net::Event::registerOut("move", {this, "NGUIMove"}, "move", [this] { move(); });
}

void NGUIMove::move() {
  if (!tw) return;
  // The ends are swapped before the reset, so the tween starts from the end it last headed for.
  std::swap(tw->from, tw->to);
  tw->ResetToBeginning();
  tw->enabled(true);
}

void NGUIMove::OnDestroy() { net::Event::deregisterOut(this); }

// --- NGUIEnableAlpha, NGUIFps ---

void NGUIEnableAlpha::OnEnable() {
  if (engine::Transform* parent = transform().parent())
    if (auto panel = parent->gameObject().GetComponent<ui::Panel>()) panel->alpha(1.f);
}

void NGUIFps::OnEnable() {
  if (!uiLabel) uiLabel = GetComponent<ui::Label>();
}

// --- ExitPanel ---

void ExitPanel::Awake() {
  en = &MyEnvironment::GetInstance();
  low = !en->getHigh();
}

void ExitPanel::OnEnable() {
  // up alone decides: down is set in the same step and is not compared with its own offset.
  if (up && up->relativeOffset != offset_up_b) {
    up->relativeOffset = offset_up_b;
    if (down) down->relativeOffset = offset_down_b;
  }
  if (en && en->AddFree()) {
    // Disabling the component stops Update, so the panel then never goes back by itself.
    enabled(false);
    return;
  }
  ready = false;
}

void ExitPanel::Update() {
  if (!ready || testAndroid::isAdsShowing()) return;
  engine::Ref<MainButton> menu = MainButton::instance;
  if (!menu) return;
  if (low)
    menu->lowBack();
  else
    menu->back();
}

// --- SettingPanel ---

void SettingPanel::OnEnable() {
  if (ui && ui->start) testAndroid::showFeatureview();
}

void SettingPanel::OnDisable() { testAndroid::hideFeatureview(); }

void SettingPanel::OnDestroy() { testAndroid::hideFeatureview(); }

// --- NGUISensitive ---

void NGUISensitive::OnEnable() {
  if (enabled_once_) return;
  enabled_once_ = true;
  s = GetComponent<ui::ProgressBar>();
  en = &MyEnvironment::GetInstance();
  if (!s) return;
  // Inverse of the mapping in Update: a sensitivity of 1.55 puts the bar at 0.5.
  s->value((en->Sensitivity() - 0.1f) / 2.9f);
  // Reading the bar's own value back keeps Update from taking this initial setting for a move of
  // the slider.
  t = s->value();
}

void NGUISensitive::Update() {
  if (!s || !en || s->value() == t) return;
  t = s->value();
  en->Sensitivity(0.1f + (3.0f - 0.1f) * t);
}
