#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Collision;
using engine::ForceMode;
using engine::GameObject;
using engine::Physics;
using engine::PrismCollider;
using engine::Ref;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::SphereCollider;
using engine::Vector3;
using testing::ElementsAre;
namespace Layers = engine::Layers;

constexpr float kDt = 0.02f;  // one fixed step per frame
constexpr float kTol = 1e-4f;

#define EXPECT_VEC_NEAR(a, b)              \
  do {                                     \
    const Vector3 va_ = (a), vb_ = (b);    \
    EXPECT_NEAR(va_.x, vb_.x, kTol) << #a; \
    EXPECT_NEAR(va_.y, vb_.y, kTol) << #a; \
    EXPECT_NEAR(va_.z, vb_.z, kTol) << #a; \
  } while (0)

std::vector<std::string> g_log;

// Records every contact callback as "<receiver> <callback> <other object>".
class ContactRecorder : public engine::Component {
 public:
  void OnCollisionEnter(const Collision& c) override { Note("enter", c); }
  void OnCollisionStay(const Collision& c) override { Note("stay", c); }
  void OnCollisionExit(const Collision& c) override { Note("exit", c); }
  void OnTriggerEnter(Collider& other) override { g_log.push_back(name() + " trigger " + other.gameObject().name()); }
  void Note(const char* what, const Collision& c) {
    g_log.push_back(name() + " " + what + " " + (c.gameObject ? c.gameObject->name() : std::string("(gone)")));
    last = c;
  }
  Collision last;
};

class Thrower : public engine::Component {
 public:
  void OnCollisionEnter(const Collision&) override { throw std::runtime_error("boom"); }
};

class PhysicsStepTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_log.clear();
  }
  std::vector<std::string> Take() { return std::exchange(g_log, {}); }

  Ref<GameObject> Make(const std::string& name, Vector3 pos, int layer = 0) {
    auto go = GameObject::Create(name);
    go->transform().position(pos);
    go->layer(layer);
    go->AddComponent<ContactRecorder>();
    return go;
  }
  // A ship-like body: box hull, no gravity, height and tilt frozen.
  Ref<Rigidbody> Ship(const std::string& name, Vector3 pos, Vector3 size = {2, 1, 4}, int layer = 0) {
    auto go = Make(name, pos, layer);
    go->AddComponent<BoxCollider>()->size(size);
    auto body = go->AddComponent<Rigidbody>();
    body->useGravity(false);
    body->constraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                      RigidbodyConstraints::FreezeRotationZ);
    return body;
  }
  Ref<BoxCollider> Wall(const std::string& name, Vector3 pos, Vector3 size, int layer = 0) {
    auto c = Make(name, pos, layer)->AddComponent<BoxCollider>();
    c->size(size);
    return c;
  }
};

// ---------------------------------------------------------------------------------------------
// Integration

TEST_F(PhysicsStepTest, VelocityAndDragMoveTheBody) {
  auto body = Ship("ship", {0, 0, 0});
  body->drag(10.f);
  body->velocity({5, 0, 0});
  Step(kDt);
  const float v1 = 5.f / (1.f + 10.f * kDt);
  EXPECT_NEAR(body->velocity().x, v1, 1e-6f);
  EXPECT_NEAR(body->position().x, v1 * kDt, 1e-6f);
  Step(kDt, 9);
  float x = 0, v = 5;
  for (int i = 0; i < 10; ++i) {
    v *= 1.f / (1.f + 10.f * kDt);
    x += v * kDt;
  }
  EXPECT_NEAR(body->position().x, x, 1e-5f);
  EXPECT_NEAR(body->velocity().x, v, 1e-5f);
  // Half a fixed step of frame time: no physics step yet.
  const Vector3 before = body->position();
  Step(kDt / 2);
  EXPECT_EQ(body->position(), before);
}

