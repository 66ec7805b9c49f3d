#pragma once
// The hangar's ship previews "Ship_Show/1" to "Ship_Show/16" (a model with the reveal shader's
// materials, its capsule and the upgrade camera's four poses) and the upgrade effect
// "Texiao/shengji".
#include "engine/game_object.h"
#include "engine/ref.h"

namespace assets {

engine::Ref<engine::GameObject> BuildShipShow(int number);
void RegisterShipShowTemplates();

}  // namespace assets
