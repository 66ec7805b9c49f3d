/*
 * Implements the settings of colliders and rigid bodies, the caching of collider shapes, and the
 * world's ray, sphere and overlap queries. Setters check their input, keep the old value when it
 * is refused, and raise a version when the shape depends on it. A query takes the registered
 * colliders for its layer mask, asks each eligible one for its world shape, which is rebuilt only
 * when stale, and runs cheap box tests before exact geometry. Colliders find their body by walking
 * up the parents and keep the answer until a global counter moves. Registration follows enabling
 * and disabling, so a component must be enabled before queries on the world can meet it.
 */
#include "engine/physics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

namespace {

bool FiniteVec(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Who(const Component& c) {
  return "'" + c.gameObject().name() + "'";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Collider

bool Collider::CheckSize(float value, const char* what, const Component& c) {
  // Zero passes, while NaN and infinity fail at isfinite. Setters call this before they store
  // anything, so a refusal leaves both the value and the shape version as they were.
  if (std::isfinite(value) && value >= 0.f) return true;
  Log::Error("physics", std::string(what) + " of the collider on " + Who(c) + " must be a finite value of 0 or more; got " +
                            std::to_string(value) + ", kept the old one");
  return false;
}

void Collider::OnEnable() { Engine::Current().Extension<PhysicsWorld>().Register(*this); }

void Collider::OnDisable() {
  // Looks the world up without insisting on one, because it may already be gone. The id is cleared
  // either way, so registered() turns false.
  if (auto* w = Engine::Current().FindExtension<PhysicsWorld>()) w->Unregister(*this);
  id_ = 0;
}

// Called when ShapeIsCurrent() fails. It records the pose stamps from this object up to its root
// before comparing matrices, so that even when the old shape is kept, the next check passes
// without composing the matrix again.
const geom::Shape& Collider::RebuildShape() const {
  const Transform* const self = &transform();
  cached_self_ = self;
  cached_stamps_.clear();
  for (const Transform* t = self; t; t = t->parent()) cached_stamps_.push_back(t->poseStamp());
  // A pose set again to what it was (a body put back, a turn by nothing) leaves the matrix and so
  // the shape as they were.
  const Matrix4x4 m = self->localToWorldMatrix();
  // Both the settings version and the matrix must match. The comparison is bytewise, so 0 and -0
  // differ, which costs a needless rebuild but never keeps a stale shape.
  if (cached_version_ == version_ && std::memcmp(&m, &cached_matrix_, sizeof m) == 0) return cached_;
  BuildShape(m, cached_);
  // A new serial is drawn only when the shape is really rebuilt, so results stored under the old
  // serial stay usable after the early return above. Relaxed order is enough because only
  // uniqueness matters.
  shape_serial_ = next_shape_serial_.fetch_add(1, std::memory_order_relaxed);
  cached_matrix_ = m;
  cached_version_ = version_;
  return cached_;
}

Bounds Collider::bounds() const {
  const geom::Shape& s = WorldShape();
  // An invalid shape has no usable box, so the bounds shrink to the object's position.
  return s.valid ? s.bounds : Bounds(transform().position(), vec3::zero);
}

Ref<Rigidbody> Collider::attachedRigidbody() const {
  // Every step asks this of every collider. The answer changes only when a body registers or
  // leaves (enabled, disabled, added, removed), a parent changes, or the body is being destroyed.
  const std::uint64_t registrations = Rigidbody::registrations_.load(std::memory_order_relaxed);
  // Both counters are read before the search. If one moves while FindBody runs, the older number
  // is stored and the next call searches again.
  const std::uint64_t parents = Transform::parentChanges();
  // The counters are compared before body_ is followed: a body's OnDisable raises registrations_,
  // so the pointer to a body that has left is not touched. A null body_ is a kept answer too,
  // which spares colliders without a body the walk up the parents.
  if (body_registrations_at_ == registrations && body_parents_at_ == parents &&
      (!body_ || (body_->registered() && !body_->destroying())))
    return Ref<Rigidbody>(body_);
  body_ = FindBody();
  body_registrations_at_ = registrations;
  body_parents_at_ = parents;
  return Ref<Rigidbody>(body_);
}

// Starts at the collider's own object and climbs to the root, so the nearest body wins. One that
// is disabled or being destroyed is passed over and the search goes on above it.
Rigidbody* Collider::FindBody() const {
  // Compare the registered type (Rigidbody is final) instead of a dynamic_cast per component.
  // Until the type is registered no object has a body.
  static std::atomic<const TypeInfo*> body_type{nullptr};
  // Acquire pairs with the release below, so a thread that sees the pointer also sees the type
  // behind it. Threads that race here look up the same type, and a failed lookup is not stored, so
  // it is tried again.
  const TypeInfo* type = body_type.load(std::memory_order_acquire);
  if (!type) {
    type = TypeRegistry::Find(typeid(Rigidbody));
    if (!type) return nullptr;
    body_type.store(type, std::memory_order_release);
  }
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const auto& c : t->gameObject().components())
      if (&c->type() == type) {
        // The cast needs no check because the registered types are equal and Rigidbody is final.
        auto* b = static_cast<Rigidbody*>(c.get());
        if (b->registered() && !b->destroying()) return b;
      }
  return nullptr;
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
  const geom::Shape& s = WorldShape();
  // Without a valid shape the query point itself is returned, the same answer as for a point
  // inside.
  if (!s.valid) return position;
  double d;
  return geom::ToF(geom::ClosestPoint(s, geom::ToD(position), d));
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  // Written as a negation so that a NaN distance is refused as well; infinity passes.
  if (!(maxDistance >= 0.f) || ray.direction == vec3::zero) return false;
  const geom::Shape& s = WorldShape();
  // The direction is normalised, so that h.t is a distance in world units whatever the length of
  // the ray's direction.
  const geom::D3 o = geom::ToD(ray.origin), d = glm::normalize(geom::ToD(ray.direction));
  if (!s.valid || geom::Contains(s, o)) return false;
  geom::Hit h;
  if (!geom::RayCast(s, o, d, maxDistance, h)) return false;
  hit.point = geom::ToF(h.point);
  hit.normal = geom::ToF(h.normal);
  hit.distance = float(h.t);
  hit.collider = Ref<Collider>(const_cast<Collider*>(this));
  return true;
}

void BoxCollider::size(const Vector3& s) {
  // All three axes are checked before the assignment, so one bad component refuses the whole size.
  // Changed() must follow the assignment, or WorldShape() would go on returning the old box.
  if (!CheckSize(s.x, "size.x", *this) || !CheckSize(s.y, "size.y", *this) || !CheckSize(s.z, "size.z", *this)) return;
  size_ = s;
  Changed();
}

void BoxCollider::BuildShape(const Matrix4x4& m, geom::Shape& out) const { geom::MakeBox(out, m, center_, size_); }

void MeshCollider::size(const Vector3& s) {
  if (!CheckSize(s.x, "size.x", *this) || !CheckSize(s.y, "size.y", *this) || !CheckSize(s.z, "size.z", *this)) return;
  size_ = s;
  Changed();
}

void MeshCollider::BuildShape(const Matrix4x4& m, geom::Shape& out) const { geom::MakeBox(out, m, center_, size_); }

void SphereCollider::radius(float r) {
  if (!CheckSize(r, "radius", *this)) return;
  radius_ = r;
  Changed();
}

void SphereCollider::BuildShape(const Matrix4x4& m, geom::Shape& out) const {
  geom::MakeSphere(out, m, center_, radius_);
}

void CapsuleCollider::radius(float r) {
  if (!CheckSize(r, "radius", *this)) return;
  radius_ = r;
  Changed();
}

void CapsuleCollider::height(float h) {
  if (!CheckSize(h, "height", *this)) return;
  height_ = h;
  Changed();
}

void CapsuleCollider::direction(int d) {
  if (d < 0 || d > 2) {
    Log::Error("physics", "direction of the capsule on " + Who(*this) + " must be 0 (x), 1 (y) or 2 (z); got " +
                              std::to_string(d) + ", kept " + std::to_string(direction_));
    return;
  }
  direction_ = d;
  Changed();
}

void CapsuleCollider::BuildShape(const Matrix4x4& m, geom::Shape& out) const {
  geom::MakeCapsule(out, m, center_, radius_, height_, direction_);
}

PrismCollider::PrismCollider() {
  std::string error;
  geom::MakeOutline({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, outline_, error);
}

bool PrismCollider::points(std::vector<Vector2> corners) {
  // The outline is built in a local, so a refused polygon leaves outline_ and the cached shape
  // alone.
  geom::Outline o;
  std::string error;
  if (!geom::MakeOutline(std::move(corners), o, error)) {
    Log::Error("physics", "outline of the prism on " + Who(*this) + " refused: " + error + "; kept the old one");
    return false;
  }
  outline_ = std::move(o);
  Changed();
  return true;
}

void PrismCollider::bottom(float b) {
  if (!std::isfinite(b)) {
    Log::Error("physics", "bottom of the prism on " + Who(*this) + " must be finite; kept the old one");
    return;
  }
  bottom_ = b;
  Changed();
}

void PrismCollider::height(float h) {
  if (!CheckSize(h, "height", *this)) return;
  height_ = h;
  Changed();
}

bool PrismCollider::MakeCylinder(float radius, float height_value, int segments) {
  // Everything that can be refused is tested before height_ is written, and points() stores the
  // outline only on success. A failure therefore leaves the old prism whole. bottom_ is kept, so
  // the cylinder stands where the prism stood.
  if (!CheckSize(radius, "radius", *this) || !CheckSize(height_value, "height", *this)) return false;
  if (segments < 3 || segments > 1024) {
    Log::Error("physics", "a cylinder on " + Who(*this) + " needs 3 to 1024 segments; got " + std::to_string(segments));
    return false;
  }
  if (!points(geom::CirclePoints(radius, segments))) return false;
  height_ = height_value;
  Changed();
  return true;
}

void PrismCollider::BuildShape(const Matrix4x4& m, geom::Shape& out) const {
  geom::MakePrism(out, m, outline_, bottom_, height_);
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::velocity(const Vector3& v) {
  // One non-finite component refuses the whole vector, as it would otherwise spread through later
  // sums with this velocity.
  if (!FiniteVec(v)) {
    Log::Error("physics", "velocity of the body on " + Who(*this) + " must be finite; kept the old one");
    return;
  }
  velocity_ = v;
}

void Rigidbody::angularVelocity(const Vector3& w) {
  if (!FiniteVec(w)) {
    Log::Error("physics", "angular velocity of the body on " + Who(*this) + " must be finite; kept the old one");
    return;
  }
  angular_velocity_ = w;
}

void Rigidbody::drag(float d) {
  if (std::isfinite(d) && d >= 0.f) {
    drag_ = d;
    return;
  }
  Log::Error("physics", "drag of the body on " + Who(*this) + " must be a finite value of 0 or more; kept the old one");
}

void Rigidbody::angularDrag(float d) {
  if (std::isfinite(d) && d >= 0.f) {
    angular_drag_ = d;
    return;
  }
  Log::Error("physics", "angular drag of the body on " + Who(*this) + " must be a finite value of 0 or more; kept the old one");
}

void Rigidbody::mass(float m) {
  // Zero is refused here, unlike for drag, because AddForce divides by the mass.
  if (std::isfinite(m) && m > 0.f) {
    mass_ = m;
    return;
  }
  Log::Error("physics", "mass of the body on " + Who(*this) + " must be finite and above 0; kept the old one");
}

Vector3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::position(const Vector3& p) {
  // Writes the transform at once, where MovePosition waits for the physics step. A non-finite
  // position is dropped without a log line.
  if (FiniteVec(p)) transform().position(p);
}
Quaternion Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::rotation(const Quaternion& q) { transform().rotation(q); }

void Rigidbody::MovePosition(const Vector3& p) {
  if (!FiniteVec(p)) {
    Log::Error("physics", "MovePosition of the body on " + Who(*this) + " needs a finite position; ignored");
    return;
  }
  // Only the target is stored. A second call before the step replaces the first, so the last
  // target counts.
  has_move_ = true;
  move_to_ = p;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
  has_turn_ = true;
  // Normalised on entry, so the step finds a unit rotation even if the caller's quaternion has
  // drifted.
  turn_to_ = Normalized(q);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (!FiniteVec(force)) {
    Log::Error("physics", "AddForce on the body on " + Who(*this) + " needs a finite force; ignored");
    return;
  }
  // Calls add up. With a mass of 2, a force of 10 adds 5 to accel_ as Force and 5 to velocity_ as
  // Impulse, while Acceleration and VelocityChange add the full 10. The mass is read at the call,
  // so changing it later does not rescale what was added.
  switch (mode) {
    case ForceMode::Force:
      accel_ += force / mass_;
      break;
    case ForceMode::Acceleration:
      accel_ += force;
      break;
    case ForceMode::Impulse:
      velocity_ += force / mass_;
      break;
    case ForceMode::VelocityChange:
      velocity_ += force;
      break;
  }
}

void Rigidbody::OnEnable() { Engine::Current().Extension<PhysicsWorld>().Register(*this); }

void Rigidbody::OnDisable() {
  if (auto* w = Engine::Current().FindExtension<PhysicsWorld>()) w->Unregister(*this);
  // Cleared before the counter rises, so a search set off by the new count already passes this
  // body over.
  registered_ = false;
  // Also without a world (the engine closing): colliders must not keep this body.
  registrations_.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Results

Ref<Rigidbody> RaycastHit::rigidbody() const {
  Collider* c = collider.get();
  return c ? c->attachedRigidbody() : Ref<Rigidbody>{};
}

Ref<Transform> RaycastHit::transform() const {
  Collider* c = collider.get();
  if (!c) return {};
  // The body may sit on a parent, so this can be a different object from the one that holds the
  // collider.
  if (auto b = c->attachedRigidbody()) return Ref<Transform>(&b->transform());
  return Ref<Transform>(&c->transform());
}

// ---------------------------------------------------------------------------------------------
// Queries

// Calls on_hit(collider, hit) for every eligible collider met by the sweep of a sphere of
// `radius` (0: a ray), in registration order.
template <class Fn>
void PhysicsWorld::Cast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                        int layerMask, bool hit_inside_start, Fn&& on_hit) const {
  // The negated comparisons also turn away NaN. A maxDistance of infinity is allowed, but the
  // origin and direction must be finite.
  if (!(maxDistance >= 0.f) || !(radius >= 0.f) || !FiniteVec(origin) || !FiniteVec(direction)) return;
  const geom::D3 dir = geom::ToD(direction);
  const double len = glm::length(dir);
  if (!(len > 0)) return;
  // Dividing by the length makes d a unit vector, so the distances below are in world units and
  // callers may pass any non-zero direction.
  const geom::D3 o = geom::ToD(origin), d = dir / len;
  const double r = radius, max_t = maxDistance;
  // Bounds are single precision: grow them by a hair so that grazing contacts are not lost.
  const geom::RayProbe probe(o, d, max_t, r + 1e-4 * (1 + r));
  for (const Registered& entry : CollidersIn(layerMask)) {
    // The list is chosen by layer alone, so triggers and objects being destroyed still have to be
    // sorted out here.
    if (!Eligible(entry, layerMask)) continue;
    Collider* c = entry.collider;
    const geom::Shape& s = c->WorldShape();
    // The probe rejects colliders by their boxes before the exact and dearer geometry runs.
    if (!s.valid || !probe.MayMeet(s.lo, s.hi) || !probe.Meets(s.bounds)) continue;
    geom::Hit h;
    // Touching at the start: for a ray, containing the origin.
    bool at_start = false;
    geom::D3 near = o;
    if (r == 0) {
      // With radius 0 there is no distance to compare, so the start test is containment, and near
      // stays at the origin.
      at_start = geom::Contains(s, o);
    } else if (const float reach = radius * 1.0001f + 1e-4f; s.bounds.SqrDistance(origin) <= reach * reach) {
      // The box test lets in slightly more than the radius, 1.0002 for a radius of 1, so that
      // rounding in the single-precision bounds does not drop a touching collider. The exact
      // distance then decides.
      double dist = 0;
      near = geom::ClosestPoint(s, o, dist);
      at_start = dist <= r;
    }
    if (at_start) {
      // A collider touched at the start is skipped altogether, even if the sweep would meet its
      // surface further on.
      if (!hit_inside_start) continue;
      h.t = 0;
      h.point = near;
      h.normal = -d;
    } else if (!geom::SphereCast(s, o, r, d, max_t, h)) {
      continue;
    }
    RaycastHit hit;
    hit.point = geom::ToF(h.point);
    hit.normal = geom::ToF(h.normal);
    hit.distance = float(h.t);
    hit.collider = Ref<Collider>(c);
    on_hit(hit);
  }
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                           int layerMask, bool hit_inside_start) const {
  // A ray is a sphere cast of radius 0, so both share the choice of the nearest hit, and Cast
  // switches to its ray handling when the radius is 0.
  return SphereCast(origin, 0.f, direction, hit, maxDistance, layerMask, hit_inside_start);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask, bool hit_inside_start) const {
  std::vector<RaycastHit> out;
  Cast(origin, 0.f, direction, maxDistance, layerMask, hit_inside_start, [&](const RaycastHit& h) { out.push_back(h); });
  // Cast reports in registration order. The sort must be stable to keep that order among equal
  // distances.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return out;
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit,
                              float maxDistance, int layerMask, bool hit_inside_start) const {
  if (!(radius >= 0.f)) {
    Log::Error("physics", "SphereCast needs a radius of 0 or more; got " + std::to_string(radius));
    return false;
  }
  bool found = false;
  RaycastHit best;
  Cast(origin, radius, direction, maxDistance, layerMask, hit_inside_start, [&](const RaycastHit& h) {
    // The strict comparison keeps the collider registered first when distances tie. The found flag
    // is needed because best starts with a distance of 0, which no hit could beat.
    if (!found || h.distance < best.distance) {
      best = h;
      found = true;
    }
  });
  // A null hit asks only whether something was met. On a miss the caller's hit is left as it was.
  if (found && hit) *hit = best;
  return found;
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, int layerMask) const {
  std::vector<Ref<Collider>> out;
  if (!(radius >= 0.f) || !FiniteVec(center)) return out;
  const geom::D3 p = geom::ToD(center);
  for (const Registered& r : CollidersIn(layerMask)) {
    if (!Eligible(r, layerMask)) continue;
    Collider* c = r.collider;
    const geom::Shape& s = c->WorldShape();
    // Compares squared distances to the box to avoid a root. This only narrows the field, since a
    // sphere can reach a box corner without reaching the shape inside.
    if (!s.valid || s.bounds.SqrDistance(center) > radius * radius) continue;
    double dist;
    geom::ClosestPoint(s, p, dist);
    // Exact touching counts as overlap.
    if (dist <= radius) out.emplace_back(c);
  }
  return out;
}

bool PhysicsWorld::CheckSphere(const Vector3& center, float radius, int layerMask) const {
  return !OverlapSphere(center, radius, layerMask).empty();
}

// ---------------------------------------------------------------------------------------------
// Facade

PhysicsWorld& Physics::world() { return Engine::Current().Extension<PhysicsWorld>(); }

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
                       bool hit_inside_start) {
  const Vector3 d = end - start;
  const float len = Magnitude(d);
  // Equal ends give no direction to cast along, and the negated test also stops a NaN length.
  if (!(len > 0.f)) return false;
  // d goes in at full length, because Cast normalises it, and len sets the reach. From (0, 0, 0)
  // to (3, 0, 4) the ray runs 5 units and ends at the second point.
  return world().Raycast(start, d, &hit, len, layerMask, hit_inside_start);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, int layerMask, bool hit_inside_start) {
  const Vector3 d = end - start;
  const float len = Magnitude(d);
  if (!(len > 0.f)) return false;
  // Passing nullptr drops the hit details; the nearest hit is still searched for in the same way.
  return world().Raycast(start, d, nullptr, len, layerMask, hit_inside_start);
}

}  // namespace engine
