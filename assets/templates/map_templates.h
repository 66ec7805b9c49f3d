#pragma once
// Battle maps "Changjing/1" to "Changjing/4": a square sea of half side map_size with islands
// (layer "shan"), walls just outside the border (layer "qiang"), the player's anchor and grids of
// anchors for ships, crates and shore turrets, spaced so that every wave centre the battle can
// draw has anchors within 30 units and a whole wave fits at the spacing the placement asks.
// Also the maps' lightmap textures and light probes.
#include <array>
#include <vector>

#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace assets {

struct Island {
  float x, z, radius;
};

struct MapShape {
  float map_size;
  engine::Vector3 player;  // the player's anchor
  float player_yaw;
  std::vector<Island> islands;
  engine::Color fog;
  engine::Color ambient;
};

// The four maps, by map number - 1.
const std::array<MapShape, 4>& MapShapes();
engine::Ref<engine::GameObject> BuildMap(int number);
void RegisterMapTemplates();

}  // namespace assets
