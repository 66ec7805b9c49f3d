/*
 * Checks the engine's physics queries (ray, line and sphere casts, overlaps) against distances,
 * points and normals worked out by hand. Small helpers place a game object with a pose and a
 * collider, and a test then asks the static Physics interface, which looks at the colliders
 * registered in one shared world. Table-driven tests build a shape per case, query it and clear
 * the scene; others change layers, poses, parents or bodies between queries and expect the next
 * answer to follow. Destroyed objects go away when Step ends the frame, so the order of Destroy,
 * query and Step matters. The last tests cover layer masks, planes and bounds without a scene.
 */
#include "engine/physics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::GameObject;
using engine::LayerMask;
using engine::Physics;
using engine::PrismCollider;
using engine::RaycastHit;
using engine::Ref;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector2;
using engine::Vector3;
namespace Layers = engine::Layers;

// Absolute tolerance in world units. Distances of hits that already touch at the start are
// compared with EXPECT_EQ instead, because they must be exactly 0.
constexpr float kTol = 1e-4f;
// Also half the diagonal of a 2 by 2 square, so a box of size 2 yawed by 45 degrees reaches this
// far from its centre along x and z.
const float kSqrt2 = std::sqrt(2.f);

// Copies both arguments first, so an expression with side effects runs once, and checks the three
// components separately so that a failure shows which one is off. The preprocessor splits
// arguments at commas inside braces, so vectors must be passed as Vector3(x, y, z) and not as {x,
// y, z}.
#define EXPECT_VEC_NEAR(a, b)                      \
  do {                                             \
    const Vector3 va_ = (a), vb_ = (b);            \
    EXPECT_NEAR(va_.x, vb_.x, kTol) << #a;         \
    EXPECT_NEAR(va_.y, vb_.y, kTol) << #a;         \
    EXPECT_NEAR(va_.z, vb_.z, kTol) << #a;         \
  } while (0)

// An aggregate, filled in the order position, euler angles in degrees, scale. Trailing parts may
// be left out, and {} in the middle means no rotation: {{0, 0, 10}, {}, {1, 1, 2}} is an unrotated
// object at z = 10, stretched along z.
struct Pose {
  Vector3 position{0.f};
  Vector3 euler{0.f};
  Vector3 scale{1.f};
};

// Makes an object without a parent, so the world position and angles set here are its local ones
// too. Pose and layer are set before the callers add a collider, so the collider starts out with
// both in place.
Ref<GameObject> Object(const std::string& name, const Pose& pose = {}, int layer = 0) {
  auto go = GameObject::Create(name);
  go->transform().position(pose.position);
  go->transform().eulerAngles(pose.euler);
  go->transform().localScale(pose.scale);
  go->layer(layer);
  return go;
}

// Returns the collider rather than the object; tests reach the object through gameObject(). The
// size is the full edge length before scaling: the default box at z = 10 has its near face at 9.5.
Ref<BoxCollider> Box(const std::string& name, const Pose& pose, Vector3 size = Vector3(1.f), int layer = 0) {
  auto c = Object(name, pose, layer)->AddComponent<BoxCollider>();
  c->size(size);
  return c;
}

// The radius is given before scaling. The object's largest scale axis multiplies it, as the scaled
// sphere case below shows.
Ref<SphereCollider> Sphere(const std::string& name, const Pose& pose, float radius, int layer = 0) {
  auto c = Object(name, pose, layer)->AddComponent<SphereCollider>();
  c->radius(radius);
  return c;
}

// The height includes both round caps: radius 0.5 and height 4 along z, centred at z = 10, spans 8
// to 12. The direction picks the local axis: 0 is x, 1 is y, 2 is z.
Ref<CapsuleCollider> Capsule(const std::string& name, const Pose& pose, float radius, float height, int direction) {
  auto c = Object(name, pose)->AddComponent<CapsuleCollider>();
  c->radius(radius);
  c->height(height);
  c->direction(direction);
  return c;
}

// The points outline the solid in the local xz plane, so a Vector2 holds x and z. The solid runs
// along y from bottom to bottom + height: -1 and 3 put the top at y = 2.
Ref<PrismCollider> Prism(const std::string& name, const Pose& pose, std::vector<Vector2> pts, float bottom, float height,
                         int layer = 0) {
  auto c = Object(name, pose, layer)->AddComponent<PrismCollider>();
  // The setter can refuse an outline. Without this check the test would go on with the outline the
  // component had before, and fail later in a confusing way.
  EXPECT_TRUE(c->points(std::move(pts)));
  c->bottom(bottom);
  c->height(height);
  return c;
}

// An L-shaped (concave) outline: the notch x in (1, 4), z in (1, 4) is empty.
std::vector<Vector2> LShape() { return {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}; }

// Adds nothing to the fixture, whose engine(), Step() and log_ the tests use; it gives them a
// common suite name.
class PhysicsQueryTest : public naval::testing::EngineFixture {};

// ---------------------------------------------------------------------------------------------
// Exact ray casts per shape

struct RayCase {
  const char* name;
  // Kept as a function because the whole table exists before the first case runs: the collider
  // must appear in the scene when its case's turn comes, not while the table is filled.
  std::function<void()> build;  // builds one collider named "target"
  Vector3 origin, direction;
  // Measured from the origin in world units. The loop also uses it, slightly shortened, as the
  // maximum distance of a second cast that has to miss.
  float distance;
  Vector3 point, normal;
};

