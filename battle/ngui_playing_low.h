#pragma once
// NGUIPlayingLow: the small HUD of the low-tier battle scene: two health bars, the gear marker,
// the fire, rudder and gear-lever controls, the camera drag and the back key to the low-tier menu.
// It has no click commands.
#include <vector>

#include "battle/link.h"
#include "core/ui_button_listenner.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/anchor.h"
#include "ui/sprite.h"

class CameraController;
class ShipController;

class NGUIPlayingLow : public UIButtonListenner {
 public:
  engine::Ref<ui::Sprite> xuetiao, xuetiao_2;
  battle::Link<ShipController> ship, ship_2;
  float last_scroll_time = 0.f;
  bool scroll = false;
  battle::Link<CameraController> ca;
  engine::Ref<ui::Anchor> gear;
  std::vector<float> gears;
  float tp = 0.f;

  void Awake() override;
  void Update() override;
  void onPress(engine::GameObject& t, bool isPressed);
  void onDrag(engine::GameObject& t, engine::Vector2 p);
  bool ButtonClick(zB::UI::UIEvent& button) override;
};
