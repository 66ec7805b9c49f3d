#pragma once
// The packed integers of the battle. Launches going out (shell and torpedo "code_a"/"code_b")
// put x in the high part; the client's fire and torpedo reports coming in put z there.
// Scene units are ten times server units; the packed fields count tenths of a scene unit.
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/math.h"

namespace server::packing {

// Shell: target point (server units, y ignored), aim height in tenths of a scene unit, turret
// number 1..10, team 0..9, flight time 0..9.99 s.
std::pair<std::int32_t, std::int32_t> Shell(const engine::Vector3& target, std::int32_t height_tenths,
                                            std::int32_t turret, std::int32_t team, float flight);
// Torpedo: start (server units) and horizontal heading (any length above 0).
std::pair<std::int32_t, std::int32_t> Torpedo(const engine::Vector3& start, const engine::Vector3& heading);

// The aim point of a "Fire" report in server units (y 0); none for a value outside the format.
std::optional<engine::Vector3> AimPoint(std::int32_t packed);
// The launch direction of a "shootTorpedo" report, length 1 (y 0); none when it has no length
// or is outside the format.
std::optional<engine::Vector3> LaunchDirection(std::int32_t packed);

}  // namespace server::packing
