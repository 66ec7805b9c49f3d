// The step among many static colliders: every static still pushes and touches the bodies that
// reach it wherever it lies, also after statics moved or left between steps; and collider shapes
// follow every way their object's pose (or an ancestor's) is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::BoxCollider;
using engine::Collision;
using engine::GameObject;
using engine::Physics;
using engine::RaycastHit;
using engine::Ref;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::Transform;
using engine::Vector3;
using testing::ElementsAre;

constexpr float kDt = 0.02f;  // one fixed step per frame
constexpr float kTol = 1e-3f;

std::vector<std::string> g_log;

class ContactLog : public engine::Component {
 public:
  void OnCollisionEnter(const Collision& c) override { Note("enter", c); }
  void OnCollisionExit(const Collision& c) override { Note("exit", c); }
  void Note(const char* what, const Collision& c) {
    g_log.push_back(name() + " " + what + " " + (c.gameObject ? c.gameObject->name() : std::string("(gone)")));
  }
};

struct Wall {
  Ref<BoxCollider> collider;
  Vector3 center, size;
  float maxX() const { return center.x + size.x / 2; }
};

// A 10 x 10 field of walls of mixed sizes, 20 apart, a rim far wider than the field and a shoal
// far bigger than any wall; a ship-like body is placed against one of them per step.
class FieldTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_log.clear();
    for (int gz = 0; gz < 10; ++gz)
      for (int gx = 0; gx < 10; ++gx) {
        const Vector3 size(2.f + float((gx + gz) % 5), 2.f, 2.f + float((3 * gx + gz) % 4));
        field_.push_back(AddWall("w" + std::to_string(gz * 10 + gx), {gx * 20.f - 90.f, 0.f, gz * 20.f - 90.f}, size));
      }
    rim_ = AddWall("rim", {0.f, 0.f, 300.f}, {1000.f, 2.f, 2.f});
    shoal_ = AddWall("shoal", {1200.f, 0.f, 0.f}, {400.f, 2.f, 400.f});
    auto go = GameObject::Create("ship");
    go->AddComponent<ContactLog>();
    go->AddComponent<BoxCollider>()->size({2.f, 1.f, 4.f});
    ship_ = go->AddComponent<Rigidbody>();
    ship_->useGravity(false);
    ship_->constraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    ship_->transform().position({0.f, 0.f, -150.f});  // in open water
    Step(kDt);
  }
  Wall AddWall(const std::string& name, Vector3 center, Vector3 size) {
    auto go = GameObject::Create(name);
    go->transform().position(center);
    go->AddComponent<ContactLog>();
    auto c = go->AddComponent<BoxCollider>();
    c->size(size);
    return {c, center, size};
  }
  std::vector<std::string> Take() { return std::exchange(g_log, {}); }
  // Puts the ship 0.3 into the wall's +x face and steps once.
  void RamFromPlusX(const Wall& w) {
    ship_->transform().position({w.maxX() + 1.f - 0.3f, 0.f, w.center.z});
    Step(kDt);
  }

  std::vector<Wall> field_;
  Wall rim_, shoal_;
  Ref<Rigidbody> ship_;
};

TEST_F(FieldTest, EveryStaticPushesAndTouchesTheShipWhereverItLies) {
  // Reverse order, so that the ship jumps across the whole field between steps.
  for (auto it = field_.rbegin(); it != field_.rend(); ++it) {
    const Wall& w = *it;
    const std::string name = w.collider->gameObject().name();
    Take();
    RamFromPlusX(w);
    ASSERT_NEAR(ship_->position().x, w.maxX() + 1.f, kTol) << name;
    ASSERT_EQ(ship_->position().z, w.center.z) << name;
    const auto calls = Take();
    // The previous wall's contact ends first; then this wall's begins, wall first (registered first).
    ASSERT_GE(calls.size(), 2u) << name;
    EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()),
                ElementsAre(name + " enter ship", "ship enter " + name));
  }
  // The rim spans the whole sea: rammed at both ends and the middle from the field's side.
  for (float x : {-480.f, 0.f, 480.f}) {
    ship_->transform().position({x, 0.f, 300.f - 1.f - 2.f + 0.3f});
    Step(kDt);
    EXPECT_NEAR(ship_->position().z, 297.f, kTol) << x;
    EXPECT_NEAR(ship_->position().x, x, kTol);
  }
  // The shoal's face is met along all its length.
  for (float z : {-180.f, 0.f, 180.f}) {
    ship_->transform().position({1000.f - 1.f + 0.3f, 0.f, z});
    Step(kDt);
    EXPECT_NEAR(ship_->position().x, 999.f, kTol) << z;
    EXPECT_NEAR(ship_->position().z, z, kTol);
  }
}

