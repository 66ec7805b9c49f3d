#pragma once
// The collision layer: colliders (box, sphere, capsule, vertical prism), rigid bodies, queries
// (ray, line and sphere casts, overlaps) and contact and trigger callbacks.
//
// Colliders and bodies register with their engine's PhysicsWorld while they are enabled and
// active; the world walks them in registration order. The physics step runs as a FixedStep hook
// (after the FixedUpdates of each fixed step):
//   1. bodies: a pending MovePosition/MoveRotation is applied; non-kinematic bodies integrate
//      gravity, forces and drag (v *= 1 / (1 + drag * dt)), honour their constraints and move;
//   2. push-out: overlapping non-trigger colliders of non-kinematic bodies are moved apart along
//      the sea plane (x/z), out of static colliders, kinematic bodies and each other;
//   3. contacts: pairs with a body on at least one side (kinematic bodies count) whose layers
//      collide. Non-trigger pairs touch within `contactOffset`: OnCollisionEnter on the first step,
//      OnCollisionStay on later ones, OnCollisionExit on the first step they no longer touch (also
//      when a side was disabled or destroyed). A pair with a trigger gives OnTriggerEnter once when
//      the two start to overlap. Callbacks go to every component of each side's collider object and
//      of its body's object when that is another one (disabled components too, as in the engine the
//      game ran on); exits first, then enters and stays in pair order.
//
// Start-inside rule of the queries: by default a ray ignores colliders that contain its origin and a
// sphere cast ignores colliders that its sphere touches at the start; with hit_inside_start they
// are hit at distance 0 (point: the origin for a ray, the collider's nearest point for a sphere;
// normal: minus the direction).
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/math.h"
#include "engine/physics_geometry.h"
#include "engine/physics_types.h"

namespace engine {

class Engine;
class Rigidbody;
class PhysicsWorld;
struct RaycastHit;

// ---------------------------------------------------------------------------------------------
// Colliders

class Collider : public Component {
 public:
  Collider() = default;
  // Copies keep the settings; the copy registers on its own when enabled.
  Collider(const Collider& other) : Component(other), is_trigger_(other.is_trigger_) {}

  bool isTrigger() const { return is_trigger_; }
  void isTrigger(bool value) { is_trigger_ = value; }

  // World-space box around the collider (also while disabled).
  Bounds bounds() const;
  // The nearest enabled body on this object or above it, or none.
  Ref<Rigidbody> attachedRigidbody() const;
  // Nearest point of the collider to `position`; the position itself when inside.
  Vector3 ClosestPoint(const Vector3& position) const;
  // This collider alone, whatever its layer; a ray starting inside misses it.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  void OnEnable() final;
  void OnDisable() final;

  // The collider's shape in world space for its object's current transform. Kept until the
  // transform or a setting changes; valid until the next call.
  const geom::Shape& WorldShape() const { return ShapeIsCurrent() ? cached_ : RebuildShape(); }
  virtual void BuildShape(const Matrix4x4& local_to_world, geom::Shape& out) const = 0;
  bool registered() const { return id_ != 0; }

 protected:
  static bool CheckSize(float value, const char* what, const Component& c);
  void Changed() { ++version_; }

 private:
  friend class PhysicsWorld;
  // The world matrix follows from the local poses up the chain: comparing their stamps is
  // cheaper than composing the matrix. Queries ask this of every collider they meet, so it is
  // inline.
  bool ShapeIsCurrent() const {
    if (cached_version_ != version_) return false;
    const Transform* t = cached_self_;
    for (const std::uint64_t stamp : cached_stamps_) {
      if (!t || t->poseStamp() != stamp) return false;
      t = t->parent();
    }
    return !t;
  }
  const geom::Shape& RebuildShape() const;
  Rigidbody* FindBody() const;

  bool is_trigger_ = false;
  std::uint64_t id_ = 0;  // registration number in the world, 0 while not registered
  std::uint32_t version_ = 1;
  // attachedRigidbody, kept while no body registers or leaves and no parent changes anywhere.
  mutable Rigidbody* body_ = nullptr;
  mutable std::uint64_t body_registrations_at_ = 0, body_parents_at_ = 0;
  mutable std::uint32_t cached_version_ = 0;
  mutable const Transform* cached_self_ = nullptr;  // the object's transform (fixed for life)
  mutable std::vector<std::uint64_t> cached_stamps_;  // pose stamps from the object up to its root
  mutable Matrix4x4 cached_matrix_{0.f};  // the world matrix the shape was built for
  // Changes whenever the shape is built again; never repeats within the process, so that what
  // was worked out from a shape can be kept by the shape's serial.
  mutable std::uint64_t shape_serial_ = 0;
  inline static std::atomic<std::uint64_t> next_shape_serial_{1};
  mutable geom::Shape cached_;
};

class BoxCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void center(const Vector3& c) {
    center_ = c;
    Changed();
  }
  // Full size along each local axis; negative or non-finite sizes are refused (logged).
  Vector3 size() const { return size_; }
  void size(const Vector3& s);
  void BuildShape(const Matrix4x4& m, geom::Shape& out) const override;