TEST_F(PhysicsQueryTest, RaycastIsExactForEveryShape) {
  // The sine and cosine of 45 degrees, which make up the normal of the yawed box's face.
  const float s2 = std::sqrt(0.5f);
  // The side of a 64-corner cylinder of radius 2 between the corners at 264.375 and 270 degrees.
  const double half = 3.14159265358979 / 64, mid = 3.14159265358979 * 1.5 - half;
  // A side's normal points at the middle of its two corners. One side spans 5.625 degrees, so half
  // is 2.8125 degrees and mid is 267.1875 degrees, which points almost straight along -z.
  const Vector3 side_n(float(std::cos(mid)), 0, float(std::sin(mid)));
  // The side lies on the line n.x * x + n.z * z = 2 * cos(half), since the middle of a side is
  // slightly nearer to the axis than its corners. Solved for z at x = -0.1 this gives about
  // -1.995, where a true circle would give about -1.9975; the difference is well above kTol.
  const float side_z = float((2 * std::cos(half) - std::cos(mid) * -0.1) / std::sin(mid));
  // Expected values follow from plain geometry. The yawed box's face satisfies (x - (z - 10)) /
  // sqrt(2) = 1, so at x = 0.5 it is met at z = 10.5 - sqrt(2). The sphere scaled by (1, 3, 2)
  // gets radius 3 and is met at 7. A yaw of 90 degrees turns local +x onto world -z, so the prism
  // 5 long reaches z = -5. For the stretched cylinder the offset along z doubles, while the
  // normal's z is halved before normalizing, which keeps it perpendicular to the stretched side.
  const std::vector<RayCase> cases = {
      {"box face", [] { Box("target", {{0, 0, 10}}, Vector3(2.f)); }, {0, 0, 0}, {0, 0, 1}, 9, {0, 0, 9}, {0, 0, -1}},
      {"box from above", [] { Box("target", {{3, 0, 0}}, Vector3(2.f)); }, {3.5f, 5, 0.5f}, {0, -1, 0}, 4, {3.5f, 1, 0.5f},
       {0, 1, 0}},
      {"yawed box edge face",
       [] { Box("target", {{0, 0, 10}, {0, 45, 0}}, Vector3(2.f)); },
       {0.5f, 0, 0},
       {0, 0, 1},
       10.5f - kSqrt2,
       {0.5f, 0, 10.5f - kSqrt2},
       {s2, 0, -s2}},
      {"scaled child box",
       [] {
         // The parent's scale acts on the child's offset and on its size: the centre lands at 10 +
         // 0.5 * 2 = 11 and the unit box becomes 2 wide, so its near face is at x = 10.
         auto parent = Object("parent", {{10, 0, 0}, {}, {2, 1, 1}});
         auto child = GameObject::Create("target", &parent->transform());
         child->transform().localPosition({0.5f, 0, 0});
         child->AddComponent<BoxCollider>();
       },
       {0, 0, 0},
       {1, 0, 0},
       10,
       {10, 0, 0},
       {-1, 0, 0}},
      {"scaled sphere takes the largest axis", [] { Sphere("target", {{0, 0, 10}, {}, {1, 3, 2}}, 1.f); }, {0, 0, 0},
       {0, 0, 1}, 7, {0, 0, 7}, {0, 0, -1}},
      {"sphere off centre",
       [] { Sphere("target", {{0, 0, 10}}, 1.f); },
       {0.6f, 0, 0},
       {0, 0, 1},
       9.2f,
       {0.6f, 0, 9.2f},
       {0.6f, 0, -0.8f}},
      {"capsule cap", [] { Capsule("target", {{0, 0, 10}}, 0.5f, 4, 2); }, {0, 0, 0}, {0, 0, 1}, 8, {0, 0, 8}, {0, 0, -1}},
      {"capsule side", [] { Capsule("target", {{0, 0, 10}}, 0.5f, 4, 2); }, {0, 5, 10.7f}, {0, -1, 0}, 4.5f,
       {0, 0.5f, 10.7f}, {0, 1, 0}},
      {"pitched capsule lies along z", [] { Capsule("target", {{0, 0, 10}, {90, 0, 0}}, 0.5f, 4, 1); }, {0, 0, 0},
       {0, 0, 1}, 8, {0, 0, 8}, {0, 0, -1}},
      {"concave prism through the notch", [] { Prism("target", {{10, 0, 0}}, LShape(), 0, 2); }, {12, 1, 10},
       {0, 0, -1}, 9, {12, 1, 1}, {0, 0, 1}},
      {"prism top", [] { Prism("target", {{10, 0, 0}}, LShape(), -1, 3); }, {10.5f, 10, 3}, {0, -1, 0}, 8,
       {10.5f, 2, 3}, {0, 1, 0}},
      // 64 corners, one at (0, -2): the ray meets the side next to it, on its -x side.
      {"cylinder", [] { Object("target", {{0, 0, 20}})->AddComponent<PrismCollider>()->MakeCylinder(2, 3, 64); },
       {-0.1f, 1, 0}, {0, 0, 1}, 20 + side_z, {-0.1f, 1, 20 + side_z}, side_n},
      {"cylinder stretched along z",
       [] { Object("target", {{0, 0, 20}, {}, {1, 1, 2}})->AddComponent<PrismCollider>()->MakeCylinder(2, 3, 64); },
       {-0.1f, 1, 0}, {0, 0, 1}, 20 + 2 * side_z, {-0.1f, 1, 20 + 2 * side_z},
       engine::Normalized(Vector3(side_n.x, 0, side_n.z / 2))},
      {"prism yawed 90 degrees",
       [] { Prism("target", {{0, 0, 0}, {0, 90, 0}}, {{0, -1}, {5, -1}, {5, 1}, {0, 1}}, 0, 1); },
       {0, 0.5f, -10},
       {0, 0, 1},
       5,
       {0, 0.5f, -5},
       {0, 0, -1}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.build();
    RaycastHit hit;
    // ASSERT rather than EXPECT, because after a miss the fields of the hit would mean nothing to
    // the checks below.
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit));
    EXPECT_NEAR(hit.distance, c.distance, kTol);
    EXPECT_VEC_NEAR(hit.point, c.point);
    EXPECT_VEC_NEAR(hit.normal, c.normal);
    ASSERT_TRUE(hit.collider);
    EXPECT_EQ(hit.collider->gameObject().name(), "target");
    // Just short of the hit: nothing.
    EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, c.distance - 1e-3f));
    // Clears the scene so that the next case's ray can meet nothing but its own target. Step ends
    // the frame, which is when the destroyed objects really go.
    for (auto& go : engine().Objects()) engine::Destroy(go);
    Step();
  }
}

