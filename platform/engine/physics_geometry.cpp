/*
 * Turns a pose matrix and local dimensions into world-space collision shapes in double precision,
 * and answers point, ray, swept-sphere, distance and push-out queries on them. Spheres and
 * capsules are kept as a segment with a radius; boxes are the cube from -1 to 1 under a matrix,
 * and prisms an outline extruded along local y. The Make functions fill in corners and bounds,
 * while the inverse matrix and faces of boxes and prisms wait until Detail is called, so a query
 * must run it before reading them. For shape against shape, Pieces cuts a shape into convex point
 * sets, which go to the cheap ApartBeyond, the exact Gjk or the planar Penetration2D. PieceMemo
 * keeps the answers of the first two for pairs whose points have not changed.
 */
#include "engine/physics_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::geom {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEdgeTol = 1e-9;  // relative slack of the closed containment tests

// Positive when b turns counter-clockwise from a, zero when they are parallel: (1,0) with (0,1)
// gives 1. The winding, convexity and side tests below rest on this sign.
double Cross2(const D2& a, const D2& b) { return a.x * b.y - a.y * b.x; }
// The second component of the result is z, which matches outlines: an outline point (x, y) stands
// for local (x, z).
D2 XZ(const D3& v) { return D2(v.x, v.z); }
D2 PointD(const Vector2& p) { return D2(p.x, p.y); }

D3 Apply(const glm::dmat4& m, const D3& p) { return D3(m * glm::dvec4(p, 1.0)); }
// With w = 0 the translation drops out, as a direction needs. The length is not restored, so a
// scaled matrix gives a longer or shorter vector.
D3 ApplyVec(const glm::dmat4& m, const D3& v) { return D3(m * glm::dvec4(v, 0.0)); }
// Maps a local normal to world: the inverse transpose of the linear part.
D3 NormalToWorld(const Shape& s, const D3& n_local) {
  // to_local already is the inverse, so its transpose is all that is needed, but it must have been
  // set by Detail first. Under a scale of 2 along x, the normal (1,1,0) becomes the direction
  // (0.5,1,0), still perpendicular to the stretched surface.
  const glm::dmat3 inv(s.to_local);
  return glm::normalize(glm::transpose(inv) * n_local);
}

