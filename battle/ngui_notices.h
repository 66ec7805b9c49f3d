#pragma once
// Fading notices of the battle HUD: the crate pick-up description and the fire refusals.
#include "engine/component.h"
#include "engine/ref.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/tweens.h"

namespace Korvel::Constant {
class MyEnvironment;
}

// The picked crate's description ("onBoxEat"); online only for the local player's pick-ups.
class NGUIDaoju : public engine::Component {
 public:
  engine::Ref<ui::TweenAlpha> ta;
  engine::Ref<ui::Label> ul;
  engine::Ref<ui::Sprite> icon;  // the sprite of its first child
  Korvel::Constant::MyEnvironment* en = nullptr;

  void Start() override;
  void OnDestroy() override;
  void onBoxEat(int type, int tar_id);
};

// "Reloading..." and "Turret steering" when a fire press finds no turret ready.
class NGUIReload : public engine::Component {
 public:
  engine::Ref<ui::TweenAlpha> ta;
  engine::Ref<ui::Label> ul;

  void Start() override;
  void OnDestroy() override;
  void Reload();
  void Steering();

 private:
  void Show(const char* text);
};
