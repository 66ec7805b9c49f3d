/*
 * Assembles the hangar previews from the same ShipShapes table as the battle ships, so a preview's
 * capsule and camera distances follow the hull's size. Each preview is a root with a capsule, two
 * drawn parts and a ShipShow that receives the camera transforms. Registration adds one builder
 * per ship number and a one-second effect that does not loop.
 */
#include "assets/templates/ship_show_templates.h"

#include <memory>
#include <string>

#include "assets/templates/ship_templates.h"
#include "assets/templates/template_parts.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/render_material.h"
#include "lobby/ship_show.h"

namespace assets {

engine::Ref<engine::GameObject> BuildShipShow(int number) {
  // Ship numbers run from 1 to 16, as the registration loop passes them.
  const ShipShape& shape = ShipShapes()[static_cast<std::size_t>(number - 1)];
  // Shown around the world origin, the hangar camera's target; bow along +z.
  auto root = engine::GameObject::Create("ShipShow_" + std::to_string(number));
  auto capsule = root->AddComponent<engine::CapsuleCollider>();
  capsule->direction(2);
  capsule->radius(shape.width * 0.5f);
  capsule->height(shape.length);
  for (const char* part : {"hull", "superstructure"}) {
    auto g = parts::Child(*root, part);
    auto renderer = g->AddComponent<engine::MeshRenderer>();
    // Each part gets a material of its own, so a value set on one leaves the other alone.
    auto material = std::make_shared<engine::Material>();
    material->name(std::string("ship_show_") + part);
    material->SetFloat("_SpecularZ", -10.f);
    material->SetFloat("_have", 0.f);
    renderer->sharedMaterial(material);
  }
  auto show = root->AddComponent<ShipShow>();
  // The upgrade camera's poses: weapons from the bow, armor abeam, engine astern, fire control above.
  const float d = shape.length;
  // Distances scale with the ship: for ship 1, 12.5 long, the bow camera stands at z 12.5 and its
  // yaw of 180 turns it back to the origin.
  const std::pair<engine::Vector3, float> poses[] = {
      {{0.f, 3.f, d}, 180.f}, {{d, 2.f, 0.f}, 270.f}, {{0.f, 3.f, -d}, 0.f}, {{2.f, d, -2.f}, 0.f}};
  // The order of cams is the order of the poses, so an index into it selects a view.
  for (int i = 0; i < 4; ++i) {
    auto cam = parts::Child(*root, "cam_" + std::to_string(i), poses[i].first, poses[i].second);
    show->cams.emplace_back(&cam->transform());
  }
  return root;
}

void RegisterShipShowTemplates() {
  for (int n = 1; n <= 16; ++n)
    engine::Engine::RegisterTemplate("Ship_Show/" + std::to_string(n), [n] { return BuildShipShow(n); });
  engine::Engine::RegisterTemplate("Texiao/shengji", [] {
    auto root = engine::GameObject::Create("shengji");
    parts::Effect(*root, 1.f, false);
    return root;
  });
}

}  // namespace assets