TEST_F(PhysicsStepTest, GravityConstraintsAndForces) {
  auto falling = Make("falling", {0, 10, 0})->AddComponent<Rigidbody>();
  auto floating = Make("floating", {10, 0, 0})->AddComponent<Rigidbody>();
  floating->constraints(RigidbodyConstraints::FreezePositionY);
  floating->mass(2.f);
  floating->AddForce({4, 0, 0});                                 // over the next step: +2 * dt
  floating->AddForce({0, 0, 1}, ForceMode::VelocityChange);     // at once
  EXPECT_VEC_NEAR(floating->velocity(), Vector3(0, 0, 1));
  floating->AddForce({0, 0, 2}, ForceMode::Impulse);             // at once, by mass
  EXPECT_VEC_NEAR(floating->velocity(), Vector3(0, 0, 2));
  Step(kDt);
  EXPECT_NEAR(falling->velocity().y, -9.81f * kDt, 1e-6f);
  EXPECT_NEAR(falling->position().y, 10 - 9.81f * kDt * kDt, 1e-5f);
  EXPECT_VEC_NEAR(floating->velocity(), Vector3(2 * kDt, 0, 2));
  EXPECT_EQ(floating->position().y, 0.f);
  Step(kDt);
  EXPECT_NEAR(floating->velocity().x, 2 * kDt, 1e-6f);  // the force acted once
  Physics::gravity({0, 0, 0});
  const float vy = falling->velocity().y;
  Step(kDt);
  EXPECT_EQ(falling->velocity().y, vy);
}

TEST_F(PhysicsStepTest, AngularVelocityHonoursFrozenAxes) {
  auto body = Ship("ship", {0, 0, 0});
  body->angularDrag(0.f);
  body->angularVelocity({1, engine::Mathf::PI / 2, 1});  // the x and z parts are frozen
  Step(kDt, 50);                                          // one second
  EXPECT_VEC_NEAR(body->angularVelocity(), Vector3(0, engine::Mathf::PI / 2, 0));
  EXPECT_VEC_NEAR(body->transform().forward(), Vector3(1, 0, 0));  // a quarter turn to the right
}

TEST_F(PhysicsStepTest, KinematicBodiesOnlyMoveWhenMoved) {
  auto body = Make("k", {0, 5, 0})->AddComponent<Rigidbody>();
  body->isKinematic(true);
  body->velocity({3, 0, 0});
  Step(kDt, 5);
  EXPECT_VEC_NEAR(body->position(), Vector3(0, 5, 0));
  body->MovePosition({1, 2, 3});
  body->MoveRotation(engine::Euler(0, 90, 0));
  EXPECT_VEC_NEAR(body->position(), Vector3(0, 5, 0));  // at the next step
  Step(kDt);
  EXPECT_VEC_NEAR(body->position(), Vector3(1, 2, 3));
  EXPECT_VEC_NEAR(body->transform().forward(), Vector3(1, 0, 0));
}

TEST_F(PhysicsStepTest, BadBodySettingsAreRefused) {
  auto body = Make("b", {})->AddComponent<Rigidbody>();
  body->mass(0.f);
  body->drag(-1.f);
  body->velocity({NAN, 0, 0});
  body->AddForce({INFINITY, 0, 0});
  EXPECT_EQ(body->mass(), 1.f);
  EXPECT_EQ(body->drag(), 0.f);
  EXPECT_EQ(body->velocity(), Vector3(0.f));
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 4u);
}

// ---------------------------------------------------------------------------------------------
// Push-out