TEST_F(PhysicsQueryTest, RaysThroughTheNotchOrPastTheEdgeMiss) {
  // In world space the outline covers x from 10 to 14 and z from 0 to 4, with y from 0 to 2.
  Prism("island", {{10, 0, 0}}, LShape(), 0, 2);
  Box("box", {{0, 0, 10}}, Vector3(2.f));
  EXPECT_FALSE(Physics::Raycast({12.5f, 1, 10}, {1, 0, -1}, 2.f));  // stays in the notch
  EXPECT_FALSE(Physics::Raycast({12, 2.5f, 10}, {0, 0, -1}));         // above the prism
  EXPECT_FALSE(Physics::Raycast({1.01f, 0, 0}, {0, 0, 1}));           // beside the box
  EXPECT_TRUE(Physics::Raycast({1.f, 0, 0}, {0, 0, 1}));              // along its face: surfaces count
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}));              // behind the origin
  // A zero vector cannot be normalized, so the query has to answer with a miss instead of working
  // with undefined numbers.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));               // no direction
}

// ---------------------------------------------------------------------------------------------
// Start-inside rule

TEST_F(PhysicsQueryTest, RayStartingInsideIgnoresThatColliderUnlessAsked) {
  // Spans -2 to 2 on each axis, so rays from the origin start in its middle.
  auto own = Box("own", {{0, 0, 0}}, Vector3(4.f));
  Box("far", {{0, 0, 10}}, Vector3(2.f));
  RaycastHit hit;
  // The containing box is left out as a whole: its far wall at z = 2, which the ray crosses on its
  // way out, is not reported either.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "far");
  EXPECT_NEAR(hit.distance, 9, kTol);

  // The last argument asks for colliders that already contain the start. Such a hit has distance
  // 0, the ray's origin as its point and the reversed direction as its normal, because no surface
  // was crossed that could supply one.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::Infinity, Physics::DefaultRaycastLayers, true));
  EXPECT_EQ(hit.collider, own);
  EXPECT_EQ(hit.distance, 0.f);
  EXPECT_VEC_NEAR(hit.point, Vector3(0, 0, 0));
  EXPECT_VEC_NEAR(hit.normal, Vector3(0, 0, -1));
  // The same rule for every query built on rays.
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 1u);
  // Both boxes now count: own at distance 0 and far at 9.
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, Physics::Infinity, Physics::AllLayers, true).size(), 2u);
  // The line ends at z = 5, short of the far box's face at 9, so own is the one collider that
  // could answer and the start-inside rule alone decides the result.
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 5}));
  EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 5}, Physics::AllLayers, true));
}

TEST_F(PhysicsQueryTest, SphereCastIgnoresWhatItTouchesAtTheStart) {
  // A ship probing ahead from inside its own hull: the hull and a buoy within the radius are not
  // hits; the island ahead is.
  Box("hull", {{0, 0.5f, 0}}, {2, 1, 6});
  // Its centre is about 5.1 from the cast's origin, so its surface is about 4.6 away and lies
  // within the radius of 5.5 from the start.
  Sphere("buoy", {{5, 0, 1}}, 0.5f);
  Box("island", {{0, 0, 20}}, {10, 4, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0, 0.1f, 0}, 5.5f, {0, 0, 1}, hit, 30));
  EXPECT_EQ(hit.collider->gameObject().name(), "island");
  // The distance is how far the sphere's centre travels until its surface touches: the island's
  // face is at z = 19, and 19 - 5.5 = 13.5.
  EXPECT_NEAR(hit.distance, 19 - 5.5f, kTol);
  EXPECT_VEC_NEAR(hit.normal, Vector3(0, 0, -1));

  ASSERT_TRUE(Physics::SphereCast({0, 0.1f, 0}, 5.5f, {0, 0, 1}, hit, 30, Physics::AllLayers, true));
  EXPECT_EQ(hit.collider->gameObject().name(), "hull");  // the first touched of equal distance 0
  EXPECT_EQ(hit.distance, 0.f);
  EXPECT_VEC_NEAR(hit.point, Vector3(0, 0.1f, 0));  // inside: the nearest point is the origin
  EXPECT_VEC_NEAR(hit.normal, Vector3(0, 0, -1));
}

TEST_F(PhysicsQueryTest, SphereCastStartTouchIsClosed) {
  Box("wall", {{0, 0, 10}}, Vector3(2.f));
  // Exactly touching at the start counts as touching.
  EXPECT_FALSE(Physics::SphereCast(Vector3(0, 0, 8), 1.f, Vector3(0, 0, 1), 5.f));
  RaycastHit hit;
  // The box's near face is at z = 9 and the sphere's front starts at 8.5, so there is a real gap
  // of 0.5. The start-inside flag leaves such an ordinary hit unchanged.
  ASSERT_TRUE(Physics::SphereCast({0, 0, 7.5f}, 1.f, {0, 0, 1}, hit, 5, Physics::AllLayers, true));
  EXPECT_NEAR(hit.distance, 0.5f, kTol);
  // Here the sphere overlaps the box while its centre at 8.5 is still outside. The reported point
  // is then the nearest one on the box, at z = 9, and not the origin.
  ASSERT_TRUE(Physics::SphereCast({0, 0, 8.5f}, 1.f, {0, 0, 1}, hit, 5, Physics::AllLayers, true));
  EXPECT_EQ(hit.distance, 0.f);
  EXPECT_VEC_NEAR(hit.point, Vector3(0, 0, 9));
}

// ---------------------------------------------------------------------------------------------
// Exact sphere casts per shape

struct SweepCase {
  const char* name;
  std::function<void()> build;
  Vector3 origin;
  float radius;
  // Need not have unit length: the notch case passes {-1, 0, -1} and still expects its distance in
  // world units.
  Vector3 direction;
  // The path of the sphere's centre up to first contact, not the distance to the contact point.
  float distance;
  // The point lies on the target's surface, and the normal runs from it to the sphere's centre at
  // contact. In the edge case the centre is (1.3, 0, 8.6) and the point (1, 0, 9), so the normal
  // is (0.3, 0, -0.4) / 0.5.
  Vector3 point, normal;
};

