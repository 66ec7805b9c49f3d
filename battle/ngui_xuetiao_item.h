#pragma once
// NGUIXuetiaoItem: the health bar over an ally or enemy ship. It follows the ship on screen, hides
// (alpha 0.01) while the ship is unseen, sunk, behind the camera or behind an island, and rolls
// its fill over one second towards the ship's hit points.
#include <string>

#include "battle/link.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/widget.h"

class CameraController;
class ShipController;

class NGUIXuetiaoItem : public engine::Component {
 public:
  engine::Ref<ui::Label> id;
  engine::Ref<ui::Sprite> xuetiao;
  engine::Ref<engine::GameObject> target;  // scene: the mission-target mark
  engine::Ref<ui::Sprite> type;            // scene: the ship-type sprite
  battle::Link<ShipController> ship;
  engine::Ref<engine::Camera> ca;
  battle::Link<CameraController> cac;
  engine::Ref<engine::Camera> uc;  // scene: the UI camera
  float xue = 1.f;
  float mubiao_xue = 1.f;
  float change_time = 0.f;
  float now_xue = 1.f;

  void Awake() override;
  void LateUpdate() override;
  void setShip(ShipController& s, const std::string& name);

 private:
  void SetAlpha(float a);

  engine::Ref<ui::Widget> alpha_widget_;  // the object's first widget, once found
};
