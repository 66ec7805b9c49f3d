/*
 * Position fixes the ship number, so reordering entries renumbers ships: "ship_dd_01" at index 6
 * is ship 7.
 */
#include "lobby/ship_names.h"

namespace lobby {

const std::array<std::string, 16> ShipTable::ship_names = {
    "ship_ca_01", "ship_ca_02", "ship_ca_03", "ship_ca_04", "ship_ca_05", "ship_ca_06",
    "ship_dd_01", "ship_dd_02", "ship_dd_03", "ship_dd_04", "ship_dd_05",
    "ship_bb_01", "ship_bb_02", "ship_bb_03", "ship_bb_04", "ship_sp_01",
};

}  // namespace lobby