TEST_F(PhysicsQueryTest, SphereCastIsExactForEveryShape) {
  // Edges and corners come from Pythagoras. Passing 0.3 beside the edge with radius 0.5 leaves
  // sqrt(0.25 - 0.09) = 0.4 in front, hence 9 - 0.4 = 8.6. At the corner the offset is 0.3 on two
  // axes, hence sqrt(0.25 - 0.18). In the notch the centre goes from (3, 3) to (1.5, 1.5), which
  // is 1.5 * sqrt(2) long. Scaling the prism moves its near side to 10 - 2 = 8 but leaves the
  // cast's own radius at 0.5, hence 7.5.
  const std::vector<SweepCase> cases = {
      {"sphere", [] { Sphere("target", {{0, 0, 10}}, 1); }, {0, 0, 0}, 1, {0, 0, 1}, 8, {0, 0, 9}, {0, 0, -1}},
      {"box face", [] { Box("target", {{0, 0, 10}}, Vector3(2)); }, {0, 0, 0}, 0.5f, {0, 0, 1}, 8.5f, {0, 0, 9},
       {0, 0, -1}},
      {"box edge", [] { Box("target", {{0, 0, 10}}, Vector3(2)); }, {1.3f, 0, 0}, 0.5f, {0, 0, 1}, 8.6f, {1, 0, 9},
       {0.6f, 0, -0.8f}},
      {"box corner",
       [] { Box("target", {{0, 0, 10}}, Vector3(2)); },
       {1.3f, 1.3f, 0},
       0.5f,
       {0, 0, 1},
       9 - std::sqrt(0.25f - 0.18f),
       {1, 1, 9},
       Vector3(0.3f, 0.3f, -std::sqrt(0.25f - 0.18f)) / 0.5f},
      {"yawed box corner first", [] { Box("target", {{0, 0, 10}, {0, 45, 0}}, Vector3(2)); }, {0, 0, 0}, 0.25f,
       {0, 0, 1}, 10 - kSqrt2 - 0.25f, {0, 0, 10 - kSqrt2}, {0, 0, -1}},
      {"capsule side", [] { Capsule("target", {{0, 0, 10}}, 0.5f, 4, 0); }, {0, 0, 0}, 1, {0, 0, 1}, 8.5f,
       {0, 0, 9.5f}, {0, 0, -1}},
      {"capsule cap", [] { Capsule("target", {{0, 0, 10}}, 0.5f, 4, 2); }, {0, 0, 0}, 1, {0, 0, 1}, 7, {0, 0, 8},
       {0, 0, -1}},
      // Into the notch towards its inner corner: both inner sides are met at once, the first
      // listed (z = 1) is reported.
      {"concave prism notch", [] { Prism("target", {{0, 0, 0}}, LShape(), 0, 2); }, {3, 1, 3}, 0.5f, {-1, 0, -1},
       1.5f * kSqrt2, {1.5f, 1, 1}, {0, 0, 1}},
      {"prism side under scale", [] { Prism("target", {{0, 0, 10}, {}, {1, 1, 2}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 0, 2); },
       {0, 1, 0}, 0.5f, {0, 0, 1}, 7.5f, {0, 1, 8}, {0, 0, -1}},
      {"prism top from above", [] { Prism("target", {{0, 0, 0}}, LShape(), 0, 2); }, {0.5f, 10, 0.5f}, 1, {0, -1, 0}, 7,
       {0.5f, 2, 0.5f}, {0, 1, 0}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.build();
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast(c.origin, c.radius, c.direction, hit));
    EXPECT_NEAR(hit.distance, c.distance, kTol);
    EXPECT_VEC_NEAR(hit.point, c.point);
    EXPECT_VEC_NEAR(hit.normal, c.normal);
    // The same sweep, limited to just under the known distance, must miss; this shows that the
    // limit applies to the centre's travel.
    EXPECT_FALSE(Physics::SphereCast(c.origin, c.radius, c.direction, hit, c.distance - 1e-3f));
    for (auto& go : engine().Objects()) engine::Destroy(go);
    Step();
  }
}

TEST_F(PhysicsQueryTest, SphereCastOfRadiusZeroIsARayAndNegativeRadiusIsRefused) {
  Box("box", {{0, 0, 10}}, Vector3(2.f));
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.f, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 9, kTol);
  // A negative radius counts as a caller's error: the cast reports no hit and logs why, even
  // though the box is in the way.
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, -1.f, {0, 0, 1}, hit));
  EXPECT_TRUE(log_.Contains("SphereCast needs a radius"));
}

// ---------------------------------------------------------------------------------------------
// Masks, triggers, ordering

TEST_F(PhysicsQueryTest, LayerMasksSelectColliders) {
  Box("hull", {{0, 0, 5}}, Vector3(1.f), Layers::chuanti);
  Box("island", {{0, 0, 10}}, Vector3(1.f), Layers::shan);
  Box("hidden", {{0, 0, 2}}, Vector3(1.f), Layers::IgnoreRaycast);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));  // the default mask skips "Ignore Raycast"
  EXPECT_EQ(hit.collider->gameObject().name(), "hull");
  // Names are turned into a bit mask, so the hull at z = 5 is passed over although it is nearer.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask({"shan"})));
  EXPECT_EQ(hit.collider->gameObject().name(), "island");
  // AllLayers really includes the layer that the default mask leaves out, so the nearest box at z
  // = 2 comes first.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::AllLayers));
  EXPECT_EQ(hit.collider->gameObject().name(), "hidden");
  // Both names are real layers but no box is on them; the mask of 0 in the next check selects no
  // layer at all.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::GetMask({"qiang", "team1"})));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, 0));
  // Every layer but one, as masks are written in the game (~(1 << 8)).
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~(1 << Layers::chuanti) & ~Physics::IgnoreRaycastLayer));
  // Layers::chuanti is a layer number and has to be shifted into a mask, while
  // Physics::IgnoreRaycastLayer already is one. Leaving out both layers removes the hull and the
  // hidden box.
  EXPECT_EQ(hit.collider->gameObject().name(), "island");
}

