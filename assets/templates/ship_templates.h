#pragma once
// Ship templates "Ship/Ship_1" to "Ship/Ship_16" and the fixed turret "Ship/paota".
//
// A ship: the root carries the ShipController, the rigid body and the solid hull box (its side's
// layer, for contacts and the AI's probes); "chuanti" is the same box as a trigger on the hull
// layer, which shells, torpedoes and the camera's rays hit; "tou" is the bow point; "hp" where the
// health bar hangs; "pao" the gun battery with the torpedo launcher (its "t1"/"t2" launch points
// to port and starboard) and one mount per turret ("mountN", turned aft for the after turrets)
// holding the turret "paotaN" and its muzzles.
#include <array>
#include <vector>

#include "engine/game_object.h"
#include "engine/ref.h"

namespace assets {

struct ShipShape {
  const char* type;
  float width, height, length;  // scene units
  std::vector<int> guns;  // muzzles per turret, bow to stern
};

// Hull boxes and batteries after the fleet's records (width, height and length x 10; barrels per
// mount), by ship number - 1.
const std::array<ShipShape, 16>& ShipShapes();
engine::Ref<engine::GameObject> BuildShip(int number);
// A shore battery: one all-round turret with two barrels.
engine::Ref<engine::GameObject> BuildShoreTurret();
void RegisterShipTemplates();

}  // namespace assets
