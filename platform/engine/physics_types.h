#pragma once
// Value types of the collision layer: rays, axis-aligned boxes and planes (cameras use them too).
#include "engine/math.h"

namespace engine {

struct Ray {
  Vector3 origin{0.f};
  Vector3 direction{0.f, 0.f, 1.f};  // unit length (zero when built from a zero vector)

  Ray() = default;
  Ray(const Vector3& o, const Vector3& d) : origin(o), direction(Normalized(d)) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box by centre and half size.
struct Bounds {
  Vector3 center{0.f};
  Vector3 extents{0.f};

  Bounds() = default;
  Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
  static Bounds FromMinMax(const Vector3& mn, const Vector3& mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }

  Vector3 size() const { return extents * 2.f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(const Vector3& mn, const Vector3& mx) { *this = FromMinMax(mn, mx); }
  void Expand(float amount) { extents += Vector3(amount * 0.5f); }
  void Encapsulate(const Vector3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) { SetMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
  // Closed tests: points on the faces count as inside, boxes that only touch intersect.
  bool Contains(const Vector3& p) const {
    const Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  bool Intersects(const Bounds& b) const {
    const Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
    return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
  }
  Vector3 ClosestPoint(const Vector3& p) const { return glm::clamp(p, min(), max()); }
  float SqrDistance(const Vector3& p) const { return SqrMagnitude(ClosestPoint(p) - p); }
  // Distance along the ray to where it enters the box (0 when it starts inside).
  bool IntersectRay(const Ray& ray, float& distance) const {
    float t0 = 0.f, t1 = Mathf::Infinity;
    const Vector3 lo = min(), hi = max();
    for (int i = 0; i < 3; ++i) {
      const float o = ray.origin[i], d = ray.direction[i];
      if (d == 0.f) {
        if (o < lo[i] || o > hi[i]) return false;
        continue;
      }
      float a = (lo[i] - o) / d, b = (hi[i] - o) / d;
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1) return false;
    }
    distance = t0;
    return true;
  }
  bool IntersectRay(const Ray& ray) const {
    float d;
    return IntersectRay(ray, d);
  }
  bool operator==(const Bounds&) const = default;
};

// Plane through the points p with Dot(normal, p) + distance == 0.
struct Plane {
  Vector3 normal{0.f, 1.f, 0.f};
  float distance = 0.f;

  Plane() = default;
  Plane(const Vector3& n, float d) : normal(Normalized(n)), distance(d) {}
  Plane(const Vector3& n, const Vector3& point) : normal(Normalized(n)), distance(-Dot(normal, point)) {}

  float GetDistanceToPoint(const Vector3& p) const { return Dot(normal, p) + distance; }
  bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.f; }
  Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }
  // Distance along the ray to the plane. False when parallel (enter = 0) or when the plane lies
  // behind the origin (enter is then the negative distance).
  bool Raycast(const Ray& ray, float& enter) const {
    const float vdot = Dot(ray.direction, normal);
    const float ndot = -Dot(ray.origin, normal) - distance;
    if (vdot == 0.f) {
      enter = 0.f;
      return false;
    }
    enter = ndot / vdot;
    return enter > 0.f;
  }
};

}  // namespace engine