// The queries keep the colliders of each mask they were asked for: those lists follow every layer
// change, registration and departure, and always agree with a walk over all the boxes.
TEST_F(PhysicsQueryTest, MaskedQueriesFollowLayersAndRegistrations) {
  struct Placed {
    Ref<BoxCollider> box;
    // Set by hand when the object is destroyed. The walk must test it first, because the reference
    // can no longer be followed once the object is gone.
    bool gone = false;
  };
  std::vector<Placed> row;  // along +z, nearest first
  auto place = [&](int layer) {
    // Boxes stand at 2, 4, 6 and so on, each 1 deep. They neither overlap nor contain the origin,
    // and their order in the row is their order by distance, so the walk in check gives the names
    // in the order RaycastAll sorts them.
    const float z = 2.f * float(row.size() + 1);
    row.push_back({Box("b" + std::to_string(row.size()), {{0, 0, z}}, Vector3(1.f), layer)});
  };
  for (int layer : {0, Layers::chuanti, Layers::shan, Layers::team1, Layers::chuanti, Layers::IgnoreRaycast})
    place(layer);
  std::vector<int> masks = {Physics::AllLayers, Physics::DefaultRaycastLayers, 0,
                            LayerMask::GetMask({"chuanti"}), LayerMask::GetMask({"shan", "team1"}),
                            ~(1 << Layers::chuanti)};
  for (int layer : {0, Layers::chuanti, Layers::shan, Layers::team1}) masks.push_back(1 << layer);
  // Works out the expected names for each mask from the boxes' current state, without using the
  // physics world, and compares them with the query's answer. Raycast with the same mask must hit
  // exactly when that list is not empty.
  auto check = [&](const std::string& after) {
    for (int mask : masks) {
      std::vector<std::string> expected, got;
      for (const Placed& p : row)
        if (!p.gone && p.box->enabled() && p.box->gameObject().activeInHierarchy() &&
            LayerMask(mask).Contains(p.box->gameObject().layer()))
          expected.push_back(p.box->gameObject().name());
      for (const RaycastHit& h : Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, mask))
        got.push_back(h.collider->gameObject().name());
      EXPECT_EQ(got, expected) << "mask " << mask << " after " << after;
      const bool any = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, mask);
      EXPECT_EQ(any, !expected.empty()) << "mask " << mask << " after " << after;
    }
  };
  // Also runs each mask once before anything changes, so the later checks exercise lists that
  // already exist and must be updated, not lists built fresh.
  check("the start");
  row[1].box->gameObject().layer(Layers::shan);
  check("a layer change");
  // Two changes without a query between them: row[3] goes from team1 to chuanti and row[0] from
  // the default layer to team1. Both must show up in the next check.
  row[3].box->gameObject().layer(Layers::chuanti);
  row[0].box->gameObject().layer(Layers::team1);
  check("two layer changes");
  row[2].box->enabled(false);
  check("a disabled collider");
  // Combines a return with a departure: row[2] has to reappear in the same check from which row[4]
  // disappears.
  row[2].box->enabled(true);
  row[4].box->gameObject().SetActive(false);
  check("an inactive object");
  // The new boxes land at z = 14 and 16, behind the rest, and must join the lists kept for masks
  // that were already asked for.
  place(Layers::shan);
  place(0);
  check("new colliders");
  engine::Destroy(row[5].box->gameObject());
  // The object still exists until Step, yet it must already be missing from the results, so it is
  // marked here and checked both before and after the frame ends.
  row[5].gone = true;
  check("a destroyed object");
  Step();
  check("the next frame");
  // More masks than the queries keep lists for.
  for (int k = 0; k < 32; ++k) masks.push_back(~(1 << k));
  check("many masks");
  row[3].box->gameObject().layer(Layers::shan);
  check("many masks and a layer change");
}

TEST_F(PhysicsQueryTest, TriggersAreHitUnlessQueriesSkipThem) {
  auto crate = Box("crate", {{0, 0, 5}}, Vector3(1.f));
  crate->isTrigger(true);
  Box("wall", {{0, 0, 10}}, Vector3(1.f));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, crate);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 1).size(), 1u);
  // A setting for the queries as a whole, not an argument of a single call: the ray, the sphere
  // cast and the overlap below all obey it.
  Physics::queriesHitTriggers(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "wall");
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "wall");
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, 1).empty());
}

TEST_F(PhysicsQueryTest, RaycastAllIsSortedAndLinecastStopsAtTheEnd) {
  Box("c", {{0, 0, 30}});
  Box("a", {{0, 0, 10}});
  Box("b", {{0, 0, 20}});
  Box("a2", {{0, 0, 10}});  // same distance as "a": registration order
  // The boxes were registered out of order, so the sorted result cannot come from registration
  // alone. The limit of 25 leaves out "c", whose face is at 29.5.
  const auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 25.f);
  std::vector<std::string> names;
  for (const auto& h : hits) names.push_back(h.collider->gameObject().name());
  EXPECT_THAT(names, testing::ElementsAre("a", "a2", "b"));
  EXPECT_NEAR(hits[2].distance, 19.5f, kTol);

  RaycastHit hit;
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 9.4f}, hit));
  // The near face is at 10 - 0.5 = 9.5, so the line ends exactly on it; the end point belongs to
  // the line.
  ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 9.5f}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, kTol);
  // Distance is measured from the first point: coming from z = 40, the line meets "c" before "b".
  ASSERT_TRUE(Physics::Linecast({0, 0, 40}, {0, 0, 15}, hit));  // backwards along the line
  EXPECT_EQ(hit.collider->gameObject().name(), "c");
  // The point lies inside two boxes, but without a length there is no direction to cast along, so
  // the answer is a miss.
  EXPECT_FALSE(Physics::Linecast({0, 0, 10}, {0, 0, 10}));  // no length, no line
}

TEST_F(PhysicsQueryTest, OverlapSphereAndCheckSphere) {
  Box("box", {{0, 0, 0}}, Vector3(2.f), Layers::qiang);
  Capsule("capsule", {{5, 0, 0}}, 0.5f, 3, 1);
  Prism("island", {{10, 0, 0}}, LShape(), 0, 2, Layers::shan);
  EXPECT_TRUE(Physics::CheckSphere({2, 0, 0}, 1.f));    // touches the box face exactly
  EXPECT_FALSE(Physics::CheckSphere({2.01f, 0, 0}, 1.f));
  // The centre is 1.5 from both arms. It also lies on the straight line between the arm tips (4,
  // 1) and (1, 4), so a test against the convex hull of the outline would wrongly report a touch.
  EXPECT_FALSE(Physics::CheckSphere({12.5f, 1, 2.5f}, 1.f));  // in the notch, clear of both arms
  EXPECT_TRUE(Physics::CheckSphere({12.5f, 1, 2.5f}, 1.5f));
  const auto all = Physics::OverlapSphere({3, 0, 0}, 2.f);  // box face at 2, capsule side at 1.5
  ASSERT_EQ(all.size(), 2u);
  // The box comes first although the capsule is nearer (1.5 against 2): this result is in
  // registration order, not sorted by distance as RaycastAll is.
  EXPECT_EQ(all[0]->gameObject().name(), "box");
  EXPECT_EQ(all[1]->gameObject().name(), "capsule");
  EXPECT_EQ(Physics::OverlapSphere({3, 0, 0}, 2.f, LayerMask::GetMask({"qiang"})).size(), 1u);
  // With radius 1.9 the box face, 2 away, is out of reach and just the capsule remains.
  EXPECT_EQ(Physics::OverlapSphere({3, 0, 0}, 1.9f).size(), 1u);
  EXPECT_EQ(Physics::OverlapSphere({11, 1, 1}, 0.1f, LayerMask::GetMask({"shan"})).size(), 1u);  // inside
}

