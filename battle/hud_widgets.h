#pragma once
// Small widgets of the battle HUD that run by themselves once started: buff icons, the timed
// notice, reload gauges, the enemy-destroyed icon and the two countdowns.
#include <string>

#include "battle/link.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/tweens.h"

class GameController;
class paota;
class torpedoController;

// A buff icon (damage or speed bonus) with a radial countdown.
class Buff : public engine::Component {
 public:
  float time = 0.f;  // full duration
  float t = 0.f;     // time left
  engine::Ref<ui::Sprite> pic;

  void Awake() override;
  void Update() override;
  // Runs the icon for tt seconds (an active icon restarts without hiding).
  void on(int tt);
  // Hides the icon with all its children at once.
  void die();
};

// A short timed notice ("Border", "Collision").
class TimeToClose : public engine::Component {
 public:
  float time = 1.f;  // how long it shows
  float t = 0.f;     // time left
  engine::Ref<ui::Label> txt;
  engine::Ref<ui::Sprite> ui;
  std::string text;  // the last text shown, also when no label is wired

  void Awake() override;
  void Update() override;
  // Shows s for `time` seconds; a repeated call restarts.
  void On(const std::string& s);
};

// A reload gauge: of one turret, or of the torpedo launcher. Without either it hides itself.
class Condition : public engine::Component {
 public:
  engine::Ref<ui::Sprite> context;  // the sprite of its first child
  battle::Link<paota> p;
  battle::Link<torpedoController> tor;
  engine::Color d{0.f, 1.f, 0.f, 1.f};  // ready
  engine::Color e{1.f, 0.f, 0.f, 1.f};  // not ready

  void Awake() override;
  void Update() override;
};

// The enemy-destroyed icon: fully shown for 2 s, fading over the third.
class DestroyIcon : public engine::Component {
 public:
  engine::Ref<ui::TweenScale> ts;
  float time = 3.f;
  engine::Ref<ui::Sprite> icon;
  float t = 0.f;

  void Awake() override;
  void Update() override;
  // Plays the icon; a second call restarts it.
  void go();
};

// The online start countdown over the battle clock; hidden in single-player scenes.
class daojishi : public engine::Component {
 public:
  battle::Link<GameController> game;
  engine::Ref<ui::Label> txt;

  void Start() override;
  void Update() override;
};

// A five-second countdown that restarts each time its object is enabled.
class daojishi2 : public engine::Component {
 public:
  float t = 5.f;
  engine::Ref<ui::Label> text;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
};