 private:
  Vector3 center_{0.f};
  Vector3 size_{1.f};
};

class SphereCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void center(const Vector3& c) {
    center_ = c;
    Changed();
  }
  float radius() const { return radius_; }
  void radius(float r);
  void BuildShape(const Matrix4x4& m, geom::Shape& out) const override;

 private:
  Vector3 center_{0.f};
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void center(const Vector3& c) {
    center_ = c;
    Changed();
  }
  float radius() const { return radius_; }
  void radius(float r);
  // Full height including the two caps; below 2 * radius the capsule is a sphere.
  float height() const { return height_; }
  void height(float h);
  // Axis of the capsule: 0 = x, 1 = y, 2 = z.
  int direction() const { return direction_; }
  void direction(int d);
  void BuildShape(const Matrix4x4& m, geom::Shape& out) const override;

 private:
  Vector3 center_{0.f};
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
};

// A vertical prism: a simple polygon (convex or not) in the object's local x/z plane, extruded
// from `bottom` up by `height` along local y. The default is the unit cube around the origin.
class PrismCollider final : public Collider {
 public:
  PrismCollider();

  const std::vector<Vector2>& points() const { return outline_.points; }
  // Corners as (x, z); either winding. A polygon that is not simple is refused (logged): false.
  bool points(std::vector<Vector2> corners);
  float bottom() const { return bottom_; }
  void bottom(float b);
  float height() const { return height_; }
  void height(float h);
  // A cylinder standing on `bottom`: a regular polygon with `segments` corners on the circle.
  bool MakeCylinder(float radius, float height, int segments = 24);
  void BuildShape(const Matrix4x4& m, geom::Shape& out) const override;

 private:
  geom::Outline outline_;
  float bottom_ = -0.5f;
  float height_ = 1.f;
};

// A hull's mesh collider. Meshes are art here: the collision shape is the box that holds the
// mesh (center, size), like a BoxCollider.
class MeshCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void center(const Vector3& c) {
    center_ = c;
    Changed();
  }
  Vector3 size() const { return size_; }
  void size(const Vector3& s);
  bool convex() const { return convex_; }
  void convex(bool value) { convex_ = value; }
  void BuildShape(const Matrix4x4& m, geom::Shape& out) const override;

 private:
  Vector3 center_{0.f};
  Vector3 size_{1.f};
  bool convex_ = false;
};

// ---------------------------------------------------------------------------------------------
// Rigid bodies

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct RigidbodyConstraints {
  enum : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
  };
};

class Rigidbody final : public Component {
 public:
  Rigidbody() = default;
  // Copies keep settings and velocities; queued forces and moves start empty.
  Rigidbody(const Rigidbody& o)
      : Component(o), velocity_(o.velocity_), angular_velocity_(o.angular_velocity_), drag_(o.drag_),
        angular_drag_(o.angular_drag_), mass_(o.mass_), kinematic_(o.kinematic_), gravity_(o.gravity_),
        constraints_(o.constraints_) {}

  Vector3 velocity() const { return velocity_; }
  void velocity(const Vector3& v);
  // Radians per second about world axes.
  Vector3 angularVelocity() const { return angular_velocity_; }
  void angularVelocity(const Vector3& w);
  float drag() const { return drag_; }
  void drag(float d);
  float angularDrag() const { return angular_drag_; }
  void angularDrag(float d);
  float mass() const { return mass_; }
  void mass(float m);
  bool isKinematic() const { return kinematic_; }
  void isKinematic(bool k) { kinematic_ = k; }
  bool useGravity() const { return gravity_; }
  void useGravity(bool g) { gravity_ = g; }
  int constraints() const { return constraints_; }
  void constraints(int c) { constraints_ = c & RigidbodyConstraints::FreezeAll; }

  // The body's pose is its object's transform.
  Vector3 position() const;
  void position(const Vector3& p);
  Quaternion rotation() const;
  void rotation(const Quaternion& q);
  // Moves the body to the pose at the next physics step.
  void MovePosition(const Vector3& p);
  void MoveRotation(const Quaternion& q);