// ---------------------------------------------------------------------------------------------
// Registration

TEST_F(PhysicsQueryTest, DisabledInactiveAndDestroyedCollidersAreNotHit) {
  auto box = Box("box", {{0, 0, 10}}, Vector3(2.f));
  auto& world = Physics::world();
  EXPECT_EQ(world.colliderCount(), 1u);
  box->enabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(world.colliderCount(), 0u);
  box->enabled(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));

  box->gameObject().SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  box->gameObject().SetActive(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));

  engine::Destroy(box->gameObject());
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));  // already while waiting for the frame's end
  Step();
  // The reference turns empty by itself once the frame's end has removed the object, so holders
  // can test it like a pointer.
  EXPECT_FALSE(box);
  EXPECT_EQ(world.colliderCount(), 0u);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsQueryTest, ClonesRegisterOnTheirOwnAndKeepTheirSettings) {
  auto box = Box("box", {{0, 0, 10}}, {2, 2, 2});
  box->isTrigger(true);
  box->center({0, 1, 0});
  auto copy = engine::Instantiate(box->gameObject());
  // The clone starts with the original's pose. Moving it apart gives the ray at y = 1 two separate
  // boxes to meet; both centres are raised by 1 through the copied setting.
  copy->transform().position({0, 0, 20});
  auto c = copy->GetComponent<BoxCollider>();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->isTrigger());
  EXPECT_VEC_NEAR(c->size(), Vector3(2, 2, 2));
  EXPECT_VEC_NEAR(c->center(), Vector3(0, 1, 0));
  EXPECT_EQ(Physics::world().colliderCount(), 2u);
  EXPECT_EQ(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}).size(), 2u);
  // Registration belongs to the single collider: switching off the original must leave the clone
  // registered.
  box->enabled(false);
  EXPECT_TRUE(c->registered());
}

TEST_F(PhysicsQueryTest, MeshColliderIsItsBox) {
  auto hull = Object("hull", {{0, 0, 10}, {0, 90, 0}})->AddComponent<engine::MeshCollider>();
  hull->size({2, 1, 6});  // long along its own z, which the yaw turns onto world x
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-10, 0, 10}, {1, 0, 0}, hit));
  // After the yaw the box reaches from x = -3 to 3, so from x = -10 the hit is 7 away. Without the
  // turn it would be 9.
  EXPECT_NEAR(hit.distance, 7, kTol);
  EXPECT_EQ(hit.collider, hull);
  // The search includes the object it starts from, not just those below it.
  EXPECT_EQ(hull->gameObject().GetComponentInChildren<engine::MeshCollider>(), hull);
}

TEST_F(PhysicsQueryTest, HitReportsTheBodyOfAChildCollider) {
  auto ship = Object("ship", {{0, 0, 10}});
  auto body = ship->AddComponent<Rigidbody>();
  auto hull = GameObject::Create("hull", &ship->transform());
  hull->transform().localPosition({0, 0, 0});
  auto box = hull->AddComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody(), body);
  // With a body attached, the hit's transform is that of the body's object, the ship, and not that
  // of the child that carries the collider.
  EXPECT_EQ(hit.transform(), &ship->transform());
  EXPECT_EQ(box->attachedRigidbody(), body);
  body->enabled(false);  // a disabled body is no body
  EXPECT_FALSE(box->attachedRigidbody());
  // The hit was filled in before the body was disabled, yet its answer changes: it looks the body
  // up when asked and falls back to the collider's own transform when there is none.
  EXPECT_EQ(hit.transform(), &hull->transform());
}

// The collider keeps the body it found: every way the answer can change is seen by the next ask.
TEST_F(PhysicsQueryTest, AttachedBodyFollowsBodiesAndParents) {
  // The chain is fleet, then ship, then hull, with the collider on the hull. The object "other"
  // stands apart with a body of its own.
  auto fleet = Object("fleet");
  auto ship = Object("ship");
  ship->transform().SetParent(&fleet->transform());
  auto hull = GameObject::Create("hull", &ship->transform());
  auto box = hull->AddComponent<BoxCollider>();
  auto other = Object("other");
  auto other_body = other->AddComponent<Rigidbody>();
  // Filled in by the steps below as they run. They are declared outside because later steps
  // disable or destroy bodies that earlier ones added.
  Ref<Rigidbody> ship_body, fleet_body, own_body;
  // Each step makes one change and returns the body expected afterwards, or null. The steps build
  // on each other, so their order matters. The rule they follow is that the nearest enabled body
  // on an active object wins, searching upwards from the collider's own object: adding the fleet's
  // body changes nothing while the ship's is enabled, and disabling the ship's lets the fleet's
  // through.
  const std::vector<std::pair<const char*, std::function<Rigidbody*()>>> steps = {
      {"no body anywhere", [&] { return nullptr; }},
      {"a body added above", [&] { return (ship_body = ship->AddComponent<Rigidbody>()).get(); }},
      {"a body further up", [&] { return (fleet_body = fleet->AddComponent<Rigidbody>()).get() ? ship_body.get() : nullptr; }},
      {"the nearer one disabled", [&] { return ship_body->enabled(false), fleet_body.get(); }},
      {"enabled again", [&] { return ship_body->enabled(true), ship_body.get(); }},
      {"its object inactive", [&] { return ship->SetActive(false), fleet_body.get(); }},
      {"its object active", [&] { return ship->SetActive(true), ship_body.get(); }},
      {"the hull moved to another parent", [&] { return hull->transform().SetParent(&other->transform()), other_body.get(); }},
      {"and back", [&] { return hull->transform().SetParent(&ship->transform()), ship_body.get(); }},
      {"the ship taken off the fleet", [&] { return ship->transform().SetParent(nullptr), ship_body.get(); }},
      {"its body destroyed", [&] { return engine::Destroy(ship_body), nullptr; }},
      {"a body on the collider's own object", [&] { return (own_body = hull->AddComponent<Rigidbody>()).get(); }},
      {"the ship back on the fleet", [&] { return ship->transform().SetParent(&fleet->transform()), own_body.get(); }},
      {"its own body destroyed", [&] { return engine::Destroy(own_body), fleet_body.get(); }},
  };
  for (const auto& [what, change] : steps) {
    Rigidbody* expected = change();
    // Asked right after the change and again after Step: a body that has been destroyed must be
    // passed over at once, even though it is removed later.
    EXPECT_EQ(box->attachedRigidbody().get(), expected) << what;
    Step();  // destruction happens at the end of the frame
    EXPECT_EQ(box->attachedRigidbody().get(), expected) << what << ", next frame";
  }
}