TEST_F(PhysicsStepTest, ShipIsPushedOutOfAnIslandAlongTheSea) {
  // An island (a prism on the island layer) and a ship driven into it by its own script.
  auto island = Make("island", {0, 0, 10}, Layers::shan)->AddComponent<PrismCollider>();
  island->points({{-5, -2}, {5, -2}, {5, 2}, {-5, 2}});
  island->bottom(-3);
  island->height(6);
  auto ship = Ship("ship", {0, 0, 6.5f}, {2, 1, 4});  // its bow reaches 8.5: 0.5 into the island
  Step(kDt);
  EXPECT_NEAR(ship->position().z, 6.f, kTol);  // bow on the island's face at z = 8
  EXPECT_EQ(ship->position().y, 0.f);
  EXPECT_EQ(ship->position().x, 0.f);
  ASSERT_THAT(Take(), ElementsAre("island enter ship", "ship enter island"));  // pair order: registration
  const Collision& c = island->GetComponent<ContactRecorder>()->last;
  ASSERT_EQ(c.contactCount(), 1);
  EXPECT_NEAR(c.GetContact(0).point.z, 8.f, 1e-3f);
  EXPECT_VEC_NEAR(c.GetContact(0).normal, Vector3(0, 0, 1));  // from the ship towards the island
  const Collision& s = ship->GetComponent<ContactRecorder>()->last;
  EXPECT_VEC_NEAR(s.GetContact(0).normal, Vector3(0, 0, -1));
  EXPECT_EQ(s.collider, island);
  EXPECT_FALSE(s.rigidbody);

  // Driven on into it every frame (as a ship's own step moves its transform): it stays out.
  for (int i = 0; i < 20; ++i) {
    ship->transform().position(ship->position() + Vector3(0.1f, 0, 0.2f));
    Step(kDt);
  }
  EXPECT_NEAR(ship->position().z, 6.f, kTol);
  EXPECT_NEAR(ship->position().x, 2.f, kTol);  // it slides along the face
  EXPECT_EQ(Take().size(), 40u);                // a stay for both sides each step
}

TEST_F(PhysicsStepTest, VelocityIntoAWallIsRemoved) {
  Wall("wall", {0, 0, 10}, {20, 4, 2});
  auto ship = Ship("ship", {0, 0, 0});
  ship->velocity({1, 0, 20});
  Step(kDt, 30);
  EXPECT_NEAR(ship->position().z, 7.f, kTol);
  EXPECT_NEAR(ship->velocity().z, 0.f, kTol);
  EXPECT_NEAR(ship->velocity().x, 1.f, kTol);
}

TEST_F(PhysicsStepTest, DynamicBodiesShareThePushByMass) {
  auto light = Ship("light", {0, 0, 0}, {2, 1, 2});
  auto heavy = Ship("heavy", {1.5f, 0, 0}, {2, 1, 2});  // 0.5 overlap along x
  heavy->mass(3.f);
  Step(kDt);
  EXPECT_NEAR(light->position().x, -0.375f, kTol);
  EXPECT_NEAR(heavy->position().x, 1.625f, kTol);
  EXPECT_THAT(Take(), ElementsAre("light enter heavy", "heavy enter light"));
}

TEST_F(PhysicsStepTest, KinematicAndTriggerCollidersDoNotPush) {
  Wall("wall", {0, 0, 0}, {2, 2, 2});
  auto k = Ship("k", {0.5f, 0, 0});
  k->isKinematic(true);
  auto crate = Wall("crate", {10, 0, 0}, {2, 2, 2});
  crate->isTrigger(true);
  auto ship = Ship("ship", {10.5f, 0, 0});
  auto pushed = Ship("pushed", {-1.5f, 0, 0}, {2, 1, 2});  // into the wall and the kinematic body
  Step(kDt);
  EXPECT_VEC_NEAR(k->position(), Vector3(0.5f, 0, 0));
  EXPECT_VEC_NEAR(ship->position(), Vector3(10.5f, 0, 0));
  EXPECT_NEAR(pushed->position().x, -2.f, kTol);
}

// Drives its object 1 unit along +z in every FixedUpdate.
class Driver : public engine::Component {
 public:
  void FixedUpdate() override {
    transform().position(transform().position() + Vector3(0, 0, 1));
    g_log.push_back("fixed z=" + std::to_string(int(std::lround(transform().position().z * 100))));
  }
};