  // Force and Acceleration act over the next step; Impulse and VelocityChange at once.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddForce(float x, float y, float z, ForceMode mode = ForceMode::Force) { AddForce(Vector3(x, y, z), mode); }

  void OnEnable() final;
  void OnDisable() final;
  bool registered() const { return registered_; }

 private:
  friend class PhysicsWorld;
  friend class Collider;
  // Counts the registrations and departures of all bodies, from 1.
  inline static std::atomic<std::uint64_t> registrations_{1};
  Vector3 velocity_{0.f};
  Vector3 angular_velocity_{0.f};
  float drag_ = 0.f;
  float angular_drag_ = 0.05f;
  float mass_ = 1.f;
  bool kinematic_ = false;
  bool gravity_ = true;
  int constraints_ = RigidbodyConstraints::None;
  Vector3 accel_{0.f};  // from Force and Acceleration, used by the next step
  bool has_move_ = false, has_turn_ = false;
  Vector3 move_to_{0.f};
  Quaternion turn_to_{1.f, 0.f, 0.f, 0.f};
  bool registered_ = false;
};

// ---------------------------------------------------------------------------------------------
// Query and contact results

struct RaycastHit {
  Vector3 point{0.f};
  Vector3 normal{0.f};
  float distance = 0.f;
  Ref<Collider> collider;

  // The body's transform when the collider has one, else the collider's own.
  Ref<Transform> transform() const;
  Ref<Rigidbody> rigidbody() const;
};

struct ContactPoint {
  Vector3 point{0.f};
  Vector3 normal{0.f};  // from the other collider towards this one
  float separation = 0.f;  // negative while they overlap
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

// What one side of a contact learns about the other.
struct Collision {
  Ref<Collider> collider;        // the other collider
  Ref<Rigidbody> rigidbody;      // its body, if any
  Ref<GameObject> gameObject;    // its body's object, else its own
  Ref<Transform> transform;      // that object's transform
  Vector3 relativeVelocity{0.f};  // the other's velocity minus this side's
  std::vector<ContactPoint> contacts;  // empty on exit

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

// ---------------------------------------------------------------------------------------------
// The per-engine world

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Settings.
  Vector3 gravity{0.f, -9.81f, 0.f};
  bool queriesHitTriggers = true;
  float contactOffset = 0.01f;
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;
  bool LayersCollide(int a, int b) const;

  // Registration (from OnEnable/OnDisable).
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& b);
  void Unregister(Rigidbody& b);
  std::size_t colliderCount() const { return colliders_.size(); }
  std::size_t bodyCount() const { return bodies_.size(); }
  // Pairs in contact or trigger overlap after the last step.
  std::size_t contactPairCount() const { return pairs_.size(); }

  // Queries; see Physics for the parameters.
  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance, int layerMask,
               bool hit_inside_start) const;
  std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                     int layerMask, bool hit_inside_start) const;
  bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit, float maxDistance,
                  int layerMask, bool hit_inside_start) const;
  std::vector<Ref<Collider>> OverlapSphere(const Vector3& center, float radius, int layerMask) const;
  bool CheckSphere(const Vector3& center, float radius, int layerMask) const;

  // One physics step of dt seconds (the FixedStep hook calls it with the fixed delta time).
  void Step(float dt);

 private:
  struct Entry;
  struct StaticGrid;
  struct Side {
    Ref<Collider> collider;
    Ref<GameObject> object;
    Ref<Rigidbody> body;
    Ref<GameObject> body_object;
  };
  struct Pair {
    Side a, b;
    bool trigger = false;
  };
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;

  // A registered collider with its object (a component keeps its object for life), so that the
  // queries read the object's flags without a call per collider.
  struct Registered {
    Collider* collider;
    GameObject* object;
  };
  bool Eligible(const Registered& r, int layerMask) const {
    // Most queries ask for a layer or two: the layer turns most colliders away first.
    if (!LayerMask(layerMask).Contains(r.object->layer())) return false;
    if (r.collider->destroying() || r.object->destroying()) return false;
    return !r.collider->isTrigger() || queriesHitTriggers;
  }
  // Queries ask for a few layer masks over and over: each such mask keeps the registered
  // colliders whose object was in one of its layers, in registration order, until a collider
  // registers or leaves or any object changes its layer. The queries still check each one.
  struct MaskList {
    int mask = 0;
    std::uint64_t layers_at = 0, registrations_at = 0;
    std::vector<Registered> colliders;
  };
  const std::vector<Registered>& CollidersIn(int layerMask) const;
  template <class Fn>
  void Cast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance, int layerMask,
            bool hit_inside_start, Fn&& on_hit) const;
  void Integrate(Rigidbody& b, float dt);
  void PushOut(std::vector<Entry>& entries);
  void Contacts(std::vector<Entry>& entries);

  Engine& engine_;
  int hook_ = 0;
  std::array<std::uint32_t, Layers::Count> ignore_{};  // bit b of row a: layers a and b do not collide
  std::vector<Registered> colliders_;  // registration order; entries leave in OnDisable
  std::uint64_t registrations_ = 0;    // collider registrations and departures so far
  mutable std::vector<MaskList> mask_lists_;
  mutable std::size_t next_mask_list_ = 0;  // the one replaced when a new mask comes and all are taken
  std::vector<Rigidbody*> bodies_;
  std::uint64_t next_id_ = 1;
  std::map<PairKey, Pair> pairs_;
  std::unique_ptr<std::vector<Entry>> scratch_;  // the step's collider list, reused
  std::unique_ptr<StaticGrid> grid_;             // the step's broad phase, reused
  geom::PieceMemo memo_;                         // the step's piece tests, kept from step to step
  bool stepping_ = false;
};

