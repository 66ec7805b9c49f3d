/*
 * Turns a table of four shapes into battle maps and registers a builder for each. BuildMap takes
 * one row, copies its size and colours to the Changjing component, then hangs anchors, islands and
 * border walls under one root. The anchor parents are handed to that component as transforms, so
 * it reaches the grids through their children. The light probes read the same table, so a changed
 * map size moves walls, grids and probes together.
 */
#include "assets/templates/map_templates.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/templates/template_parts.h"
#include "battle/changjing.h"
#include "engine/color.h"
#include "engine/engine.h"
#include "engine/render_assets.h"
#include "engine/render_lighting.h"
#include "engine/texture.h"

namespace assets {

const std::array<MapShape, 4>& MapShapes() {
  // Rows are positional and follow MapShape: half side, player's anchor, yaw, islands as x, z and
  // radius, then fog and ambient colour.
  static const std::array<MapShape, 4> maps{{
      {150.f,
       {0.f, 0.f, -70.f},
       0.f,
       {{55.f, 45.f, 12.f}, {-65.f, -35.f, 14.f}, {25.f, 95.f, 10.f}, {-90.f, 80.f, 9.f}},
       {0.62f, 0.72f, 0.80f, 1.f},
       {0.45f, 0.45f, 0.50f, 1.f}},
      {160.f,
       {-80.f, 0.f, -90.f},
       45.f,
       {{-40.f, 30.f, 15.f}, {70.f, -50.f, 12.f}, {0.f, 110.f, 11.f}},
       {0.70f, 0.68f, 0.60f, 1.f},
       {0.50f, 0.46f, 0.40f, 1.f}},
      {140.f,
       {0.f, 0.f, -60.f},
       0.f,
       {{60.f, 60.f, 10.f}, {-60.f, 60.f, 10.f}, {0.f, -115.f, 8.f}},
       {0.55f, 0.66f, 0.78f, 1.f},
       {0.40f, 0.42f, 0.48f, 1.f}},
      {170.f,
       {0.f, 0.f, -100.f},
       0.f,
       {{0.f, 40.f, 18.f}, {-90.f, -60.f, 12.f}, {95.f, -20.f, 12.f}, {70.f, 110.f, 10.f}},
       {0.48f, 0.52f, 0.62f, 1.f},
       {0.35f, 0.36f, 0.42f, 1.f}},
  }};
  return maps;
}

namespace parts {
namespace {

// Measures in the horizontal plane only. A point exactly at radius plus clearance counts as clear.
bool NearIsland(const MapShape& shape, float x, float z, float clearance) {
  for (const Island& i : shape.islands)
    if (std::hypot(x - i.x, z - i.z) < i.radius + clearance) return true;
  return false;
}

// A grid of anchors under `parent`, clear of the islands.
void AnchorGrid(engine::GameObject& parent, const MapShape& shape, float spacing, float offset, float clearance) {
  // Anchors stay at least 10 units inside the border. On map 1 the edge is 140, so the ship grid
  // runs from -140 in steps of 12 and ends at 136.
  const float edge = shape.map_size - 10.f;
  int i = 0;
  for (float x = -edge + offset; x <= edge; x += spacing)
    for (float z = -edge + offset; z <= edge; z += spacing) {
      if (NearIsland(shape, x, z, clearance)) continue;
      // The index advances only for points that are kept, so the names run without gaps whatever
      // the islands remove.
      Child(parent, "point" + std::to_string(i++), engine::Vector3(x, 0.f, z));
    }
}

}  // namespace
}  // namespace parts

engine::Ref<engine::GameObject> BuildMap(int number) {
  // Numbers start at 1. Both 0, which wraps to a huge index, and 5 make at() throw.
  const MapShape& shape = MapShapes().at(static_cast<std::size_t>(number - 1));
  auto root = engine::GameObject::Create("Changjing_" + std::to_string(number));
  auto map = root->AddComponent<Changjing>();
  map->map_size = shape.map_size;
  map->num = number;
  map->fogColor = shape.fog;
  map->ambientLight = shape.ambient;

  auto player = parts::Child(*root, "ship_position", shape.player, shape.player_yaw);
  map->ship_position = engine::Ref<engine::Transform>(&player->transform());
  auto enemies = parts::Child(*root, "enemy_position");
  parts::AnchorGrid(*enemies, shape, 12.f, 0.f, 8.f);
  map->enemy_position = engine::Ref<engine::Transform>(&enemies->transform());
  auto turrets = parts::Child(*root, "paota_position");
  // An offset of 6 with steps of 16 never meets the ship grid's steps of 12: those differ by
  // multiples of 4, and 6 is not one. No turret anchor thus lands on a ship anchor.
  parts::AnchorGrid(*turrets, shape, 16.f, 6.f, 6.f);
  map->paota_position = engine::Ref<engine::Transform>(&turrets->transform());

  auto land = parts::Child(*root, "shan");
  int k = 0;
  for (const Island& i : shape.islands) {
    auto island = parts::Child(*land, "island" + std::to_string(k++), engine::Vector3(i.x, 0.f, i.z));
    island->layer(engine::Layers::shan);
    auto prism = island->AddComponent<engine::PrismCollider>();
    prism->MakeCylinder(i.radius, 12.f, 16);
    prism->bottom(-4.f);
    parts::Drawn(*island);
  }

  auto walls = parts::Child(*root, "qiang");
  // Walls are 2 thick and centred 3 beyond the border. For M = 150 the inner face is at 152, the
  // outer at 154, and the span of 312 reaches 156 each way, so the walls overlap at the corners
  // and leave no gap.
  const float M = shape.map_size, far = M + 3.f, span = 2.f * M + 12.f;
  const struct {
    engine::Vector3 at, size;
  } sides[] = {{{0.f, 0.f, far}, {span, 12.f, 2.f}},
               {{0.f, 0.f, -far}, {span, 12.f, 2.f}},
               {{far, 0.f, 0.f}, {2.f, 12.f, span}},
               {{-far, 0.f, 0.f}, {2.f, 12.f, span}}};
  for (int s = 0; s < 4; ++s) {
    auto wall = parts::Child(*walls, "wall" + std::to_string(s), sides[s].at);
    wall->layer(engine::Layers::qiang);
    parts::Solid(*wall, sides[s].size);
  }
  return root;
}

void RegisterMapTemplates() {
  for (int n = 1; n <= 4; ++n) {
    // The number is captured by value because the loop variable is gone once registration returns.
    engine::Engine::RegisterTemplate("Changjing/" + std::to_string(n), [n] { return BuildMap(n); });
    const std::string folder = "LightMapping/" + std::to_string(n);
    engine::Assets::Register<engine::Texture2D>(folder + "/LightmapFar-0", [folder] {
      auto t = std::make_shared<engine::Texture2D>(4, 4);
      t->name("LightmapFar-0");
      return t;
    });
    engine::Assets::Register<engine::LightProbes>(folder + "/LightProbes", [n] {
      const float M = MapShapes().at(static_cast<std::size_t>(n - 1)).map_size;
      // One probe above each corner of the map's square, at height 5.
      auto p = std::make_shared<engine::LightProbes>(
          std::vector<engine::Vector3>{{-M, 5.f, -M}, {M, 5.f, -M}, {-M, 5.f, M}, {M, 5.f, M}});
      p->name("LightProbes");
      return p;
    });
  }
}

}  // namespace assets
