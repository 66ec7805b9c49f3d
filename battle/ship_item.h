#pragma once
// The entry under which the battle's lists and slots hold a ship.
#include <memory>
#include <vector>

#include "battle/link.h"
#include "engine/game_object.h"
#include "engine/ref.h"

class ShipController;

class ShipItem {
 public:
  battle::Link<ShipController> ship;
  engine::Ref<engine::GameObject> icon;  // minimap icon, handed out by the HUD
};

// A list of ships shared by the battle controller and the ships that read it as their opposing list.
using ShipList = std::vector<std::shared_ptr<ShipItem>>;
