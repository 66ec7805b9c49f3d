#pragma once
// The main-menu controller. For now only the ship-key table that the player state and the
// online client index by ship number; the menu itself builds on this class.
#include <array>
#include <cstddef>
#include <string>

#include "engine/component.h"

class MainButton : public engine::Component {
 public:
  // Ship keys in ship-number order: ship number n (1 to 16) is the entry at n - 1.
  static const std::array<std::string, 16> ship_names;
};