// ---------------------------------------------------------------------------------------------
// Static facade over the current engine's world

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << Layers::IgnoreRaycast;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = ~0;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  static PhysicsWorld& world();

  static Vector3 gravity() { return world().gravity; }
  static void gravity(const Vector3& g) { world().gravity = g; }
  static bool queriesHitTriggers() { return world().queriesHitTriggers; }
  static void queriesHitTriggers(bool value) { world().queriesHitTriggers = value; }
  static void IgnoreLayerCollision(int a, int b, bool ignore = true) { world().IgnoreLayerCollision(a, b, ignore); }
  static bool GetIgnoreLayerCollision(int a, int b) { return world().GetIgnoreLayerCollision(a, b); }
  // Runs one physics step at once (tests and tools; the engine steps it by itself).
  static void Simulate(float dt) { world().Step(dt); }

  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, bool hit_inside_start = false) {
    return world().Raycast(origin, direction, &hit, maxDistance, layerMask, hit_inside_start);
  }
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, bool hit_inside_start = false) {
    return world().Raycast(origin, direction, nullptr, maxDistance, layerMask, hit_inside_start);
  }
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, bool hit_inside_start = false) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, hit_inside_start);
  }
  static bool Raycast(const Ray& ray, float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                      bool hit_inside_start = false) {
    return Raycast(ray.origin, ray.direction, maxDistance, layerMask, hit_inside_start);
  }
  // Every hit along the ray, nearest first (equal distances in registration order).
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                                            bool hit_inside_start = false) {
    return world().RaycastAll(origin, direction, maxDistance, layerMask, hit_inside_start);
  }
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Infinity,
                                            int layerMask = DefaultRaycastLayers) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask);
  }
  // A ray from start towards end, as long as the segment; false for a zero-length segment.
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       int layerMask = DefaultRaycastLayers, bool hit_inside_start = false);
  static bool Linecast(const Vector3& start, const Vector3& end, int layerMask = DefaultRaycastLayers,
                       bool hit_inside_start = false);
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                         bool hit_inside_start = false) {
    return world().SphereCast(origin, radius, direction, &hit, maxDistance, layerMask, hit_inside_start);
  }
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance = Infinity,
                         int layerMask = DefaultRaycastLayers, bool hit_inside_start = false) {
    return world().SphereCast(origin, radius, direction, nullptr, maxDistance, layerMask, hit_inside_start);
  }
  static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Infinity,
                         int layerMask = DefaultRaycastLayers, bool hit_inside_start = false) {
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, hit_inside_start);
  }
  static bool SphereCast(const Ray& ray, float radius, float maxDistance = Infinity,
                         int layerMask = DefaultRaycastLayers, bool hit_inside_start = false) {
    return world().SphereCast(ray.origin, radius, ray.direction, nullptr, maxDistance, layerMask, hit_inside_start);
  }
  // Colliders touching the sphere, in registration order.
  static std::vector<Ref<Collider>> OverlapSphere(const Vector3& center, float radius,
                                                  int layerMask = AllLayers) {
    return world().OverlapSphere(center, radius, layerMask);
  }
  static bool CheckSphere(const Vector3& center, float radius, int layerMask = DefaultRaycastLayers) {
    return world().CheckSphere(center, radius, layerMask);
  }
};

}  // namespace engine
