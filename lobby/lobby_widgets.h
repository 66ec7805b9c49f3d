#pragma once
// Small components of the menu scenes and the battle HUD: the busy spinner, the two reactions to
// the shop's panorama toggle, the panel-alpha restorer, the frame-rate label, the quit panel's
// ad handling, the battle settings panel's banner and the sensitivity slider. (The show-stop
// marker NotShow is in not_show.h.)
#include <cstdint>

#include "core/tween_anchor.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/anchor.h"
#include "ui/button.h"
#include "ui/label.h"

namespace Korvel::Constant {
class MyEnvironment;
}
class PlayingButton;

// The busy spinner: "juhua"(show) shows or hides it; it hides itself 2 s after the last event.
class NGUIJuhua : public engine::Component {
 public:
  float time = 0.f;

  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;
  void juhua(bool show);

 private:
  bool registered_ = false;
};

// Toggles its own object on every "move".
class MoveShow : public engine::Component {
 public:
  void Awake() override;
  void OnDestroy() override;
  void move();
};

// Slides its anchor tween back the way it came on every "move".
class NGUIMove : public engine::Component {
 public:
  engine::Ref<TweenAnchor> tw;

  void Awake() override;
  void OnDestroy() override;
  void move();
};

// Sets the panel on its parent back to alpha 1 whenever enabled.
class NGUIEnableAlpha : public engine::Component {
 public:
  void OnEnable() override;
};

// The frame-rate label; it keeps the scene's text.
class NGUIFps : public engine::Component {
 public:
  engine::Ref<ui::Label> uiLabel;
  void OnEnable() override;
};

// The menu's quit panel: places its anchors while it shows and, once `ready`, goes back as soon
// as no full-screen ad shows. Nothing in the game sets `ready`: the panel never closes itself.
class ExitPanel : public engine::Component {
 public:
  engine::Ref<ui::Anchor> up, down;
  engine::Vector2 offset_up_b{0.f}, offset_down_b{0.f};
  Korvel::Constant::MyEnvironment* en = nullptr;
  bool low = false;
  bool ready = false;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

// The battle settings panel: the host's banner shows while it is open in a started battle.
class SettingPanel : public engine::Component {
 public:
  engine::Ref<PlayingButton> ui;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

// The sensitivity slider: 0..1 maps linearly to a sensitivity of 0.1..3.0.
class NGUISensitive : public engine::Component {
 public:
  engine::Ref<ui::ProgressBar> s;
  float t = 0.f;
  Korvel::Constant::MyEnvironment* en = nullptr;

  void OnEnable() override;
  void Update() override;

 private:
  bool enabled_once_ = false;
};
