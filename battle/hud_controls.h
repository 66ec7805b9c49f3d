#pragma once
// The ship's controls on the battle HUDs, shared by the high- and low-tier HUD: a control is named
// by its widget ("fire", "yulei", "left", "right", "up", "down" within the object name).
#include <string>

class ShipController;

namespace battle {

bool NameHas(const std::string& name, const char* part);

// A press or release of the control `name`: fire, torpedo (when the HUD has the control), rudder
// and the gear lever; `tp` is the HUD's lever timer. A release always goes through.
void ApplyControl(ShipController& ship, const std::string& name, bool isPressed, float& tp, bool torpedo_control);

}  // namespace battle
