#pragma once
// Exact shape tests of the collision layer. Shapes are built in world space from a collider's
// parameters and its object's matrix; the tests run in double precision.
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/physics_types.h"

namespace engine::geom {

using D3 = glm::dvec3;
using D2 = glm::dvec2;

enum class ShapeKind { Sphere, Capsule, Box, Prism };

// Outline of a vertical prism: a simple polygon in local (x, z), counter-clockwise (positive area
// with x as first and z as second axis), split into convex pieces (index lists) for overlap tests.
struct Outline {
  std::vector<Vector2> points;
  std::vector<std::vector<int>> pieces;
};
// Checks and normalises a polygon; false with a reason when it is not simple or has no area.
bool MakeOutline(std::vector<Vector2> points, Outline& out, std::string& error);
// A regular polygon with its corners on the circle of that radius, the first on +x.
std::vector<Vector2> CirclePoints(float radius, int segments);

// A face of a box or prism: its world plane and which local face it is.
struct Face {
  D3 normal{0};  // world, unit, outward
  D3 point{0};   // a world point of the plane
  int axis = 0;  // box: 0..2; prism: -1 bottom, -2 top, i >= 0 the side from corner i
};

struct Shape {
  ShapeKind kind = ShapeKind::Sphere;
  bool valid = false;  // false for a degenerate matrix (zero scale) or non-finite input
  D3 seg[2]{};         // sphere: centre in seg[0]; capsule: the core segment
  double radius = 0;   // sphere, capsule
  // Box: the unit cube [-1, 1]^3 mapped to world; prism: the object's local space.
  glm::dmat4 to_world{1.0};
  const Outline* outline = nullptr;  // prism
  double y0 = 0, y1 = 0;             // prism: local bottom and top
  std::vector<D3> verts;             // box: 8 corners; prism: bottom ring, then top ring
  Bounds bounds;
  Vector3 lo{0.f}, hi{0.f};  // bounds.min() and bounds.max(), for the tests that turn shapes down
  // Box, prism: the inverse matrix and the faces. A moving body's shape is rebuilt every frame
  // while few of them get an exact test, so these are made by the first test that needs them
  // (Detail), from the same inputs and so to the same values.
  mutable glm::dmat4 to_local{1.0};
  mutable std::vector<Face> faces;
  mutable bool detailed = false;
};
// Makes to_local and faces of a valid box or prism; they stay until the shape is built again.
void Detail(const Shape& s);

void MakeSphere(Shape& s, const Matrix4x4& m, const Vector3& center, float radius);
void MakeCapsule(Shape& s, const Matrix4x4& m, const Vector3& center, float radius, float height, int direction);
void MakeBox(Shape& s, const Matrix4x4& m, const Vector3& center, const Vector3& size);
void MakePrism(Shape& s, const Matrix4x4& m, const Outline& outline, float bottom, float height);

struct Hit {
  double t = 0;
  D3 point{0}, normal{0};
};

// Closed tests: the surface belongs to the shape.
bool Contains(const Shape& s, const D3& p);
// Nearest point of the shape (p itself when inside) and its distance (0 inside).
D3 ClosestPoint(const Shape& s, const D3& p, double& distance);
// First entry of the ray o + t d (d unit) with 0 <= t <= max_t, for an origin outside the shape.
bool RayCast(const Shape& s, const D3& o, const D3& d, double max_t, Hit& hit);
// First contact of a sphere of radius r swept along o + t d, for a start that does not touch the
// shape; hit.point lies on the shape, hit.normal points from it to the sphere's centre.
bool SphereCast(const Shape& s, const D3& o, double r, const D3& d, double max_t, Hit& hit);
// False when the sweep of a sphere of radius r along o + t d (0 <= t <= max_t) surely stays clear
// of a box: it misses the box's faces pushed out by r. SphereCast asks this first.
bool SweepMayMeetBox(const Shape& box, const D3& o, double r, const D3& d, double max_t);
// A ray (or a sphere's sweep) set up once for many box tests.
struct RayProbe {
  RayProbe(const D3& origin, const D3& dir, double max_t, double grow);
  // Whether the ray meets the box grown by `grow` for some 0 <= t <= max_t.
  bool Meets(const Bounds& b) const;
  // False when a box from lo to hi surely lies apart from the sweep's box; a quick test in single
  // precision before Meets (which turns down all that this does).
  bool MayMeet(const Vector3& lo, const Vector3& hi) const {
    return !(lo.x > sweep_hi_f.x || lo.y > sweep_hi_f.y || lo.z > sweep_hi_f.z || hi.x < sweep_lo_f.x ||
             hi.y < sweep_lo_f.y || hi.z < sweep_lo_f.z);
  }
  D3 o, d, inv;
  double max_t, grow;
  // The box around the whole sweep (grown, with room for rounding): boxes apart from it are
  // turned down before the slab test.
  D3 sweep_lo, sweep_hi;
  Vector3 sweep_lo_f, sweep_hi_f;  // the same in single precision
};

// ---------------------------------------------------------------------------------------------
// Convex pieces for overlap, contacts and push-out: a core (point, segment or point set) plus a
// radius. A box is one piece, a prism one per convex part of its outline.

struct Convex {
  const D3* pts = nullptr;
  int count = 0;
  double radius = 0;
  D3 offset{0};
  D3 Support(const D3& d) const;      // of the core
  D3 SupportFull(const D3& d) const;  // with the radius
};

// Cores of a shape's pieces; `storage` keeps the points the pieces refer to.
void Pieces(const Shape& s, std::vector<D3>& storage, std::vector<Convex>& out);

struct Closest {
  double distance = 0;  // between the cores; 0 when they overlap
  D3 pa{0}, pb{0};      // nearest core points
  bool overlap = false;
};
Closest Gjk(const Convex& a, const Convex& b);
// True when the cores of a and b are farther apart than `gap` along some axis between them or of
// theirs (false says nothing). Such cores are farther apart than `gap` by Gjk too, so callers
// that only look for pairs within a distance skip the exact test.
bool ApartBeyond(const Convex& a, const Convex& b, double gap);
// How far ApartBeyond got for one pair of cores: its axes are tried in turn and the widest gap
// between the projections is kept, so that asking again (with any gap) about the same cores goes
// on where the last ask stopped and answers as a fresh one would.
struct ApartProgress {
  int tried = -1;  // axes tried; -1 until the centres are known
  D3 ca{0}, cb{0};
  double slack = 0;
  double widest = -std::numeric_limits<double>::infinity();
};
bool ApartBeyond(const Convex& a, const Convex& b, double gap, ApartProgress& progress);

// Keeps the answers of ApartBeyond and Gjk for the last few pairs of cores, by their values: a
// step asks about the same cores more than once (the push-out and then the contacts, a hull and
// its trigger copy of the same box, bodies at rest from step to step). Both are pure functions of
// the cores' points and offsets, so the answers are those of the free functions, bit for bit.
class PieceMemo {
 public:
  bool ApartBeyond(const Convex& a, const Convex& b, double gap);
  Closest Gjk(const Convex& a, const Convex& b);

 private:
  struct Slot {
    std::vector<D3> a, b;  // each core's points, then its offset
    ApartProgress apart;
    bool has_closest = false;
    Closest closest;
  };
  // The slot for the pair in either order (swapped: kept as b, a); a new one when none is.
  Slot* Find(const Convex& a, const Convex& b, bool& swapped);
  std::array<Slot, 8> slots_;
  std::size_t last_ = 0, next_ = 0;
};

// Shortest horizontal (x/z) move of a that separates the footprints of a and b, each grown by
// `inflate`. False when the footprints do not overlap.
bool Penetration2D(const Convex& a, const Convex& b, double inflate, D2& move_dir, double& depth);

inline D3 ToD(const Vector3& v) { return D3(v.x, v.y, v.z); }
inline Vector3 ToF(const D3& v) { return Vector3(float(v.x), float(v.y), float(v.z)); }

}  // namespace engine::geom