// ---------------------------------------------------------------------------------------------
// Collider helpers and settings

TEST_F(PhysicsQueryTest, BoundsAndClosestPointFollowTheTransform) {
  auto box = Box("box", {{0, 0, 10}, {0, 45, 0}}, {2, 2, 2});
  const engine::Bounds b = box->bounds();
  EXPECT_VEC_NEAR(b.center, Vector3(0, 0, 10));
  // Bounds are aligned to the world axes, so the yaw widens them along x and z from 1 to sqrt(2)
  // while y stays at 1.
  EXPECT_VEC_NEAR(b.extents, Vector3(kSqrt2, 1, kSqrt2));
  EXPECT_VEC_NEAR(box->ClosestPoint({0, 0, 0}), Vector3(0, 0, 10 - kSqrt2));  // the near corner
  EXPECT_VEC_NEAR(box->ClosestPoint({0, 0, 10.5f}), Vector3(0, 0, 10.5f));   // inside: itself
  EXPECT_VEC_NEAR(box->ClosestPoint({0, 5, 10}), Vector3(0, 1, 10));

  auto sphere = Sphere("sphere", {{0, 0, 0}, {}, {2, 2, 2}}, 1.f);
  sphere->center({1, 0, 0});  // local: 2 units along x in world
  EXPECT_VEC_NEAR(sphere->bounds().center, Vector3(2, 0, 0));
  // The centre is at x = 2 and the radius is 1 * 2 = 2, so the nearest surface point is at x = 4.
  EXPECT_VEC_NEAR(sphere->ClosestPoint({10, 0, 0}), Vector3(4, 0, 0));

  auto island = Prism("island", {{10, 0, 0}}, LShape(), 0, 2);
  // In outline coordinates the point is (2.5, 2): 1 away from the side z = 1 and 1.5 from the side
  // x = 1, so the nearer side decides.
  EXPECT_VEC_NEAR(island->ClosestPoint({12.5f, 1, 2}), Vector3(12.5f, 1, 1));  // from the notch
  // The box encloses the whole outline, empty notch included.
  EXPECT_VEC_NEAR(island->bounds().size(), Vector3(4, 2, 4));

  RaycastHit hit;
  // Tests this one collider and does not go through the world, so the box and the sphere play no
  // part. The maximum distance holds here too: 8 is short of the hit at 9.
  EXPECT_TRUE(island->Raycast(engine::Ray({12, 1, 10}, {0, 0, -1}), hit, 100));
  EXPECT_NEAR(hit.distance, 9, kTol);
  EXPECT_FALSE(island->Raycast(engine::Ray({12, 1, 10}, {0, 0, -1}), hit, 8));
}