TEST_F(FieldTest, StaticsMovedOrRemovedBetweenStepsAreMetWhereTheyAreNow) {
  Wall moved = field_[37];
  moved.center += Vector3(7.f, 0.f, 5.f);  // into the empty water between the walls
  moved.collider->transform().position(moved.center);
  RamFromPlusX(field_[37]);  // where it stood: nothing there any more
  EXPECT_NEAR(ship_->position().x, field_[37].maxX() + 0.7f, kTol);
  RamFromPlusX(moved);
  EXPECT_NEAR(ship_->position().x, moved.maxX() + 1.f, kTol);
  EXPECT_THAT(Take(), ElementsAre("w37 enter ship", "ship enter w37"));

  // Statics that leave shift those registered after them; the later ones are still found.
  field_[0].collider->enabled(false);
  field_[1].collider->gameObject().SetActive(false);
  RamFromPlusX(field_[0]);
  EXPECT_NEAR(ship_->position().x, field_[0].maxX() + 0.7f, kTol);
  for (int i : {2, 55, 99}) {
    RamFromPlusX(field_[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(ship_->position().x, field_[static_cast<std::size_t>(i)].maxX() + 1.f, kTol) << i;
  }
  // And a static that comes back is met again.
  field_[0].collider->enabled(true);
  RamFromPlusX(field_[0]);
  EXPECT_NEAR(ship_->position().x, field_[0].maxX() + 1.f, kTol);
}

struct OffsetCase {
  const char* name;
  float contact_offset;
  float gap;  // between the ship and wall 44's +x face
  bool touches;
};

TEST_F(FieldTest, ContactsReachAsFarAsTheContactOffset) {
  const OffsetCase cases[] = {
      {"default offset, touching", 0.01f, 0.f, true},
      {"default offset, within it", 0.01f, 0.005f, true},
      {"default offset, beyond it", 0.01f, 0.05f, false},
      {"offset larger than a grid cell", 30.f, 25.f, true},
      {"offset larger than a grid cell, beyond it", 30.f, 31.f, false},
  };
  for (const OffsetCase& c : cases) {
    Physics::world().contactOffset = c.contact_offset;
    ship_->transform().position({0.f, 0.f, -150.f});
    Step(kDt);
    Take();
    const Wall& w = field_[44];
    ship_->transform().position({w.maxX() + 1.f + c.gap, 0.f, w.center.z});
    Step(kDt);
    const auto calls = Take();
    const bool touched = std::find(calls.begin(), calls.end(), "ship enter w44") != calls.end();
    EXPECT_EQ(touched, c.touches) << c.name;
  }
}

TEST_F(FieldTest, AnEndlessContactOffsetTouchesEveryStatic) {
  Physics::world().contactOffset = std::numeric_limits<float>::infinity();
  Step(kDt);
  const auto calls = Take();
  const auto enters = std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("ship enter ", 0) == 0; });
  EXPECT_EQ(enters, static_cast<long>(field_.size()) + 2);  // the field, the rim and the shoal
}

// ---------------------------------------------------------------------------------------------
// Collider shapes follow the pose

struct PoseCase {
  const char* name;
  std::function<void(Transform& parent, Transform& grandparent, Transform& elsewhere)> change;
};

class ShapeFollowsPoseTest : public naval::testing::EngineFixture {};

