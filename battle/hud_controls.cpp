/*
 * Turns touches on named HUD controls into ship and camera input. The lever sum tp and the drag
 * state belong to the caller and come in by reference, so they last from one call to the next.
 */
#include "battle/hud_controls.h"

#include <cmath>

#include "battle/camera_controller.h"
#include "battle/pao.h"
#include "battle/ship_controller.h"
#include "engine/physics.h"
#include "engine/time.h"

namespace battle {

bool NameHas(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

void ApplyControl(ShipController& ship, const std::string& name, bool isPressed, float& tp, bool torpedo_control) {
  pao* guns = ship.paokong.get();
  // Acting only on a change keeps a repeated press from setting fire_down again.
  if (guns && NameHas(name, "fire") && isPressed != guns->fire) {
    guns->fire = isPressed;
    if (isPressed) guns->fire_down = true;
  }
  if (torpedo_control && guns && NameHas(name, "yulei")) guns->yulei = isPressed;
  const bool lever = NameHas(name, "down") || NameHas(name, "up");
  if (isPressed) {
    if (NameHas(name, "left")) ship.move.x = -1.f;
    if (NameHas(name, "right")) ship.move.x = 1.f;
    if (lever) {
      ship.huandang_time = 0.f;
      tp = 0.f;
    }
  } else {
    if (lever) tp = 0.f;
    if (NameHas(name, "left") || NameHas(name, "right")) ship.move.x = 0.f;
  }
}

void DragCamera(CameraController* ca, const engine::Vector2& p, float& last_scroll_time, bool& scroll) {
  if (!ca) return;
  if (scroll) {
    ca->move = p;
    return;
  }
  ca->move = p / 3.f;
  const float now = engine::Time::time();
  // The first call stores the time and a call in a later frame sets scroll, so the full rate
  // applies from the call after that.
  if (last_scroll_time == 0.f) last_scroll_time = now;
  if (now > last_scroll_time) scroll = true;
}

void DragGearLever(ShipController& ship, const engine::GameObject& control, float dy, float& tp) {
  if (!(ship.hp > 0.f)) return;
  tp += dy;
  auto box = control.GetComponent<engine::BoxCollider>();
  // With a height of 80, drags of 50 and 40 gather to 90 and shift one gear; the surplus 10 is
  // dropped.
  if (std::abs(tp) > (box ? box->size().y : 0.f)) {
    ship.move.y = tp > 0.f ? 1.f : -1.f;
    tp = 0.f;
    ship.huandang_time = 0.f;
  }
}

}  // namespace battle