TEST_F(PhysicsQueryTest, BadShapeSettingsAreRefusedAndLogged) {
  auto sphere = Sphere("s", {}, 1.f);
  sphere->radius(-2.f);
  EXPECT_EQ(sphere->radius(), 1.f);
  auto box = Box("b", {}, {1, 2, 3});
  box->size({1, NAN, 3});
  EXPECT_VEC_NEAR(box->size(), Vector3(1, 2, 3));
  auto capsule = Capsule("c", {}, 0.5f, 2, 1);
  capsule->direction(3);
  EXPECT_EQ(capsule->direction(), 1);
  auto prism = Object("p")->AddComponent<PrismCollider>();
  const auto before = prism->points();
  // The edge from (2, 0) to (0, 1) crosses the closing edge from (1, 2) back to (0, 0) at (0.4,
  // 0.8).
  EXPECT_FALSE(prism->points({{0, 0}, {2, 0}, {0, 1}, {1, 2}}));  // a bow tie crosses itself
  EXPECT_FALSE(prism->points({{0, 0}, {1, 1}}));
  EXPECT_FALSE(prism->points({{0, 0}, {1, 1}, {2, 2}}));  // no area
  EXPECT_FALSE(prism->MakeCylinder(1, 1, 2));
  // A refused outline leaves the previous one whole; nothing of the failed attempts is kept.
  EXPECT_EQ(prism->points(), before);
  // One error per refusal: radius, size, direction, three outlines and a cylinder with two
  // corners.
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 7u);
  EXPECT_TRUE(log_.Contains("cross"));
  // Clockwise corners are accepted and give the same solid.
  EXPECT_TRUE(prism->points({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_TRUE(Physics::Raycast({0.5f, 0, 5}, {0, 0, -1}));
}

// The world shape is kept between queries: each change to the collider's own pose, to a pose
// above it, to its parent or to its size must reach the next query.
TEST_F(PhysicsQueryTest, QueriesSeeEveryChangeSinceTheLastOne) {
  auto hull = Object("hull", {{0, 0, 10}});
  auto mount = Object("mount");
  // Passing false keeps the local pose, so the mount takes its place relative to its new parent
  // and ends up at the hull's z = 10.
  mount->transform().SetParent(&hull->transform(), false);
  auto box = mount->AddComponent<BoxCollider>();
  // Returns -1 for a miss, which cannot be mistaken for a real distance.
  auto distance = [] {
    RaycastHit hit;
    return Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit) ? hit.distance : -1.f;
  };
  EXPECT_NEAR(distance(), 9.5f, 1e-4f);
  mount->transform().localPosition({0, 0, 2});  // the collider's own pose
  EXPECT_NEAR(distance(), 11.5f, 1e-4f);
  hull->transform().position({0, 0, 20});  // a pose above it
  EXPECT_NEAR(distance(), 21.5f, 1e-4f);
  // The centre moves to 20 + 2 * 4 = 28 and half the depth becomes 0.5 * 4 = 2, so the face is at
  // 26.
  hull->transform().localScale({1, 1, 4});  // the child's offset and size scale with it
  EXPECT_NEAR(distance(), 26.f, 1e-4f);
  // The offset of 8 now points towards the origin: 20 - 8 - 2 = 10.
  hull->transform().eulerAngles({0, 180, 0});  // turned about: the offset points back
  EXPECT_NEAR(distance(), 10.f, 1e-4f);
  auto other = Object("other", {{0, 0, 30}});
  // The local offset of 2 is kept and the hull's scale no longer applies: 30 + 2 - 0.5 = 31.5.
  mount->transform().SetParent(&other->transform(), false);  // a new chain above it
  EXPECT_NEAR(distance(), 31.5f, 1e-4f);
  mount->transform().SetParent(nullptr, false);  // no chain at all
  EXPECT_NEAR(distance(), 1.5f, 1e-4f);
  box->size({1, 1, 2});  // a setting
  EXPECT_NEAR(distance(), 1.f, 1e-4f);
  mount->transform().position({0, 0, 0});  // now around the origin: a ray from inside misses
  EXPECT_EQ(distance(), -1.f);
  mount->transform().position({0, 0, 5});
  EXPECT_NEAR(distance(), 4.f, 1e-4f);
  mount->transform().position({0, 0, 5});  // the same pose written again
  EXPECT_NEAR(distance(), 4.f, 1e-4f);
  box->size({1, 1, 4});  // a setting, then the same pose again: the shape still changes
  // Writing an unchanged pose must not hide the pending size change: with a depth of 4 the face is
  // at 5 - 2 = 3, while a stale shape would give 4.
  mount->transform().position({0, 0, 5});
  EXPECT_NEAR(distance(), 3.f, 1e-4f);
}

TEST_F(PhysicsQueryTest, ZeroScaleCollidersAreSkipped) {
  // The nearer box has shrunk to a point with no volume. It must be passed over without disturbing
  // the hit on the box behind it.
  Box("flat", {{0, 0, 10}, {}, {0, 0, 0}});
  Box("far", {{0, 0, 20}});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "far");
}

// ---------------------------------------------------------------------------------------------
// Layers and value types

TEST(LayerMaskTest, NamesAndMasks) {
  // These tests run without the fixture, so the log is captured here to read the message about the
  // unknown name.
  engine::LogCapture log;
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("chuanti"), Layers::chuanti);
  EXPECT_EQ(LayerMask::NameToLayer("shan"), Layers::shan);
  EXPECT_EQ(LayerMask::NameToLayer("qiang"), Layers::qiang);
  EXPECT_EQ(LayerMask::NameToLayer("team1"), Layers::team1);
  EXPECT_EQ(LayerMask::NameToLayer("team2"), Layers::team2);
  EXPECT_EQ(LayerMask::NameToLayer("Shan"), -1);  // names are exact
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(9), "shan");
  // An unnamed layer and numbers outside 0 to 31 give an empty name, not an error.
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(32), "");
  EXPECT_EQ(LayerMask::LayerToName(-1), "");
  EXPECT_EQ(LayerMask::GetMask({"qiang", "shan"}), (1 << 10) | (1 << 9));
  // An unknown name is logged and skipped; the bits of the known names are still returned.
  EXPECT_EQ(LayerMask::GetMask({"shan", "nowhere"}), 1 << 9);
  EXPECT_TRUE(log.Contains("no layer named 'nowhere'"));
  const std::vector<std::string> names{"team1", "team2"};
  EXPECT_EQ(LayerMask::GetMask(names), (1 << 11) | (1 << 12));
  // Bit 31 is the sign bit of the int, so a valid mask can be negative. Membership therefore has
  // to be tested with != 0 and not with > 0.
  const LayerMask high(engine::LayerBit(31));
  EXPECT_TRUE(high.Contains(31));
  EXPECT_LT(high.value, 0);
  // Shifting a 32-bit value by 32 or more is undefined in C++, so numbers out of range have to be
  // caught before the shift; LayerBit gives 0 for them.
  EXPECT_FALSE(high.Contains(32));
  EXPECT_EQ(engine::LayerBit(40), 0);
}

TEST(PhysicsTypesTest, PlaneRayGivesTheSeaPoint) {
  const engine::Plane sea(Vector3(0, 1, 0), Vector3(0, 0.1f, 0));
  engine::Ray view({0, 10, 0}, {0, -1, 1});
  float enter = 0;
  ASSERT_TRUE(sea.Raycast(view, enter));
  // The ray starts at height 10 and the plane is at 0.1, so it drops 9.9 and, at 45 degrees, moves
  // 9.9 forward along z.
  EXPECT_VEC_NEAR(view.GetPoint(enter), Vector3(0, 0.1f, 9.9f));
  EXPECT_FALSE(sea.Raycast(engine::Ray({0, 10, 0}, {0, 1, 1}), enter));  // looking up: behind
  // When the plane is behind the ray the result is false, but enter is still set to the negative
  // distance.
  EXPECT_LT(enter, 0.f);
  EXPECT_FALSE(sea.Raycast(engine::Ray({0, 10, 0}, {1, 0, 0}), enter));  // parallel
  // The second argument is the full size, so the box spans -1 to 1 and the ray from z = -5 enters
  // it after 4.
  engine::Bounds b({0, 0, 0}, {2, 2, 2});
  float d = 0;
  EXPECT_TRUE(b.IntersectRay(engine::Ray({0, 0, -5}, {0, 0, 1}), d));
  EXPECT_FLOAT_EQ(d, 4.f);
  // Grows the box just enough to take in the point: max.x rises from 1 to 3, and y and z stay at
  // 1.
  b.Encapsulate(Vector3(3, 0, 0));
  EXPECT_VEC_NEAR(b.max(), Vector3(3, 1, 1));
}

}  // namespace
