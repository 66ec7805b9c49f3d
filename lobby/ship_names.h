#pragma once
// The menu controller's ship-key table on its own: the player state and the online client index
// ships by number through it, and they sit below the menu, so they include only this header.
// MainButton derives from it, so it reads MainButton::ship_names in the menu's own code.
#include <array>
#include <string>

namespace lobby {

struct ShipTable {
  // Ship keys in ship-number order: ship number n (1 to 16) is the entry at n - 1.
  static const std::array<std::string, 16> ship_names;
};

}  // namespace lobby