TEST_F(PhysicsStepTest, TheStepFollowsTheFixedUpdatesAndStopsAtTimeScaleZero) {
  Wall("wall", {0, 0, 5}, {10, 2, 2});  // near face at z = 4
  auto ship = Ship("ship", {0, 0, 0}, {2, 1, 2});
  ship->gameObject().AddComponent<Driver>();
  Step(kDt);  // the driver starts after this frame's fixed step
  EXPECT_TRUE(Take().empty());
  Step(kDt, 3);  // z 1, 2, then 3 (touching the wall at 4 - 1)
  EXPECT_THAT(Take(), ElementsAre("fixed z=100", "fixed z=200", "fixed z=300", "wall enter ship", "ship enter wall"));
  Step(kDt);  // moved into the wall by 1, pushed back in the same fixed step
  EXPECT_THAT(Take(), ElementsAre("fixed z=400", "wall stay ship", "ship stay wall"));
  EXPECT_NEAR(ship->position().z, 3.f, kTol);
  engine().time().time_scale = 0.f;
  ship->velocity({0, 0, -5});
  Step(kDt, 5);
  EXPECT_TRUE(Take().empty());
  EXPECT_NEAR(ship->position().z, 3.f, kTol);
}

// ---------------------------------------------------------------------------------------------
// Contacts

TEST_F(PhysicsStepTest, ContactEnterStayExitOverFixedSteps) {
  // A kinematic body moved through a static wall: no push-out, a plain contact sequence.
  Wall("wall", {0, 0, 0}, {2, 2, 2});
  auto k = Ship("mover", {5, 0, 0});
  k->isKinematic(true);
  Step(kDt);
  EXPECT_TRUE(Take().empty());
  k->MovePosition({2.f, 0, 0});  // touching the face at x = 1 (within the contact offset)
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("wall enter mover", "mover enter wall"));
  k->MovePosition({1.5f, 0, 0});
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("wall stay mover", "mover stay wall"));
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("wall stay mover", "mover stay wall"));
  k->MovePosition({2.02f, 0, 0});  // 0.02 apart: beyond the contact offset
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("wall exit mover", "mover exit wall"));
  Step(kDt);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Physics::world().contactPairCount(), 0u);
}

TEST_F(PhysicsStepTest, CollisionCarriesTheOtherSideAndRelativeVelocity) {
  auto ship = Ship("ship", {0, 0, 0});
  auto other = Ship("other", {1.9f, 0, 0});
  ship->velocity({1, 0, 0});
  ship->drag(0);
  Step(kDt);
  const Collision& c = ship->GetComponent<ContactRecorder>()->last;
  EXPECT_EQ(c.rigidbody, other);
  EXPECT_EQ(c.gameObject, &other->gameObject());
  EXPECT_EQ(c.transform, &other->transform());
  EXPECT_VEC_NEAR(c.relativeVelocity, Vector3(0, 0, 0) - ship->velocity());
  EXPECT_EQ(c.GetContact(0).thisCollider->gameObject().name(), "ship");
  EXPECT_EQ(c.GetContact(0).otherCollider->gameObject().name(), "other");
}

TEST_F(PhysicsStepTest, ChildColliderReportsToItsObjectAndTheBodysObject) {
  auto root = Make("ship", {0, 0, 0});
  auto body = root->AddComponent<Rigidbody>();
  body->useGravity(false);
  auto hull = GameObject::Create("hull", &root->transform());
  hull->AddComponent<ContactRecorder>();
  hull->AddComponent<BoxCollider>()->isTrigger(false);
  auto crate = Wall("crate", {0.5f, 0, 0}, {1, 1, 1});
  crate->isTrigger(true);
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("hull trigger crate", "ship trigger crate", "crate trigger hull"));
  // Collisions too, and the other side sees the body's object.
  Wall("wall", {0, 0, -1.5f}, {4, 2, 2});
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("hull enter wall", "ship enter wall", "wall enter ship"));
}