TEST_F(ShapeFollowsPoseTest, EveryWayOfWritingAPoseMovesTheColliderBelow) {
  const PoseCase cases[] = {
      {"position", [](Transform& p, Transform&, Transform&) { p.position({3, 0, 1}); }},
      {"localPosition", [](Transform& p, Transform&, Transform&) { p.localPosition({-2, 0, 4}); }},
      {"rotation", [](Transform& p, Transform&, Transform&) { p.rotation(engine::Euler(0, 90, 0)); }},
      {"localRotation", [](Transform& p, Transform&, Transform&) { p.localRotation(engine::Euler(0, -45, 0)); }},
      {"eulerAngles", [](Transform& p, Transform&, Transform&) { p.eulerAngles({0, 180, 0}); }},
      {"localEulerAngles", [](Transform& p, Transform&, Transform&) { p.localEulerAngles({0, 30, 0}); }},
      {"localScale", [](Transform& p, Transform&, Transform&) { p.localScale({2, 1, 2}); }},
      {"Translate", [](Transform& p, Transform&, Transform&) { p.Translate({1, 0, 2}); }},
      {"Rotate by angles", [](Transform& p, Transform&, Transform&) { p.Rotate(Vector3(0, 60, 0)); }},
      {"Rotate about an axis", [](Transform& p, Transform&, Transform&) { p.Rotate({0, 1, 0}, -120.f); }},
      {"Rotate in world space", [](Transform& p, Transform&, Transform&) { p.Rotate(Vector3(0, 45, 0), engine::Space::World); }},
      {"RotateAround", [](Transform& p, Transform&, Transform&) { p.RotateAround({5, 0, 5}, {0, 1, 0}, 90.f); }},
      {"LookAt", [](Transform& p, Transform&, Transform&) { p.LookAt(Vector3(10, 0, 0)); }},
      {"forward", [](Transform& p, Transform&, Transform&) { p.forward({-1, 0, 0}); }},
      {"SetPositionAndRotation",
       [](Transform& p, Transform&, Transform&) { p.SetPositionAndRotation({4, 0, -4}, engine::Euler(0, 10, 0)); }},
      {"grandparent position", [](Transform&, Transform& g, Transform&) { g.position({-6, 0, 2}); }},
      {"grandparent rotation", [](Transform&, Transform& g, Transform&) { g.rotation(engine::Euler(0, 135, 0)); }},
      {"grandparent scale", [](Transform&, Transform& g, Transform&) { g.localScale({0.5f, 1, 0.5f}); }},
      {"new parent keeping the local pose", [](Transform& p, Transform&, Transform& e) { p.SetParent(&e, false); }},
      {"new parent keeping the world pose, then moved",
       [](Transform& p, Transform&, Transform& e) {
         p.SetParent(&e, true);
         e.position(e.position() + Vector3(0, 0, 7));
       }},
  };
  for (const PoseCase& c : cases) {
    auto grandparent = GameObject::Create("grandparent");
    auto parent = GameObject::Create("parent", &grandparent->transform());
    auto elsewhere = GameObject::Create("elsewhere");
    elsewhere->transform().position({20, 0, -20});
    elsewhere->transform().eulerAngles({0, 70, 0});
    auto child = GameObject::Create("child", &parent->transform());
    child->transform().localPosition({0, 0, 5});
    auto box = child->AddComponent<BoxCollider>();
    box->size({1, 1, 1});
    RaycastHit hit;
    const Vector3 down(0, -1, 0);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 5), down, hit)) << c.name;  // the shape is built here

    c.change(parent->transform(), grandparent->transform(), elsewhere->transform());
    const Vector3 now = child->transform().position();
    ASSERT_GT(engine::Distance(now, Vector3(0, 0, 5)), 1.5f) << c.name << ": the case must move the box";
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 10, 5), down, hit)) << c.name << ": hit where it was";
    ASSERT_TRUE(Physics::Raycast(now + Vector3(0, 10, 0), down, hit)) << c.name << ": missed where it is";
    EXPECT_EQ(hit.collider, box) << c.name;
    EXPECT_NEAR(box->bounds().center.x, now.x, kTol) << c.name;
    EXPECT_NEAR(box->bounds().center.z, now.z, kTol) << c.name;
    engine::Destroy(grandparent.get());
    engine::Destroy(elsewhere.get());
    Step();
  }
}

TEST_F(ShapeFollowsPoseTest, ACloneChildColliderFollowsTheClone) {
  auto root = GameObject::Create("hull");
  auto part = GameObject::Create("part", &root->transform());
  part->transform().localPosition({0, 0, 3});
  part->AddComponent<BoxCollider>();
  auto copy = engine::Instantiate(*root);
  engine::Destroy(root.get());
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 3), Vector3(0, -1, 0), hit));
  copy->transform().position({8, 0, 0});
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 10, 3), Vector3(0, -1, 0), hit));
  ASSERT_TRUE(Physics::Raycast(Vector3(8, 10, 3), Vector3(0, -1, 0), hit));
  EXPECT_EQ(&hit.collider->gameObject(), &copy->transform().GetChild(0).gameObject());
}

TEST_F(ShapeFollowsPoseTest, ABodysPushMovesItsChildCollidersToo) {
  auto wall = GameObject::Create("wall");
  wall->transform().position({0, 0, 10});
  wall->AddComponent<BoxCollider>()->size({20, 2, 2});
  auto ship = GameObject::Create("ship");
  ship->transform().position({0, 0, 8.f});  // its bow box reaches 9.5: 0.5 into the wall
  auto body = ship->AddComponent<Rigidbody>();
  body->useGravity(false);
  body->constraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
  auto bow = GameObject::Create("bow", &ship->transform());
  bow->transform().localPosition({0, 0, 1});
  bow->AddComponent<BoxCollider>()->size({1, 1, 1});
  Step(kDt);
  EXPECT_NEAR(body->position().z, 7.5f, kTol);
  // The bow now spans z 8 to 9; before the push it began at 8.5.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 8.2f), Vector3(0, -1, 0), hit));
  EXPECT_EQ(&hit.collider->gameObject(), bow.get());
}

}  // namespace
