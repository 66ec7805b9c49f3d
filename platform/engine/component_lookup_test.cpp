// GetComponent and GetComponents by type: a base type finds its subclasses, a subclass does not
// find its base or its siblings, and the answers stay right across many types and objects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

struct Weapon : engine::Component {};
struct Gun : Weapon {};
struct Torpedo : Weapon {};
struct HeavyGun : Gun {};
struct Hull : engine::Component {};
struct Sail : engine::Component {};
// Its Weapon part does not start where the object does.
struct Painted {
  virtual ~Painted() = default;
  int colour = 7;
};
struct PaintedGun : Painted, Gun {};

class ComponentLookupTest : public naval::testing::EngineFixture {};

// What a lookup by T answers on an object: the first match and all of them.
struct Found {
  engine::Component* first;
  std::vector<engine::Component*> all;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
  auto name = [](const engine::Component* c) { return c ? c->type().short_name : std::string("none"); };
  *os << "first " << name(f.first) << ", all [";
  for (std::size_t i = 0; i < f.all.size(); ++i) *os << (i ? ", " : "") << name(f.all[i]);
  *os << "]";
}

template <class T>
Found Lookup(const GameObject& go) {
  Found f{go.GetComponent<T>().get(), {}};
  for (const auto& r : go.GetComponents<T>()) f.all.push_back(r.get());
  return f;
}

TEST_F(ComponentLookupTest, TypesFindTheirSubclassesOnly) {
  auto ship = GameObject::Create("ship");
  engine::Component* hull = ship->AddComponent<Hull>().get();
  engine::Component* torpedo = ship->AddComponent<Torpedo>().get();
  engine::Component* heavy = ship->AddComponent<HeavyGun>().get();
  engine::Component* gun = ship->AddComponent<Gun>().get();
  engine::Component* transform = &ship->transform();
  struct Case {
    const char* lookup;
    Found (*find)(const GameObject&);
    Found want;
  };
  const Case cases[] = {
      {"Weapon", Lookup<Weapon>, {torpedo, {torpedo, heavy, gun}}},
      {"Gun", Lookup<Gun>, {heavy, {heavy, gun}}},
      {"HeavyGun", Lookup<HeavyGun>, {heavy, {heavy}}},
      {"Torpedo", Lookup<Torpedo>, {torpedo, {torpedo}}},
      {"Hull", Lookup<Hull>, {hull, {hull}}},
      {"Sail", Lookup<Sail>, {nullptr, {}}},
      {"Transform", Lookup<engine::Transform>, {transform, {transform}}},
      {"Component", Lookup<engine::Component>, {transform, {transform, hull, torpedo, heavy, gun}}},
  };
  // Twice over: answers given once are given again.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) EXPECT_EQ(c.find(*ship), c.want) << c.lookup << ", round " << round;

  // A lookup lands on the component's own T part, also when that part sits inside the object.
  auto boat = GameObject::Create("boat");
  auto painted = boat->AddComponent<PaintedGun>();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(boat->GetComponent<PaintedGun>().get(), painted.get());
    EXPECT_EQ(boat->GetComponent<Gun>().get(), static_cast<Gun*>(painted.get()));
    EXPECT_EQ(boat->GetComponent<Weapon>().get(), static_cast<Weapon*>(painted.get()));
    EXPECT_EQ(boat->GetComponent<PaintedGun>()->colour, 7);
  }

  // A component on its way out is passed over.
  engine::Destroy(torpedo);
  EXPECT_EQ(Lookup<Weapon>(*ship), (Found{heavy, {heavy, gun}}));
}

template <int N>
struct Kind : Weapon {};

template <int... N>
void AddKinds(std::vector<Ref<GameObject>>& out, std::integer_sequence<int, N...>) {
  (out.push_back(GameObject::Create("k" + std::to_string(N))), ...);
  (out[N]->template AddComponent<Kind<N>>(), ...);
}

template <int... N>
void ExpectKinds(const std::vector<Ref<GameObject>>& objects, std::integer_sequence<int, N...>) {
  // Every object answers for its own kind only, whatever was asked before.
  for (std::size_t o = 0; o < objects.size(); ++o) {
    const int found[] = {objects[o]->template GetComponent<Kind<N>>() ? N : -1 ...};
    for (int n : found) EXPECT_TRUE(n == -1 || n == int(o)) << "object " << o << " answered for kind " << n;
    const int own[] = {(int(o) == N ? bool(objects[o]->template GetComponent<Kind<N>>()) : true)...};
    for (int ok : own) EXPECT_TRUE(ok) << "object " << o << " lost its own kind";
    EXPECT_TRUE(objects[o]->GetComponent<Weapon>()) << o;
    EXPECT_FALSE(objects[o]->GetComponent<Gun>()) << o;
  }
}

TEST_F(ComponentLookupTest, ManyTypesAskedInTurnKeepTheirAnswers) {
  using Kinds = std::make_integer_sequence<int, 40>;
  std::vector<Ref<GameObject>> objects;
  AddKinds(objects, Kinds{});
  ExpectKinds(objects, Kinds{});
  ExpectKinds(objects, Kinds{});
}

TEST_F(ComponentLookupTest, AttachedBodyIsTheNearestEnabledOneUpTheChain) {
  auto ship = GameObject::Create("ship");
  auto ship_body = ship->AddComponent<engine::Rigidbody>();
  auto turret = GameObject::Create("turret", &ship->transform());
  auto barrel = GameObject::Create("barrel", &turret->transform());
  auto collider = barrel->AddComponent<engine::BoxCollider>();
  ship->AddComponent<Hull>();
  EXPECT_EQ(collider->attachedRigidbody(), ship_body);
  auto turret_body = turret->AddComponent<engine::Rigidbody>();
  EXPECT_EQ(collider->attachedRigidbody(), turret_body);
  turret_body->enabled(false);
  EXPECT_EQ(collider->attachedRigidbody(), ship_body);
  engine::Destroy(ship_body);
  EXPECT_FALSE(collider->attachedRigidbody());
}

}  // namespace