TEST_F(PhysicsStepTest, TriggerEntersOnceUntilTheBodyLeaves) {
  auto crate = Wall("crate", {0, 0, 0}, {1, 1, 1});
  crate->isTrigger(true);
  auto ship = Ship("ship", {3, 0, 0});
  ship->transform().position({0.5f, 0, 0});
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("crate trigger ship", "ship trigger crate"));
  Step(kDt, 3);
  EXPECT_TRUE(Take().empty());
  ship->transform().position({5, 0, 0});
  Step(kDt);
  EXPECT_TRUE(Take().empty());  // no exit callback for triggers
  ship->transform().position({0, 0, 0});
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("crate trigger ship", "ship trigger crate"));
  // A crate that switches its collider off reports no more.
  crate->enabled(false);
  ship->transform().position({5, 0, 0});
  Step(kDt);
  crate->enabled(true);
  crate->enabled(false);
  ship->transform().position({0, 0, 0});
  Step(kDt);
  EXPECT_TRUE(Take().empty());
}

// A hull's trigger copy of its solid box asks the broad phase with the same box right after the
// solid: both must meet every static near them, the one found first and the ones after it.
TEST_F(PhysicsStepTest, AHullAndItsTriggerCopyBothMeetWhatOverlapsThem) {
  auto ship = Ship("ship", {0, 0, 0});
  auto hull = GameObject::Create("hull", &ship->transform());
  hull->AddComponent<ContactRecorder>();
  auto copy = hull->AddComponent<BoxCollider>();
  copy->size({2, 1, 4});
  copy->isTrigger(true);
  for (const auto& [name, x] : {std::pair{"fore", 1.5f}, std::pair{"aft", -1.5f}})
    Wall(name, {x, 0, 0}, {2, 2, 2})->isTrigger(true);
  Wall("far", {0, 0, 30}, {2, 2, 2})->isTrigger(true);
  Step(kDt);
  EXPECT_THAT(Take(), testing::UnorderedElementsAre("fore trigger ship", "ship trigger fore", "fore trigger hull",
                                                    "hull trigger fore", "ship trigger fore", "aft trigger ship",
                                                    "ship trigger aft", "aft trigger hull", "hull trigger aft",
                                                    "ship trigger aft"));
}

TEST_F(PhysicsStepTest, PairsNeedABodyAndCollidingLayers) {
  Wall("a", {0, 0, 0}, {2, 2, 2});
  Wall("b", {0.5f, 0, 0}, {2, 2, 2});  // static pair: nothing
  Step(kDt);
  EXPECT_TRUE(Take().empty());

  Wall("island", {10, 0, 0}, {2, 2, 2}, Layers::shan);
  auto ship = Ship("ship", {11.5f, 0, 0}, {2, 1, 2}, Layers::team1);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(Layers::team1, Layers::shan));
  Physics::IgnoreLayerCollision(Layers::shan, Layers::team1);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::team1, Layers::shan));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(Layers::team2, Layers::shan));
  Step(kDt);
  EXPECT_TRUE(Take().empty());
  EXPECT_NEAR(ship->position().x, 11.5f, kTol);  // no push-out either
  Physics::IgnoreLayerCollision(Layers::team1, Layers::shan, false);
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("island enter ship", "ship enter island"));
  EXPECT_NEAR(ship->position().x, 12.f, kTol);

  Physics::IgnoreLayerCollision(Layers::team1, 40);
  EXPECT_TRUE(log_.Contains("IgnoreLayerCollision needs layers 0 to 31"));
}

TEST_F(PhysicsStepTest, ChangingLayerOrIgnoringEndsTheContact) {
  Wall("island", {0, 0, 0}, {2, 2, 2}, Layers::shan);
  Ship("ship", {1.5f, 0, 0}, {2, 1, 2}, Layers::team2);
  Step(kDt);
  Take();
  Physics::IgnoreLayerCollision(Layers::shan, Layers::team2);
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("island exit ship", "ship exit island"));
}

