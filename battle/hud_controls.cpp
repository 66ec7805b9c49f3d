#include "battle/hud_controls.h"

#include "battle/pao.h"
#include "battle/ship_controller.h"

namespace battle {

bool NameHas(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

void ApplyControl(ShipController& ship, const std::string& name, bool isPressed, float& tp, bool torpedo_control) {
  pao* guns = ship.paokong.get();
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

}  // namespace battle