bool Finite(const D3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Callers set valid beforehand, because this can clear it but not set it. Without points lo stays
// at +infinity, so an empty or overflowing shape comes out invalid, and then the old bounds, lo
// and hi are left as they were.
void BoundsOf(Shape& s) {
  D3 lo(kInf), hi(-kInf);
  if (s.kind == ShapeKind::Sphere || s.kind == ShapeKind::Capsule) {
    const int n = s.kind == ShapeKind::Sphere ? 1 : 2;
    for (int i = 0; i < n; ++i) {
      lo = glm::min(lo, s.seg[i] - D3(s.radius));
      hi = glm::max(hi, s.seg[i] + D3(s.radius));
    }
  } else {
    for (const D3& v : s.verts) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
  }
  s.valid = s.valid && Finite(lo) && Finite(hi);
  if (s.valid) {
    s.bounds = Bounds::FromMinMax(ToF(lo), ToF(hi));
    // Read back from the float bounds rather than taken from the local lo and hi, so that both
    // forms of the box agree exactly.
    s.lo = s.bounds.min();
    s.hi = s.bounds.max();
  }
}

// Without this test the inverse in Detail could be infinite or meaningless. A box with two flat
// sides still passes at unit scale: half sizes 1, 1e-6 and 1e-6 give a determinant of 1e-12.
bool Invertible(const Shape& s) {
  const double det = glm::determinant(glm::dmat3(s.to_world));
  return std::isfinite(det) && std::fabs(det) >= 1e-18;
}

double ColumnLength(const Matrix4x4& m, int i) { return glm::length(glm::dvec3(m[i])); }

// Closed point-in-polygon test (points on an edge are inside).
bool InPolygon(const std::vector<Vector2>& poly, const D2& p) {
  bool inside = false;
  const std::size_t n = poly.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const D2 a = PointD(poly[j]), b = PointD(poly[i]);
    const D2 ab = b - a, ap = p - a;
    const double len2 = glm::dot(ab, ab);
    const double cr = Cross2(ab, ap);
    // cr squared is len2 times the squared distance from the edge's line, so this allows a
    // distance of 1e-9 for edges up to length 1, and 1e-9 times the length for longer ones.
    if (cr * cr <= kEdgeTol * kEdgeTol * len2 * std::max(1.0, len2)) {
      const double t = glm::dot(ap, ab);
      if (t >= -kEdgeTol * len2 && t <= len2 * (1 + kEdgeTol)) return true;
    }
    // Counting a corner at exactly p.y as not above makes two edges meeting there count once when
    // they pass through the line and not at all or twice when they turn back. It also keeps ab.y
    // from being zero in the division. Flipping on each crossing works for concave outlines too.
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * ab.x / ab.y;
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// A segment of zero length yields a, which lets a sphere with both ends equal share this path with
// capsules. The parameter runs from 0 at a to 1 at b.
D3 ClosestOnSegment(const D3& a, const D3& b, const D3& p, double* param = nullptr) {
  const D3 ab = b - a;
  const double len2 = glm::dot(ab, ab);
  double t = len2 > 0 ? glm::dot(p - a, ab) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  if (param) *param = t;
  return a + ab * t;
}

// Entry of the ray into a sphere; false when it misses or starts inside.
bool RaySphere(const D3& o, const D3& d, const D3& c, double r, double& t) {
  const D3 m = o - c;
  const double b = glm::dot(m, d);
  // d must have unit length. Taking the part of m across the ray first keeps precision for a
  // distant origin, where subtracting two large squares would lose the small radius.
  const D3 perp = m - d * b;
  const double disc = r * r - glm::dot(perp, perp);
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  return t >= 0;
}

// Entry of the ray into the side of the cylinder of radius r around segment a-b, within the segment.
bool RayCylinder(const D3& o, const D3& d, const D3& a, const D3& b, double r, double& t, D3& axis_point) {
  const D3 u = b - a;
  const double len2 = glm::dot(u, u);
  if (len2 <= 0) return false;
  const D3 m = o - a;
  // Removing the part along the axis from both the direction and the offset turns the problem into
  // a ray against a circle, solved as A t^2 + 2 B t + C = 0. The smaller root is the entry.
  const D3 dp = d - u * (glm::dot(d, u) / len2);
  const D3 mp = m - u * (glm::dot(m, u) / len2);
  const double A = glm::dot(dp, dp);
  if (A < 1e-24) return false;  // parallel to the axis: only the end caps can be met
  const double B = glm::dot(mp, dp);
  const double C = glm::dot(mp, mp) - r * r;
  if (C <= 0) return false;  // inside the infinite cylinder: the side is not entered
  const double disc = B * B - A * C;
  if (disc < 0) return false;
  t = (-B - std::sqrt(disc)) / A;
  if (t < 0) return false;
  // s is the place along the axis, 0 at a and 1 at b. Hits beyond the ends are dropped here and
  // left to the end spheres that the callers test as well.
  const double s = glm::dot(m + d * t, u) / len2;
  if (s < 0 || s > 1) return false;
  axis_point = a + u * s;
  return true;
}

// Takes the earliest entry among the side and the two end spheres, and remembers the axis point it
// belongs to, from which the normal is drawn. Expects a unit d. Equal ends, as for a sphere, make
// the side test fail and skip the second end.
bool RayCapsule(const D3& o, const D3& d, const D3& a, const D3& b, double r, double max_t, Hit& hit) {
  double best = kInf;
  D3 axis{0};
  double t;
  D3 ap;
  if (RayCylinder(o, d, a, b, r, t, ap) && t < best) {
    best = t;
    axis = ap;
  }
  if (RaySphere(o, d, a, r, t) && t < best) {
    best = t;
    axis = a;
  }
  if (glm::dot(b - a, b - a) > 0 && RaySphere(o, d, b, r, t) && t < best) {
    best = t;
    axis = b;
  }
  if (!(best <= max_t)) return false;
  hit.t = best;
  const D3 c = o + d * best;
  const D3 n = c - axis;
  const double len = glm::length(n);
  hit.normal = len > 0 ? n / len : -d;
  hit.point = axis + hit.normal * r;  // caller moves it to the shape's own radius
  return true;
}

// Writes into the const shape's face list and needs to_local, so Detail sets that first. The axis
// field tells InFace which test to use: 0 to 2 for a box axis, -1 and -2 for a prism's bottom and
// top, and k for the side starting at outline corner k.
void BuildFaces(const Shape& s) {
  s.faces.clear();
  if (s.kind == ShapeKind::Box) {
    for (int i = 0; i < 6; ++i) {
      Face f;
      f.axis = i / 2;
      D3 n(0);
      n[f.axis] = (i % 2) ? -1.0 : 1.0;
      f.normal = NormalToWorld(s, n);
      // In the unit cube a face's normal is also its centre, so the same vector, mapped as a
      // point, gives a point on the plane.
      f.point = Apply(s.to_world, n);
      s.faces.push_back(f);
    }
    return;
  }
  const auto& pts = s.outline->points;
  const int n = int(pts.size());
  s.faces.push_back({NormalToWorld(s, D3(0, -1, 0)), s.verts[0], -1});
  s.faces.push_back({NormalToWorld(s, D3(0, 1, 0)), s.verts[n], -2});
  for (int k = 0; k < n; ++k) {
    const Vector2 a = pts[k], b = pts[(k + 1) % n];
    // The outline is counter-clockwise, so this points outwards: the edge from (0,0) to (1,0)
    // gives (0,0,-1), away from the interior at larger z.
    s.faces.push_back({NormalToWorld(s, D3(double(b.y) - a.y, 0, double(a.x) - b.x)), s.verts[k], k});
  }
}

// Whether a world point of the face's plane lies within the face.
bool InFace(const Shape& s, const Face& f, const D3& q) {
  const D3 u = Apply(s.to_local, q);
  if (s.kind == ShapeKind::Box) {
    const double lim = 1 + kEdgeTol;
    // The face's own axis is skipped because the point is known to be on that plane, and rounding
    // there must not reject it.
    for (int k = 0; k < 3; ++k)
      if (k != f.axis && std::fabs(u[k]) > lim) return false;
    return true;
  }
  const double h = s.y1 - s.y0;
  if (f.axis < 0) return InPolygon(s.outline->points, XZ(u));
  if (u.y < s.y0 - kEdgeTol * h || u.y > s.y1 + kEdgeTol * h) return false;
  const auto& pts = s.outline->points;
  const D2 a = PointD(pts[f.axis]), b = PointD(pts[(f.axis + 1) % pts.size()]);
  const D2 ab = b - a;
  const double t = glm::dot(XZ(u) - a, ab) / glm::dot(ab, ab);
  return t >= -kEdgeTol && t <= 1 + kEdgeTol;
}

// Calls fn once per edge with its two world corners. For a box, starting just from corners whose
// bit is clear avoids visiting an edge from both ends: corner 0 gives 0-1, 0-2 and 0-4, and corner
// 7 gives none. A prism has its bottom ring, top ring and uprights, three per outline corner.
template <class Fn>
void ForEachEdge(const Shape& s, Fn&& fn) {
  if (s.kind == ShapeKind::Box) {
    // Corner i has bit 0 -> x, bit 1 -> y, bit 2 -> z set to +1.
    for (int i = 0; i < 8; ++i)
      for (int bit = 1; bit < 8; bit <<= 1)
        if (!(i & bit)) fn(s.verts[i], s.verts[i | bit]);
    return;
  }
  const int n = int(s.outline->points.size());
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    fn(s.verts[i], s.verts[j]);
    fn(s.verts[n + i], s.verts[n + j]);
    fn(s.verts[i], s.verts[n + i]);
  }
}

bool RayBoxLocal(const Shape& s, const D3& o, const D3& d, double max_t, Hit& hit) {
  // The local direction is deliberately not normalized: a t found in local space is then the same
  // t along the world ray, so it compares directly with max_t and goes into o + d * t.
  const D3 ol = Apply(s.to_local, o), dl = ApplyVec(s.to_local, d);
  double t0 = 0, t1 = max_t;
  int axis = -1;
  for (int k = 0; k < 3; ++k) {
    if (dl[k] == 0) {
      if (ol[k] < -1 || ol[k] > 1) return false;
      continue;
    }
    double a = (-1 - ol[k]) / dl[k], b = (1 - ol[k]) / dl[k];
    if (a > b) std::swap(a, b);
    // Cuts the ray by one pair of planes after another, keeping the latest entry and the earliest
    // exit. From local x = -5 with direction (1,0,0), a is 4 and b is 6, so t0 becomes 4 on axis 0
    // and the normal is -x.
    if (a > t0) {
      t0 = a;
      axis = k;
    }
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  if (axis < 0) return false;  // started inside
  D3 n(0);
  n[axis] = dl[axis] > 0 ? -1.0 : 1.0;
  hit.t = t0;
  hit.point = o + d * t0;
  hit.normal = NormalToWorld(s, n);
  return true;
}

bool RayPrismLocal(const Shape& s, const D3& o, const D3& d, double max_t, Hit& hit) {
  const D3 ol = Apply(s.to_local, o), dl = ApplyVec(s.to_local, d);
  const auto& pts = s.outline->points;
  const int n = int(pts.size());
  double best = kInf;
  D3 best_n(0);
  if (dl.y != 0) {
    for (int cap = 0; cap < 2; ++cap) {
      const double y = cap ? s.y1 : s.y0;
      const double t = (y - ol.y) / dl.y;
      if (t < 0 || t >= best) continue;
      if (InPolygon(pts, XZ(ol + dl * t))) {
        best = t;
        best_n = D3(0, cap ? 1 : -1, 0);
      }
    }
  }
  const D2 o2 = XZ(ol), d2 = XZ(dl);
  for (int i = 0; i < n; ++i) {
    const D2 a = PointD(pts[i]), b = PointD(pts[(i + 1) % n]);
    const D2 e = b - a;
    // Solves o2 + d2 * t = a + e * u by crossing both sides with e and with d2. A zero denominator
    // means the ray runs parallel to this side, which leaves any hit to a neighbouring side or a
    // cap.
    const double den = Cross2(d2, e);
    if (den == 0) continue;
    const D2 ao = a - o2;
    const double t = Cross2(ao, e) / den;
    const double u = Cross2(ao, d2) / den;
    // The small slack on u lets neighbouring sides overlap a little, so a ray aimed exactly at a
    // shared corner does not slip between them.
    if (t < 0 || t >= best || u < -kEdgeTol || u > 1 + kEdgeTol) continue;
    const double y = ol.y + dl.y * t;
    const double h = s.y1 - s.y0;
    if (y < s.y0 - kEdgeTol * h || y > s.y1 + kEdgeTol * h) continue;
    best = t;
    best_n = D3(e.y, 0, -e.x);
  }
  if (!(best <= max_t)) return false;
  hit.t = best;
  hit.point = o + d * best;
  hit.normal = NormalToWorld(s, best_n);
  return true;
}

// Sweeping a sphere is treated as casting its centre against the shape grown by r: faces pushed
// outwards, cylinders round the edges and spheres round the corners, with the earliest hit
// winning. The face list must already have been built by Detail.
bool SpherePolyhedron(const Shape& s, const D3& o, double r, const D3& d, double max_t, Hit& hit) {
  double best = kInf;
  D3 best_point(0);
  for (const Face& f : s.faces) {
    const double den = glm::dot(f.normal, d);
    if (den >= 0) continue;
    const double s0 = glm::dot(f.normal, o - f.point);
    // s0 is the centre's height above the face plane, and contact comes when it has shrunk to r.
    // With s0 = 5, r = 1 and a head-on direction (den = -1), t is 4.
    const double t = (r - s0) / den;
    if (t < 0 || t >= best) continue;
    const D3 q = o + d * t - f.normal * r;
    if (!InFace(s, f, q)) continue;
    best = t;
    best_point = q;
  }
  ForEachEdge(s, [&](const D3& a, const D3& b) {
    double t;
    D3 ap;
    if (RayCylinder(o, d, a, b, r, t, ap) && t < best) {
      best = t;
      best_point = ap;
    }
  });
  for (const D3& v : s.verts) {
    double t;
    if (RaySphere(o, d, v, r, t) && t < best) {
      best = t;
      best_point = v;
    }
  }
  if (!(best <= max_t)) return false;
  hit.t = best;
  hit.point = best_point;
  // From the touched point towards the sphere's centre, so at an edge or corner the normal turns
  // smoothly instead of being that of a face.
  const D3 n = o + d * best - best_point;
  const double len = glm::length(n);
  hit.normal = len > 0 ? n / len : -d;
  return true;
}

// Ear clipping of a counter-clockwise simple polygon.
std::vector<std::vector<int>> Triangulate(const std::vector<Vector2>& pts) {
  // Holds the corners not yet cut off, as indices into pts. Five corners lose two ears, and the
  // fan at the end adds the last three as a triangle, giving three in all.
  std::vector<int> idx(pts.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = int(i);
  std::vector<std::vector<int>> tris;
  auto P = [&](int i) { return PointD(pts[i]); };
  int guard = 0;
  while (idx.size() > 3 && guard++ < 10000) {
    const int n = int(idx.size());
    bool clipped = false;
    for (int i = 0; i < n; ++i) {
      const int ia = idx[(i + n - 1) % n], ib = idx[i], ic = idx[(i + 1) % n];
      const D2 a = P(ia), b = P(ib), c = P(ic);
      if (Cross2(b - a, c - b) <= 0) continue;  // reflex or flat corner
      bool empty = true;
      for (int k = 0; k < n && empty; ++k) {
        const int ik = idx[k];
        if (ik == ia || ik == ib || ik == ic) continue;
        const D2 p = P(ik);
        // Corners on the candidate's border count as inside, so an ear is not cut along a line
        // that another remaining corner touches.
        if (Cross2(b - a, p - a) >= 0 && Cross2(c - b, p - b) >= 0 && Cross2(a - c, p - c) >= 0) empty = false;
      }
      if (!empty) continue;
      tris.push_back({ia, ib, ic});
      idx.erase(idx.begin() + i);
      clipped = true;
      break;
    }
    if (!clipped) break;  // numerically stuck: keep what we have and close with a fan
  }
  for (std::size_t i = 1; i + 1 < idx.size(); ++i) tris.push_back({idx[0], idx[i], idx[i + 1]});
  return tris;
}

// Segments cross properly when the ends of each lie strictly on opposite sides of the other. The
// later tests add bare contact, such as an end resting on the other segment or a collinear
// overlap, so an outline that touches itself is refused too.
bool SegmentsCross(const D2& a, const D2& b, const D2& c, const D2& d) {
  auto orient = [](const D2& p, const D2& q, const D2& r) { return Cross2(q - p, r - p); };
  const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
  auto on = [](const D2& p, const D2& q, const D2& r) {  // r on segment p-q, given collinear
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  return (o1 == 0 && on(a, b, c)) || (o2 == 0 && on(a, b, d)) || (o3 == 0 && on(c, d, a)) || (o4 == 0 && on(c, d, b));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Outlines

bool MakeOutline(std::vector<Vector2> points, Outline& out, std::string& error) {
  // On a refusal error is set and out keeps its former contents, since out is first written after
  // all checks have passed.
  for (const Vector2& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      error = "a corner is not a finite number";
      return false;
    }
  // Repeated corners (and a closing copy of the first) add nothing.
  std::vector<Vector2> pts;
  for (const Vector2& p : points)
    if (pts.empty() || pts.back() != p) pts.push_back(p);
  while (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  if (pts.size() < 3) {
    error = "it needs at least 3 distinct corners";
    return false;
  }
  // The sum is twice the signed area, positive for counter-clockwise corners: a unit square gives
  // 2. Writing the test as not greater also refuses a NaN.
  double area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) area += Cross2(PointD(pts[i]), PointD(pts[(i + 1) % pts.size()]));
  if (!(std::fabs(area) > 1e-12)) {
    error = "its corners enclose no area";
    return false;
  }
  // BuildFaces, RayPrismLocal, Triangulate and the convexity test below all count on
  // counter-clockwise order. Without this, side normals would point inwards.
  if (area < 0) std::reverse(pts.begin(), pts.end());
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a corner
      if (SegmentsCross(PointD(pts[i]), PointD(pts[(i + 1) % n]), PointD(pts[j]), PointD(pts[(j + 1) % n]))) {
        error = "its edges " + std::to_string(i) + " and " + std::to_string(j) + " cross";
        return false;
      }
    }
  bool convex = true;
  for (std::size_t i = 0; i < n && convex; ++i) {
    const D2 a = PointD(pts[i]), b = PointD(pts[(i + 1) % n]), c = PointD(pts[(i + 2) % n]);
    // One right turn makes the outline concave. Collinear corners give zero and do not, so extra
    // points along a straight edge still leave a single piece.
    if (Cross2(b - a, c - b) < 0) convex = false;
  }
  out.points = std::move(pts);
  out.pieces.clear();
  if (convex) {
    // A convex outline becomes one piece naming all corners in order, which lets Pieces hand out
    // the shape's own corners without copying.
    std::vector<int> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = int(i);
    out.pieces.push_back(std::move(all));
  } else {
    out.pieces = Triangulate(out.points);
  }
  return true;
}

// Corners run counter-clockwise from (radius, 0); four segments give, up to rounding, the points
// at 0, 90, 180 and 270 degrees. The first corner is not repeated at the end, and zero or fewer
// segments give an empty list.
std::vector<Vector2> CirclePoints(float radius, int segments) {
  std::vector<Vector2> pts;
  for (int i = 0; i < segments; ++i) {
    const double a = 2.0 * 3.14159265358979323846 * i / segments;
    pts.emplace_back(float(radius * std::cos(a)), float(radius * std::sin(a)));
  }
  return pts;
}

// ---------------------------------------------------------------------------------------------
// Building shapes

void MakeSphere(Shape& s, const Matrix4x4& m, const Vector3& center, float radius) {
  s.kind = ShapeKind::Sphere;
  s.verts.clear();
  s.faces.clear();
  s.detailed = true;
  const glm::dmat4 md(m);
  s.seg[0] = s.seg[1] = Apply(md, ToD(center));
  // A sphere stays a sphere under uneven scale by taking the largest one: radius 0.5 under scale
  // (1,3,2) becomes 1.5. A zero scale on all axes makes it invalid.
  const double scale = std::max({ColumnLength(m, 0), ColumnLength(m, 1), ColumnLength(m, 2)});
  s.radius = std::fabs(double(radius)) * scale;
  s.valid = scale > 0;
  BoundsOf(s);
}

// Height scales with the capsule's own axis and radius with the larger of the other two. The
// height includes the caps: radius 0.5 and height 2 at unit scale leave a core reaching 0.5 either
// way, and the caps bring it to 1. When the radius exceeds half the height the core shrinks to a
// point and the capsule is a sphere.
void MakeCapsule(Shape& s, const Matrix4x4& m, const Vector3& center, float radius, float height, int direction) {
  s.kind = ShapeKind::Capsule;
  s.verts.clear();
  s.faces.clear();
  s.detailed = true;
  const int ax = std::clamp(direction, 0, 2);
  const glm::dmat4 md(m);
  const D3 c = Apply(md, ToD(center));
  const D3 axis = D3(md[ax]);
  const double axis_scale = glm::length(axis);
  const double perp = std::max(ColumnLength(m, (ax + 1) % 3), ColumnLength(m, (ax + 2) % 3));
  s.radius = std::fabs(double(radius)) * perp;
  const double half = std::fabs(double(height)) * 0.5 * axis_scale;
  const double core = std::max(0.0, half - s.radius);
  const D3 u = axis_scale > 0 ? axis / axis_scale : D3(0);
  s.seg[0] = c - u * core;
  s.seg[1] = c + u * core;
  s.valid = axis_scale > 0 && perp > 0;
  BoundsOf(s);
}

void MakeBox(Shape& s, const Matrix4x4& m, const Vector3& center, const Vector3& size) {
  s.kind = ShapeKind::Box;
  // A flat box keeps a sliver of thickness so that its space stays invertible.
  const D3 half = glm::max(glm::abs(ToD(size)) * 0.5, D3(1e-6));
  // Read from right to left: the cube is scaled to the half sizes, moved to the local centre, then
  // posed by m. Tests against the box can then compare local coordinates with 1.
  s.to_world = glm::dmat4(m) * glm::translate(glm::dmat4(1.0), ToD(center)) * glm::scale(glm::dmat4(1.0), half);
  s.valid = Invertible(s);
  // Clears the mark so that Detail rebuilds the inverse and faces for the new pose; otherwise a
  // reused shape would answer with its old ones.
  s.detailed = false;
  s.verts.resize(8);
  for (int i = 0; i < 8; ++i)
    s.verts[i] = Apply(s.to_world, D3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
  BoundsOf(s);
}

// Keeps a pointer to the outline, which must therefore outlive the shape and stay unchanged while
// it is in use. Corners 0 to n-1 are the bottom ring and n to 2n-1 the top ring in the same order,
// a layout that the faces, edges and Pieces index into.
void MakePrism(Shape& s, const Matrix4x4& m, const Outline& outline, float bottom, float height) {
  s.kind = ShapeKind::Prism;
  s.outline = &outline;
  s.to_world = glm::dmat4(m);
  s.y0 = bottom;
  // A zero or negative height becomes 1e-6, so y1 is meant to lie above y0 and the prism to keep
  // some thickness.
  s.y1 = double(bottom) + std::max(double(height), 1e-6);
  s.valid = Invertible(s) && outline.points.size() >= 3;
  s.detailed = false;
  const std::size_t n = outline.points.size();
  s.verts.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vector2 p = outline.points[i];
    s.verts[i] = Apply(s.to_world, D3(p.x, s.y0, p.y));
    s.verts[n + i] = Apply(s.to_world, D3(p.x, s.y1, p.y));
  }
  BoundsOf(s);
}

// Does the costlier half of the building on first use, writing through the const reference. The
// mark is set before the validity check, so an invalid shape is passed over without an inverse or
// faces until a Make function rebuilds it.
void Detail(const Shape& s) {
  if (s.detailed) return;
  s.detailed = true;
  if (!s.valid || (s.kind != ShapeKind::Box && s.kind != ShapeKind::Prism)) return;
  s.to_local = glm::inverse(s.to_world);
  BuildFaces(s);
}

// ---------------------------------------------------------------------------------------------
// Point tests

bool Contains(const Shape& s, const D3& p) {
  switch (s.kind) {
    case ShapeKind::Sphere: {
      const D3 m = p - s.seg[0];
      return glm::dot(m, m) <= s.radius * s.radius;
    }
    case ShapeKind::Capsule: {
      const D3 m = p - ClosestOnSegment(s.seg[0], s.seg[1], p);
      return glm::dot(m, m) <= s.radius * s.radius;
    }
    case ShapeKind::Box: {
      Detail(s);
      const D3 u = Apply(s.to_local, p);
      const double lim = 1 + kEdgeTol;
      return std::fabs(u.x) <= lim && std::fabs(u.y) <= lim && std::fabs(u.z) <= lim;
    }
    case ShapeKind::Prism: {
      Detail(s);
      const D3 u = Apply(s.to_local, p);
      // The slack grows with the prism's height, as in InFace, so points on a cap are counted as
      // inside despite rounding.
      const double h = (s.y1 - s.y0) * kEdgeTol;
      return u.y >= s.y0 - h && u.y <= s.y1 + h && InPolygon(s.outline->points, XZ(u));
    }
  }
  return false;
}

// A point inside or on the shape is returned as it is, with distance 0. For a segment with radius
// 2 and a point 5 away from it, the distance is 3 and the answer lies 2 from the segment towards
// the point.
D3 ClosestPoint(const Shape& s, const D3& p, double& distance) {
  distance = 0;
  if (s.kind == ShapeKind::Sphere || s.kind == ShapeKind::Capsule) {
    const D3 c = ClosestOnSegment(s.seg[0], s.seg[1], p);
    const D3 m = p - c;
    const double len = glm::length(m);
    if (len <= s.radius) return p;
    distance = len - s.radius;
    return c + m * (s.radius / len);
  }
  // Besides answering for inner points, this call runs Detail, on which the face list used below
  // depends.
  if (Contains(s, p)) return p;
  double best = kInf;
  D3 best_q = p;
  for (const Face& f : s.faces) {
    const double sd = glm::dot(f.normal, p - f.point);
    if (sd <= 0) continue;  // the nearest point of a face behind p lies on an edge
    const D3 q = p - f.normal * sd;
    if (sd < best && InFace(s, f, q)) {
      best = sd;
      best_q = q;
    }
  }
  // Edges include their end points, so corners need no pass of their own.
  ForEachEdge(s, [&](const D3& a, const D3& b) {
    const D3 q = ClosestOnSegment(a, b, p);
    const double dd = glm::length(p - q);
    if (dd < best) {
      best = dd;
      best_q = q;
    }
  });
  distance = best;
  return best_q;
}

// ---------------------------------------------------------------------------------------------
// Casts

RayProbe::RayProbe(const D3& origin, const D3& dir, double max_t_, double grow_)
    : o(origin), d(dir), max_t(max_t_), grow(grow_) {
  for (int k = 0; k < 3; ++k) {
    // The 0 stands in for an infinite inverse, and Meets tests d[k] for zero before it would use
    // it.
    inv[k] = d[k] != 0 ? 1.0 / d[k] : 0.0;
    const double end = d[k] != 0 ? o[k] + max_t * d[k] : o[k];
    // The extra room grows with the size of the coordinates, because rounding does too. An
    // infinite max_t makes it infinite along the axes the ray moves on, so the quick test there
    // turns nothing down.
    const double room = grow + 1e-7 * (std::abs(o[k]) + std::abs(end)) + 1e-9;
    sweep_lo[k] = std::min(o[k], end) - room;
    sweep_hi[k] = std::max(o[k], end) + room;
    // Rounded to the nearest float: no float lies between a value and its rounding, so a float
    // beyond the rounded bound is beyond the bound itself (a NaN turns nothing down).
    sweep_lo_f[k] = float(sweep_lo[k]);
    sweep_hi_f[k] = float(sweep_hi[k]);
  }
}

// First compares the box with the one round the whole sweep, then clips the ray against the box
// grown by grow. A ray starting inside meets the box, unlike in RayBoxLocal, since t0 starts at 0
// and no entry face is required.
bool RayProbe::Meets(const Bounds& b) const {
  const Vector3 lo_f = b.min(), hi_f = b.max();
  for (int k = 0; k < 3; ++k)
    if (double(lo_f[k]) > sweep_hi[k] || double(hi_f[k]) < sweep_lo[k]) return false;
  double t0 = 0, t1 = max_t;
  for (int k = 0; k < 3; ++k) {
    const double lo = double(lo_f[k]) - grow, hi = double(hi_f[k]) + grow;
    if (d[k] == 0) {
      if (o[k] < lo || o[k] > hi) return false;
      continue;
    }
    double a = (lo - o[k]) * inv[k], c = (hi - o[k]) * inv[k];
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return false;
  }
  return true;
}

bool RayCast(const Shape& s, const D3& o, const D3& d, double max_t, Hit& hit) {
  // Must come before the switch, as the box and prism tests read to_local. Invalid shapes get no
  // inverse here.
  Detail(s);
  switch (s.kind) {
    case ShapeKind::Sphere:
    case ShapeKind::Capsule:
      return RayCapsule(o, d, s.seg[0], s.seg[1], s.radius, max_t, hit);
    case ShapeKind::Box:
      return RayBoxLocal(s, o, d, max_t, hit);
    case ShapeKind::Prism:
      return RayPrismLocal(s, o, d, max_t, hit);
  }
  return false;
}

// A quick filter for SphereCast: false rules a hit out, while true merely leaves it open, because
// the pushed-out planes also enclose the space beyond rounded edges and corners. Other kinds and
// invalid shapes get true.
bool SweepMayMeetBox(const Shape& s, const D3& o, double r, const D3& d, double max_t) {
  Detail(s);
  if (s.kind != ShapeKind::Box || !s.valid) return true;
  // Every point within r of the box lies inside each face plane pushed out by r (the box is the
  // meet of its faces' half-spaces); the slack stands for rounding in the exact tests.
  const double grow = r + 1e-6 + 1e-9 * (std::abs(o.x) + std::abs(o.y) + std::abs(o.z) + max_t + r);
  double t0 = 0, t1 = max_t;
  for (const Face& f : s.faces) {
    const double out = glm::dot(f.normal, o - f.point) - grow;  // > 0: o beyond the pushed face
    const double den = glm::dot(f.normal, d);
    if (den == 0) {
      if (out > 0) return false;
      continue;
    }
    // The moment the centre crosses the pushed plane. With o about 4 beyond it and den = -1, t is
    // 4. Planes met head-on raise the latest entry and those left behind lower the earliest exit;
    // once they pass each other the sweep misses.
    const double t = -out / den;
    if (den < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

bool SphereCast(const Shape& s, const D3& o, double r, const D3& d, double max_t, Hit& hit) {
  if (r <= 0) return RayCast(s, o, d, max_t, hit);
  switch (s.kind) {
    case ShapeKind::Sphere:
    case ShapeKind::Capsule: {
      // A moving sphere touches a capsule when its centre comes within the sum of the radii, so
      // this is a plain ray against a fatter capsule.
      if (!RayCapsule(o, d, s.seg[0], s.seg[1], s.radius + r, max_t, hit)) return false;
      hit.point -= hit.normal * r;  // from the grown surface back onto the shape
      return true;
    }
    case ShapeKind::Box:
      // This call also builds the faces that SpherePolyhedron goes through; the prism case has no
      // such filter and so calls Detail itself.
      if (!SweepMayMeetBox(s, o, r, d, max_t)) return false;
      return SpherePolyhedron(s, o, r, d, max_t, hit);
    case ShapeKind::Prism:
      Detail(s);
      return SpherePolyhedron(s, o, r, d, max_t, hit);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Convex pieces, GJK and the horizontal push-out

D3 Convex::Support(const D3& d) const {
  // Needs at least one point. The offset is the same for all points and cannot change which one
  // wins, so it is added at the end. Ties go to the lowest index, and the radius is left out.
  int best = 0;
  double best_dot = glm::dot(pts[0], d);
  for (int i = 1; i < count; ++i) {
    const double v = glm::dot(pts[i], d);
    if (v > best_dot) {
      best_dot = v;
      best = i;
    }
  }
  return pts[best] + offset;
}

D3 Convex::SupportFull(const D3& d) const {
  const double len = glm::length(d);
  return len > 0 ? Support(d) + d * (radius / len) : Support(d);
}

// The pieces point into the shape or into storage, so both must stay alive and unchanged while out
// is in use. Calling again with the same storage invalidates the earlier pieces.
void Pieces(const Shape& s, std::vector<D3>& storage, std::vector<Convex>& out) {
  out.clear();
  storage.clear();
  switch (s.kind) {
    case ShapeKind::Sphere:
      out.push_back(Convex{&s.seg[0], 1, s.radius, D3(0)});
      return;
    case ShapeKind::Capsule:
      out.push_back(Convex{&s.seg[0], 2, s.radius, D3(0)});
      return;
    case ShapeKind::Box:
      out.push_back(Convex{s.verts.data(), 8, 0.0, D3(0)});
      return;
    case ShapeKind::Prism: {
      const auto& pieces = s.outline->pieces;
      // One piece means a convex outline, whose two rings already are the whole point set. A
      // concave one is cut into triangular prisms, with the bottom and top copies of each corner
      // stored side by side.
      if (pieces.size() == 1) {
        out.push_back(Convex{s.verts.data(), int(s.verts.size()), 0.0, D3(0)});
        return;
      }
      const std::size_t n = s.outline->points.size();
      std::size_t total = 0;
      for (const auto& p : pieces) total += 2 * p.size();
      storage.reserve(total);  // no reallocation below: the pieces point into it
      for (const auto& p : pieces) {
        const D3* first = storage.data() + storage.size();
        for (int i : p) {
          storage.push_back(s.verts[i]);
          storage.push_back(s.verts[n + i]);
        }
        out.push_back(Convex{first, int(2 * p.size()), 0.0, D3(0)});
      }
      return;
    }
  }
}

namespace {

// w is the difference a - b of a point from each set. Keeping a and b lets Gjk recover the nearest
// points on both sets with the weights that it found for w.
struct SimplexVertex {
  D3 w, a, b;
};

// Closest points of a simplex to the origin; each keeps only the vertices that support it.
D3 ReduceSegment(SimplexVertex* s, int& n, double* lambda) {
  // Projects the origin onto the segment. From (-1,1,0) to (3,1,0), t is 4/16 = 0.25, the point is
  // (0,1,0) and the weights are 0.75 and 0.25. Here n keeps the caller's 2; past an end it drops
  // to 1, with the surviving vertex moved to slot 0.
  const D3 a = s[0].w, ab = s[1].w - s[0].w;
  const double len2 = glm::dot(ab, ab);
  const double t = len2 > 0 ? -glm::dot(a, ab) / len2 : 0.0;
  if (t <= 0) {
    n = 1;
    lambda[0] = 1;
    return a;
  }
  if (t >= 1) {
    s[0] = s[1];
    n = 1;
    lambda[0] = 1;
    return s[0].w;
  }
  lambda[0] = 1 - t;
  lambda[1] = t;
  return a + ab * t;
}

// Checks which part of the triangle lies nearest the origin: a corner, an edge or the inside. The
// kept vertices are moved to the front of s, and n and lambda are set to match, because the next
// vertex is appended at s[n].
D3 ReduceTriangle(SimplexVertex* s, int& n, double* lambda) {
  const D3 a = s[0].w, b = s[1].w, c = s[2].w;
  const D3 ab = b - a, ac = c - a;
  const double d1 = glm::dot(ab, -a), d2 = glm::dot(ac, -a);
  if (d1 <= 0 && d2 <= 0) {
    n = 1;
    lambda[0] = 1;
    return a;
  }
  const double d3 = glm::dot(ab, -b), d4 = glm::dot(ac, -b);
  if (d3 >= 0 && d4 <= d3) {
    s[0] = s[1];
    n = 1;
    lambda[0] = 1;
    return b;
  }
  // vc, vb and va are the unscaled weights of c, b and a for the origin's projection. One that is
  // not positive puts the projection on or beyond the opposite edge, here ab.
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    const double v = d1 / (d1 - d3);
    n = 2;
    lambda[0] = 1 - v;
    lambda[1] = v;
    return a + ab * v;
  }
  const double d5 = glm::dot(ab, -c), d6 = glm::dot(ac, -c);
  if (d6 >= 0 && d5 <= d6) {
    s[0] = s[2];
    n = 1;
    lambda[0] = 1;
    return c;
  }
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    const double w = d2 / (d2 - d6);
    s[1] = s[2];
    n = 2;
    lambda[0] = 1 - w;
    lambda[1] = w;
    return a + ac * w;
  }
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    s[0] = s[1];
    s[1] = s[2];
    n = 2;
    lambda[0] = 1 - w;
    lambda[1] = w;
    return b + (c - b) * w;
  }
  const double sum = va + vb + vc;
  if (!(sum > 0)) {  // flat triangle: the best of its edges
    SimplexVertex best[2];
    double best_l[2] = {1, 0};
    int best_n = 1;
    D3 best_v(kInf);
    const int pairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto& pr : pairs) {
      SimplexVertex e[2] = {s[pr[0]], s[pr[1]]};
      int en = 2;
      double l[2];
      const D3 v = ReduceSegment(e, en, l);
      if (glm::dot(v, v) < glm::dot(best_v, best_v)) {
        best_v = v;
        best[0] = e[0];
        best[1] = e[1];
        best_l[0] = l[0];
        best_l[1] = l[1];
        best_n = en;
      }
    }
    s[0] = best[0];
    s[1] = best[1];
    n = best_n;
    lambda[0] = best_l[0];
    lambda[1] = best_l[1];
    return best_v;
  }
  const double v = vb / sum, w = vc / sum;
  n = 3;
  lambda[0] = 1 - v - w;
  lambda[1] = v;
  lambda[2] = w;
  return a + ab * v + ac * w;
}

D3 ReduceTetrahedron(SimplexVertex* s, int& n, double* lambda, bool& inside) {
  inside = false;
  // Each row lists a face's three vertices and then the one opposite, which tells the inner side
  // of the face.
  const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
  bool any_outside = false;
  double best = kInf;
  SimplexVertex best_s[3];
  double best_l[3] = {1, 0, 0};
  int best_n = 1;
  D3 best_v(0);
  for (const auto& f : faces) {
    const D3 a = s[f[0]].w, b = s[f[1]].w, c = s[f[2]].w, d = s[f[3]].w;
    const D3 nrm = glm::cross(b - a, c - a);
    const double sd = glm::dot(nrm, d - a);
    const double so = glm::dot(nrm, -a);
    // Origin on the far side of this face from the fourth vertex (or a flat tetrahedron).
    const bool outside = sd == 0 || so * sd < 0;
    if (!outside) continue;
    any_outside = true;
    // Worked on a copy, since ReduceTriangle reorders what it is given and the remaining faces
    // still need the original vertices.
    SimplexVertex t[3] = {s[f[0]], s[f[1]], s[f[2]]};
    int tn = 3;
    double l[3];
    const D3 v = ReduceTriangle(t, tn, l);
    const double len2 = glm::dot(v, v);
    if (len2 < best) {
      best = len2;
      best_v = v;
      best_n = tn;
      for (int i = 0; i < tn; ++i) {
        best_s[i] = t[i];
        best_l[i] = l[i];
      }
    }
  }
  // The origin is on the inner side of all four faces, or on them, so the sets overlap. s, n and
  // lambda are left untouched then, and Gjk does not use them.
  if (!any_outside) {
    inside = true;
    return D3(0);
  }
  n = best_n;
  for (int i = 0; i < n; ++i) {
    s[i] = best_s[i];
    lambda[i] = best_l[i];
  }
  return best_v;
}

}  // namespace

// Walks a simplex of point differences towards the origin; the nearest point v gives the distance.
// Radii are ignored, so the result is between the cores. For single points at (3,0,0) and the
// origin, the first support brings nothing closer and the distance is 3. On overlap the distance
// and both points are zero, so the points carry no contact information.
Closest Gjk(const Convex& A, const Convex& B) {
  Closest out;
  SimplexVertex s[4];
  double lambda[4] = {1, 0, 0, 0};
  int n = 1;
  const D3 a0 = A.pts[0] + A.offset, b0 = B.pts[0] + B.offset;
  s[0] = {a0 - b0, a0, b0};
  D3 v = s[0].w;
  for (int iter = 0; iter < 64; ++iter) {
    const double vv = glm::dot(v, v);
    if (vv <= 1e-20) {
      out.overlap = true;
      break;
    }
    const D3 pa = A.Support(-v), pb = B.Support(v);
    const D3 w = pa - pb;
    // No support point gets meaningfully closer: v is the answer.
    if (vv - glm::dot(v, w) <= 1e-12 * vv) break;
    bool dup = false;
    for (int i = 0; i < n; ++i)
      if (s[i].w == w) dup = true;
    // Adding a vertex twice would flatten the simplex without bringing it closer.
    if (dup) break;
    s[n++] = {w, pa, pb};
    SimplexVertex keep[4] = {s[0], s[1], s[2], s[3]};
    int keep_n = n;
    double l[4];
    D3 nv;
    if (n == 2) {
      nv = ReduceSegment(s, n, l);
    } else if (n == 3) {
      nv = ReduceTriangle(s, n, l);
    } else {
      bool inside;
      nv = ReduceTetrahedron(s, n, l, inside);
      if (inside) {
        out.overlap = true;
        v = D3(0);
        break;
      }
    }
    if (glm::dot(nv, nv) >= vv) {  // no progress (rounding): keep the previous answer
      for (int i = 0; i < 4; ++i) s[i] = keep[i];
      // The newest vertex is dropped again. The remaining ones then fit lambda, which still holds
      // the weights of the previous answer.
      n = keep_n - 1;
      break;
    }
    v = nv;
    for (int i = 0; i < n; ++i) lambda[i] = l[i];
  }
  if (out.overlap) {
    out.distance = 0;
    out.pa = out.pb = D3(0);
    return out;
  }
  out.pa = out.pb = D3(0);
  for (int i = 0; i < n; ++i) {
    out.pa += s[i].a * lambda[i];
    out.pb += s[i].b * lambda[i];
  }
  out.distance = glm::length(v);
  return out;
}

// True proves that the cores are more than gap apart; false leaves it undecided. Radii are not
// counted, so a caller must allow for them in gap. Progress is kept in p, so asking again about
// the same pair with another gap resumes with the axes not yet tried.
bool ApartBeyond(const Convex& a, const Convex& b, double gap, ApartProgress& p) {
  if (a.count <= 0 || b.count <= 0) return false;
  if (p.tried < 0) {
    D3 ca(0), cb(0);
    for (int i = 0; i < a.count; ++i) ca += a.pts[i];
    for (int i = 0; i < b.count; ++i) cb += b.pts[i];
    p.ca = ca / double(a.count) + a.offset;
    p.cb = cb / double(b.count) + b.offset;
    // Rounding here and in Gjk is far below this.
    p.slack = 1e-9 * (glm::length(p.ca) + glm::length(p.cb));
    p.tried = 0;
  }
  const double need = gap + 1e-6 + p.slack;
  if (p.widest > need) return true;
  auto project = [](const Convex& c, const D3& axis, double& lo, double& hi) {
    lo = hi = glm::dot(c.pts[0], axis);
    for (int i = 1; i < c.count; ++i) {
      const double v = glm::dot(c.pts[i], axis);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const double shift = glm::dot(c.offset, axis);
    lo += shift;
    hi += shift;
  };
  // The gap between the projections onto a unit axis is at most the distance of the sets. The
  // axes: between the centres; then a box's edges, as its corners lie along its axes from the
  // first one (for other point sets these are still axes, only less likely to part them).
  constexpr int kAxes = 7;
  for (; p.tried < kAxes; ++p.tried) {
    const int k = p.tried;
    D3 axis;
    if (k == 0) {
      axis = p.cb - p.ca;
    } else {
      const Convex& c = k <= 3 ? a : b;
      if (c.count < 8) continue;
      // Corners 1, 2 and 4 differ from corner 0 in one bit each, which makes these the box's three
      // axes: k from 1 to 3 for a and from 4 to 6 for b. Sets of fewer than 8 points are skipped
      // above.
      axis = c.pts[k <= 3 ? 1 << (k - 1) : 1 << (k - 4)] - c.pts[0];
    }
    const double len = glm::length(axis);
    if (!(len > 0)) continue;
    axis /= len;
    double a_lo, a_hi, b_lo, b_hi;
    project(a, axis, a_lo, a_hi);
    project(b, axis, b_lo, b_hi);
    // At most one order can be positive: spans 0 to 2 and 5 to 6 give 3 and -6. A negative value
    // means that the spans overlap on this axis or are in the other order.
    for (const double apart : {b_lo - a_hi, a_lo - b_hi})
      if (apart > p.widest) p.widest = apart;
    if (p.widest > need) {
      // The return skips the loop's own increment, so it is done here; the next call then does not
      // repeat this axis, whose result lives on in widest.
      ++p.tried;
      return true;
    }
  }
  return false;
}

bool ApartBeyond(const Convex& a, const Convex& b, double gap) {
  ApartProgress p;
  return ApartBeyond(a, b, gap, p);
}

namespace {

// The kept list is the core's points followed by its offset. The size is compared first, so the
// byte comparisons stay within it. The radius is no part of the key, since neither ApartBeyond nor
// Gjk reads it.
bool SameCore(const std::vector<D3>& kept, const Convex& c) {
  const std::size_t n = std::size_t(c.count);
  // Bitwise, so that even the sign of a zero is the same as when the answer was found.
  return kept.size() == n + 1 && std::memcmp(kept.data(), c.pts, n * sizeof(D3)) == 0 &&
         std::memcmp(&kept[n], &c.offset, sizeof(D3)) == 0;
}

void KeepCore(std::vector<D3>& kept, const Convex& c) {
  kept.assign(c.pts, c.pts + c.count);
  kept.push_back(c.offset);
}

}  // namespace

// Finds the slot for a pair in either order, and swapped tells whether it was stored the other way
// round. On a miss the slots are overwritten in turn and their old answers cleared, so a returned
// slot holds its pair just until it is reused.
PieceMemo::Slot* PieceMemo::Find(const Convex& a, const Convex& b, bool& swapped) {
  // The last pair first: ApartBeyond and Gjk are asked about one pair in a row.
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    const std::size_t at = (last_ + k) % slots_.size();
    Slot& s = slots_[at];
    swapped = false;
    if (!(SameCore(s.a, a) && SameCore(s.b, b))) {
      swapped = true;
      if (!(SameCore(s.a, b) && SameCore(s.b, a))) continue;
    }
    last_ = at;
    return &s;
  }
  swapped = false;
  last_ = next_;
  next_ = (next_ + 1) % slots_.size();
  Slot& s = slots_[last_];
  KeepCore(s.a, a);
  KeepCore(s.b, b);
  s.apart = ApartProgress{};
  s.has_closest = false;
  return &s;
}

bool PieceMemo::ApartBeyond(const Convex& a, const Convex& b, double gap) {
  if (a.count <= 0 || b.count <= 0) return false;
  // Swapping the cores gives the same axes, each with its projections mirrored, so the answer
  // is the same; the kept progress is for the cores in the order first asked about.
  bool swapped;
  Slot* s = Find(a, b, swapped);
  return swapped ? geom::ApartBeyond(b, a, gap, s->apart) : geom::ApartBeyond(a, b, gap, s->apart);
}

Closest PieceMemo::Gjk(const Convex& a, const Convex& b) {
  if (a.count <= 0 || b.count <= 0) return geom::Gjk(a, b);
  bool swapped;
  Slot* s = Find(a, b, swapped);
  if (!s->has_closest) {
    // Computed in the order the slot was stored in, whichever way the question came, so both
    // orders share one kept answer.
    s->closest = swapped ? geom::Gjk(b, a) : geom::Gjk(a, b);
    s->has_closest = true;
  }
  if (!swapped) return s->closest;
  // Gjk on the cores the other way round walks the mirrored simplex: every point and sum is
  // negated exactly (rounding is symmetric), every dot product and test is the same. Its answer
  // is this one with the nearest points swapped.
  Closest c = s->closest;
  std::swap(c.pa, c.pb);
  return c;
}

// Finds the shortest horizontal move of A that separates the two sets in x and z; height is not
// looked at. Returns false when they are apart or just touch. Squares of half size 1 centred at x
// = 1.5 and x = 0 give direction +x and depth 0.5.
bool Penetration2D(const Convex& A, const Convex& B, double inflate, D2& move_dir, double& depth) {
  auto support = [&](const D2& d) {
    const D3 d3(d.x, 0, d.y);
    const D3 pa = A.SupportFull(d3), pb = B.SupportFull(-d3);
    const double len = glm::length(d);
    // The factor 2 is there because both sets are grown by inflate, and their difference grows by
    // the sum.
    const D2 grow = len > 0 ? d * (2 * inflate / len) : D2(0);
    return XZ(pa - pb) + grow;
  };
  // GJK in the plane until a triangle holds the origin.
  D2 s[3];
  int n = 0;
  D2 d = XZ(A.pts[0] + A.offset - B.pts[0] - B.offset);
  if (glm::dot(d, d) < 1e-20) d = D2(1, 0);
  s[n++] = support(d);
  d = -s[0];
  bool found = false;
  for (int iter = 0; iter < 64 && !found; ++iter) {
    if (glm::dot(d, d) < 1e-20) return false;  // origin on the boundary: touching
    const D2 p = support(d);
    // Even the farthest point this way does not pass the origin, so a line separates the sets.
    if (glm::dot(p, d) <= 0) return false;
    s[n++] = p;
    if (n == 2) {
      const D2 a = s[1], ab = s[0] - s[1];
      D2 perp(-ab.y, ab.x);
      const double side = glm::dot(perp, -a);
      if (side == 0) {
        // The origin lies on the segment's line (common for aligned boxes): look to one side,
        // and to the other when the first has nothing beyond the origin.
        d = glm::dot(support(perp), perp) > 0 ? perp : -perp;
      } else {
        d = side > 0 ? perp : -perp;
      }
    } else {
      const D2 a = s[2], b = s[1], c = s[0];
      const D2 ab = b - a, ac = c - a, ao = -a;
      D2 ab_perp(-ab.y, ab.x);
      // Both normals are turned away from the triangle's third corner. If the origin lies beyond
      // one of them, the search goes on from that edge with the newest point kept last; otherwise
      // the triangle holds the origin.
      if (glm::dot(ab_perp, ac) > 0) ab_perp = -ab_perp;
      D2 ac_perp(-ac.y, ac.x);
      if (glm::dot(ac_perp, ab) > 0) ac_perp = -ac_perp;
      if (glm::dot(ab_perp, ao) > 0) {
        s[0] = b;
        s[1] = a;
        n = 2;
        d = ab_perp;
      } else if (glm::dot(ac_perp, ao) > 0) {
        s[0] = c;
        s[1] = a;
        n = 2;
        d = ac_perp;
      } else {
        found = true;
      }
    }
  }
  if (!found) return false;
  // EPA: grow the polygon towards the boundary edge nearest the origin.
  std::vector<D2> poly{s[0], s[1], s[2]};
  const double area = Cross2(poly[1] - poly[0], poly[2] - poly[0]);
  if (area == 0) return false;
  // Counter-clockwise order makes the normal (e.y, -e.x) below point outwards, so the distances to
  // the edges are positive around an enclosed origin.
  if (area < 0) std::swap(poly[1], poly[2]);
  D2 best_n(1, 0);
  double best_d = 0;
  for (int iter = 0; iter < 64; ++iter) {
    best_d = kInf;
    std::size_t best_i = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const D2 e = poly[(i + 1) % poly.size()] - poly[i];
      const double len = glm::length(e);
      if (len <= 0) continue;
      const D2 nrm(e.y / len, -e.x / len);
      const double dist = glm::dot(nrm, poly[i]);
      if (dist < best_d) {
        best_d = dist;
        best_n = nrm;
        best_i = i;
      }
    }
    if (!(best_d < kInf)) return false;
    const D2 p = support(best_n);
    const double reach = glm::dot(p, best_n);
    // The support point lies no farther out than the edge, so the edge is on the true border.
    // Otherwise the point goes in between the edge's ends, which keeps the order of the polygon.
    if (reach - best_d <= 1e-9 * std::max(1.0, std::fabs(reach))) break;
    poly.insert(poly.begin() + std::ptrdiff_t(best_i + 1), p);
  }
  // The border nearest the origin lies along best_n, so moving A the opposite way by depth brings
  // that border onto the origin, where the grown sets just touch.
  move_dir = -best_n;
  depth = std::max(0.0, best_d);
  return true;
}

}  // namespace engine::geom
