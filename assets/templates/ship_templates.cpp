/*
 * Builds the battle's ships and the shore turret from common parts. Hull puts the controller,
 * rigid body, colliders and reference points on the root and returns the battery object; Turret
 * then adds one mount with its gun and muzzles to that battery. BuildShip takes its sizes and guns
 * from the ShipShapes table and adds the torpedo launcher, while BuildShoreTurret passes fixed
 * values and has no launcher.
 */
#include "assets/templates/ship_templates.h"

#include <array>
#include <string>
#include <vector>

#include "assets/templates/template_parts.h"
#include "battle/pao.h"
#include "battle/paota.h"
#include "battle/ship_controller.h"
#include "battle/torpedo_controller.h"
#include "engine/engine.h"

namespace assets {

const std::array<ShipShape, 16>& ShipShapes() {
  static const std::array<ShipShape, 16> shapes{{
      {"ca", 1.3f, 0.5f, 12.5f, {2, 2}},
      {"ca", 1.5f, 0.6f, 12.5f, {1, 1, 1, 1, 1, 1}},
      {"ca", 1.5f, 0.6f, 13.0f, {1, 1, 1, 1, 1, 1}},
      {"ca", 1.5f, 0.6f, 13.0f, {3, 3, 3, 3}},
      {"ca", 1.5f, 1.0f, 14.5f, {3, 3, 3, 3, 3}},
      {"ca", 1.7f, 1.0f, 15.5f, {3, 3, 3}},
      {"dd", 1.0f, 0.6f, 8.5f, {1, 1}},
      {"dd", 1.0f, 0.4f, 10.0f, {1, 1}},
      {"dd", 1.0f, 0.5f, 10.0f, {1, 1, 1, 1}},
      {"dd", 1.0f, 2.0f, 11.0f, {2, 2, 2}},
      {"dd", 1.0f, 2.0f, 10.5f, {2, 2, 2}},
      {"bb", 2.4f, 0.6f, 16.5f, {4, 2, 4}},
      {"bb", 2.5f, 0.6f, 18.0f, {2, 2, 2, 2}},
      {"bb", 2.4f, 0.6f, 19.0f, {3, 3, 3}},
      {"bb", 3.0f, 0.6f, 19.0f, {3, 3, 3}},
      {"bb", 2.5f, 0.6f, 14.0f, {2, 2, 2, 2, 2}},
  }};
  return shapes;
}

namespace parts {
namespace {

// The half turn of an after turret sits on the mount, so the turret's own local yaw starts at 0 on
// every mount.
void Turret(engine::GameObject& battery, int number, float z, int muzzles, float jj, float palstance) {
  const bool aft = z < 0.f;
  auto mount = Child(battery, "mount" + std::to_string(number), engine::Vector3(0.f, 1.f, z), aft ? 180.f : 0.f);
  auto turret = Child(*mount, "paota" + std::to_string(number));
  auto t = turret->AddComponent<paota>();
  t->jj = jj;
  t->palstance = palstance;
  Drawn(*turret);
  const float spacing = 0.15f;
  for (int k = 0; k < muzzles; ++k) {
    // Centres the row of muzzles on the turret: three give x of -0.15, 0 and 0.15, two give -0.075
    // and 0.075.
    const float x = (static_cast<float>(k) - 0.5f * static_cast<float>(muzzles - 1)) * spacing;
    Child(*turret, "paokou", engine::Vector3(x, 0.1f, 0.8f));
  }
}

// The parts every ship and turret share; returns the battery object.
engine::Ref<engine::GameObject> Hull(engine::GameObject& root, const std::string& type, float width, float length,
                                     float height) {
  auto sc = root.AddComponent<ShipController>();
  sc->type = type;
  auto rb = root.AddComponent<engine::Rigidbody>();
  rb->useGravity(false);
  rb->drag(10.f);
  // Contacts can push a hull across the water but cannot lift, tilt or turn it.
  rb->constraints(engine::RigidbodyConstraints::FreezePositionY | engine::RigidbodyConstraints::FreezeRotation);
  const engine::Vector3 size(width, height, length);
  // The box reaches from a quarter of its height below the root to three quarters above: a height
  // of 0.6 spans -0.15 to 0.45.
  const engine::Vector3 centre(0.f, height * 0.25f, 0.f);
  Solid(root, size, centre);
  root.layer(engine::Layers::team2);

  auto hull = Child(root, "chuanti");
  hull->layer(engine::Layers::chuanti);
  Solid(*hull, size, centre);
  // Solid returns nothing, so the box is fetched again. As a trigger it reports hits without being
  // a second solid hull.
  hull->GetComponent<engine::BoxCollider>()->isTrigger(true);
  Drawn(*hull);

  auto tou = Child(root, "tou", engine::Vector3(0.f, 0.f, length * 0.5f));
  sc->tou = engine::Ref<engine::Transform>(&tou->transform());
  auto hp = Child(root, "hp", engine::Vector3(0.f, height + 1.f, 0.f));
  sc->hp_position = engine::Ref<engine::Transform>(&hp->transform());

  auto battery = Child(root, "pao");
  battery->AddComponent<pao>();
  Drawn(*battery);
  return battery;
}

}  // namespace
}  // namespace parts

engine::Ref<engine::GameObject> BuildShip(int number) {
  const ShipShape& shape = ShipShapes().at(static_cast<std::size_t>(number - 1));
  auto root = engine::GameObject::Create("Ship_" + std::to_string(number));
  // Hull takes length before height, the reverse of ShipShape. All three are floats, so a swap
  // would compile unnoticed.
  auto battery = parts::Hull(*root, shape.type, shape.width, shape.length, shape.height);
  const int n = static_cast<int>(shape.guns.size());
  for (int i = 0; i < n; ++i) {
    // Spreads the turrets evenly from 0.35 to -0.35 of the length; a single gun is handled apart
    // because n - 1 would divide by zero. Ship 6, 15.5 long with three turrets, gets 5.425, 0 and
    // -5.425.
    const float z = n == 1 ? 0.3f * shape.length
                           : shape.length * (0.35f - 0.7f * static_cast<float>(i) / static_cast<float>(n - 1));
    // A middle turret at exactly 0 is moved to 0.01, which Turret still treats as facing forward.
    parts::Turret(*battery, i + 1, z == 0.f ? 0.01f : z, shape.guns[static_cast<std::size_t>(i)], 140.f, 30.f);
  }
  auto launcher = battery->AddComponent<torpedoController>();
  // Launch points lie 0.4 outside the hull's sides: a width of 1.3 puts them at x -1.05 and 1.05.
  auto t1 = parts::Child(*battery, "t1", engine::Vector3(-0.5f * shape.width - 0.4f, 0.f, 0.f));
  auto t2 = parts::Child(*battery, "t2", engine::Vector3(0.5f * shape.width + 0.4f, 0.f, 0.f));
  launcher->t1 = engine::Ref<engine::Transform>(&t1->transform());
  launcher->t2 = engine::Ref<engine::Transform>(&t2->transform());
  return root;
}
engine::Ref<engine::GameObject> BuildShoreTurret() {
  auto root = engine::GameObject::Create("paota");
  auto battery = parts::Hull(*root, "turrets", 4.f, 4.f, 3.f);
  parts::Turret(*battery, 1, 0.01f, 2, 180.f, 40.f);
  return root;
}

void RegisterShipTemplates() {
  for (int n = 1; n <= 16; ++n)
    engine::Engine::RegisterTemplate("Ship/Ship_" + std::to_string(n), [n] { return BuildShip(n); });
  engine::Engine::RegisterTemplate("Ship/paota", [] { return BuildShoreTurret(); });
}

}  // namespace assets