TEST_F(PhysicsStepTest, DisabledOrDestroyedSideGivesExit) {
  auto wall = Wall("wall", {0, 0, 0}, {2, 2, 2});
  auto ship = Ship("ship", {2, 0, 0}, {2, 1, 2});
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("wall enter ship", "ship enter wall"));
  wall->enabled(false);
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("wall exit ship", "ship exit wall"));
  wall->enabled(true);  // registered again, now after the ship: the pair's order turns
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("ship enter wall", "wall enter ship"));

  // Destroyed between fixed steps: the next step finds the collider gone. Only the survivor
  // hears of it.
  engine::Destroy(wall->gameObject());
  Step(0.001f);  // no fixed step in this frame; the destroy lands at its end
  EXPECT_TRUE(Take().empty());
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("ship exit (gone)"));
  EXPECT_FALSE(ship->GetComponent<ContactRecorder>()->last.collider);
  Step(kDt);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsStepTest, DestroyedBodyEndsItsContactsInTheSameFrame) {
  Wall("wall", {0, 0, 0}, {2, 2, 2});
  auto ship = Ship("ship", {2, 0, 0}, {2, 1, 2});
  Step(kDt);
  Take();
  engine::Destroy(ship->gameObject());
  Step(kDt);  // marked for destruction: out of the step at once, no callbacks to it any more
  EXPECT_THAT(Take(), ElementsAre("wall exit ship"));
  Step(kDt);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsStepTest, CallbackErrorsAreLoggedAndOthersStillRun) {
  auto wall = Wall("wall", {0, 0, 0}, {2, 2, 2});
  wall->gameObject().AddComponent<Thrower>();
  Ship("ship", {2, 0, 0}, {2, 1, 2});
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("wall enter ship", "ship enter wall"));
  EXPECT_TRUE(log_.Contains("OnCollisionEnter of 'wall'"));
  EXPECT_TRUE(log_.Contains("boom"));
}

TEST_F(PhysicsStepTest, ContactsOfASphereAndACapsuleAreExact) {
  auto ball = Make("ball", {0, 0, 0});
  ball->AddComponent<SphereCollider>()->radius(1.f);
  auto body = ball->AddComponent<Rigidbody>();
  body->useGravity(false);
  body->isKinematic(true);
  auto post = Make("post", {2.005f, 5, 0})->AddComponent<engine::CapsuleCollider>();  // 1.005 from the ball
  post->radius(1.f);
  post->height(20.f);
  Step(kDt);
  ASSERT_THAT(Take(), ElementsAre("ball enter post", "post enter ball"));
  const Collision& c = ball->GetComponent<ContactRecorder>()->last;
  EXPECT_NEAR(c.GetContact(0).separation, 0.005f, 1e-5f);
  EXPECT_VEC_NEAR(c.GetContact(0).normal, Vector3(-1, 0, 0));
  EXPECT_VEC_NEAR(c.GetContact(0).point, Vector3(1.0025f, 0, 0));
  body->MovePosition({-0.01f, 0, 0});  // 0.015 apart
  Step(kDt);
  EXPECT_THAT(Take(), ElementsAre("ball exit post", "post exit ball"));
}

TEST_F(PhysicsStepTest, ConcaveIslandKeepsAShipOutOfItsNotch) {
  auto island = Make("island", {0, 0, 0}, Layers::shan)->AddComponent<PrismCollider>();
  island->points({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}});
  island->bottom(-2);
  island->height(4);
  // A small boat pushed into the inner corner of the notch from inside it.
  auto boat = Ship("boat", {2.8f, 0, 2.8f}, {2, 1, 2});  // reaches 1.8 .. 3.8: 0.2 into both arms
  Step(kDt);
  EXPECT_NEAR(boat->position().x, 3.f, kTol);
  EXPECT_NEAR(boat->position().z, 3.f, kTol);
  EXPECT_FALSE(Physics::CheckSphere(boat->position(), 0.99f, 1 << Layers::shan));
  EXPECT_TRUE(Physics::CheckSphere(boat->position(), 1.01f, 1 << Layers::shan));
}

}  // namespace
