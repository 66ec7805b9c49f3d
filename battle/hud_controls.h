#pragma once
// The ship's controls on the battle HUDs, shared by the high- and low-tier HUD: a control is named
// by its widget ("fire", "yulei", "left", "right", "up", "down" within the object name).
#include <string>

#include "battle/drag_and_press.h"
#include "engine/ref.h"
#include "ui/event_listener.h"

class CameraController;
class ShipController;

namespace engine {
class GameObject;
}

namespace battle {

bool NameHas(const std::string& name, const char* part);

// A press or release of the control `name`: fire, torpedo (when the HUD has the control), rudder
// and the gear lever; `tp` is the HUD's lever timer. A release always goes through.
void ApplyControl(ShipController& ship, const std::string& name, bool isPressed, float& tp, bool torpedo_control);

// A drag on the camera area: the first frames of a drag turn the view at a third of the rate.
void DragCamera(CameraController* ca, const engine::Vector2& p, float& last_scroll_time, bool& scroll);

// A vertical drag on the gear lever `control`: once the gathered drag `tp` passes the lever's
// height the ship shifts one gear up (positive) or down. A sunk ship takes no shift.
void DragGearLever(ShipController& ship, const engine::GameObject& control, float dy, float& tp);

// Routes the press and drag of every touch control (a DragAndPress marker) below `hud` to the
// HUD's onPress/onDrag while the HUD lives.
template <class Hud>
void BindTouchControls(Hud& hud) {
  engine::Ref<Hud> self(&hud);
  for (auto& marker : hud.template GetComponentsInChildren<DragAndPress>(true)) {
    auto listener = ui::EventListener::Get(marker->gameObject());
    if (marker->press)
      listener->onPress += [self](engine::GameObject& g, bool pressed) {
        if (self) self->onPress(g, pressed);
      };
    if (marker->drag)
      listener->onDrag += [self](engine::GameObject& g, engine::Vector2 delta) {
        if (self) self->onDrag(g, delta);
      };
  }
}

}  // namespace battle
