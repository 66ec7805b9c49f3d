// Cross-checks of the shape tests against each other on seeded random shapes: casts against the
// point tests, GJK against the closest-point routine, the horizontal push-out against GJK.
#include "engine/physics_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace engine::geom;
using engine::Matrix4x4;
using engine::Vector2;
using engine::Vector3;

struct World {
  std::mt19937 rng{20240601};
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  Vector3 Point(float r) { return Vector3(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
  Matrix4x4 Pose() {
    const Vector3 scale(Uniform(0.5f, 2.f), Uniform(0.5f, 2.f), Uniform(0.5f, 2.f));
    return engine::TRS(Point(3), engine::Euler(Uniform(0, 360), Uniform(0, 360), Uniform(0, 360)), scale);
  }
};

const Outline& Notched() {
  static const Outline o = [] {
    Outline out;
    std::string error;
    EXPECT_TRUE(MakeOutline({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, out, error)) << error;
    return out;
  }();
  return o;
}

// One random shape of each kind, in turn.
Shape RandomShape(World& w, int i) {
  Shape s;
  switch (i % 4) {
    case 0:
      MakeBox(s, w.Pose(), w.Point(0.5f), Vector3(w.Uniform(0.5f, 3), w.Uniform(0.5f, 3), w.Uniform(0.5f, 3)));
      break;
    case 1:
      // Spheres and capsules keep a uniform scale: their world shape is exact only then.
      MakeSphere(s, engine::TRS(w.Point(3), engine::Euler(w.Uniform(0, 360), 0, 0), Vector3(1.5f)), w.Point(0.5f),
                 w.Uniform(0.3f, 2));
      break;
    case 2:
      MakeCapsule(s, engine::TRS(w.Point(3), engine::Euler(w.Uniform(0, 360), w.Uniform(0, 360), 0), Vector3(0.8f)),
                  w.Point(0.5f), w.Uniform(0.3f, 1), w.Uniform(0.5f, 5), i % 3);
      break;
    default:
      MakePrism(s, w.Pose(), Notched(), w.Uniform(-1, 0), w.Uniform(0.5f, 3));
  }
  EXPECT_TRUE(s.valid);
  return s;
}

double DistanceTo(const Shape& s, const D3& p) {
  double d;
  ClosestPoint(s, p, d);
  return d;
}

TEST(PhysicsGeometryTest, RayHitsLieOnTheSurfaceWithNothingBefore) {
  World w;
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    const Shape s = RandomShape(w, i);
    const D3 o = ToD(w.Point(12));
    if (Contains(s, o)) continue;
    const D3 d = glm::normalize(ToD(s.bounds.center + w.Point(2)) - o);
    Hit h;
    if (!RayCast(s, o, d, 1e9, h)) {
      // A miss: no sampled point along the ray is inside.
      for (int k = 0; k <= 200; ++k) EXPECT_FALSE(Contains(s, o + d * (k * 0.15))) << i;
      continue;
    }
    ++hits;
    EXPECT_NEAR(DistanceTo(s, h.point), 0, 1e-6) << i;
    EXPECT_NEAR(glm::length(h.point - (o + d * h.t)), 0, 1e-9) << i;
    EXPECT_LT(glm::dot(h.normal, d), 1e-9) << i;  // the ray enters
    EXPECT_NEAR(glm::length(h.normal), 1, 1e-9) << i;
    // Just outside along the normal is outside.
    EXPECT_FALSE(Contains(s, h.point + h.normal * 1e-4)) << i;
    for (int k = 0; k < 50; ++k) EXPECT_FALSE(Contains(s, o + d * (h.t * k / 50.0 * 0.999))) << i;
  }
  EXPECT_GT(hits, 150);
}

TEST(PhysicsGeometryTest, SphereCastsStopAtFirstTouch) {
  World w;
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    const Shape s = RandomShape(w, i);
    const double r = w.Uniform(0.1f, 1.5f);
    const D3 o = ToD(w.Point(12));
    if (DistanceTo(s, o) <= r) continue;
    const D3 d = glm::normalize(ToD(s.bounds.center + w.Point(3)) - o);
    Hit h;
    if (!SphereCast(s, o, r, d, 1e9, h)) {
      for (int k = 0; k <= 200; ++k) EXPECT_GT(DistanceTo(s, o + d * (k * 0.15)), r - 1e-9) << i;
      continue;
    }
    ++hits;
    const D3 c = o + d * h.t;
    EXPECT_NEAR(DistanceTo(s, c), r, 1e-6) << i;
    EXPECT_NEAR(DistanceTo(s, h.point), 0, 1e-6) << i;
    EXPECT_NEAR(glm::length(c - h.point), r, 1e-6) << i;
    EXPECT_NEAR(glm::length(h.normal - (c - h.point) / r), 0, 1e-6) << i;
    for (int k = 0; k < 50; ++k) EXPECT_GT(DistanceTo(s, o + d * (h.t * k / 50.0 * 0.999)), r) << i;
  }
  EXPECT_GT(hits, 150);
}

// A shape object is rebuilt in place whenever its collider moves, and the exact tests complete it
// on first use: whichever test came first at the old pose, every test at the new pose answers as
// on a freshly built shape.
TEST(PhysicsGeometryTest, ARebuiltShapeAnswersForItsNewPose) {
  World w;
  struct Answers {
    bool inside = false, ray = false, sweep = false;
    D3 closest{0};
    double distance = 0;
    Hit ray_hit, sweep_hit;
  };
  auto ask = [](const Shape& s, const D3& p, const D3& d) {
    Answers a;
    a.inside = Contains(s, p);
    a.closest = ClosestPoint(s, p, a.distance);
    a.ray = RayCast(s, p, d, 1e9, a.ray_hit);
    a.sweep = SphereCast(s, p, 0.25, d, 1e9, a.sweep_hit);
    return a;
  };
  auto build = [&](Shape& s, bool box, const Matrix4x4& m) {
    if (box) {
      MakeBox(s, m, Vector3(0.2f, 0, 0), Vector3(2, 1, 3));
    } else {
      MakePrism(s, m, Notched(), -0.5f, 1.5f);
    }
  };
  // What the shape was asked at its old pose, if anything.
  const std::vector<std::function<void(const Shape&, const D3&)>> first = {
      [](const Shape&, const D3&) {},
      [](const Shape& s, const D3& p) { Contains(s, p); },
      [](const Shape& s, const D3& p) {
        double d;
        ClosestPoint(s, p, d);
      },
      [](const Shape& s, const D3& p) {
        Hit h;
        RayCast(s, p, D3(0, 0, 1), 1e9, h);
      },
      [](const Shape& s, const D3& p) {
        Hit h;
        SphereCast(s, p, 0.5, D3(1, 0, 0), 1e9, h);
      },
  };
  for (int i = 0; i < 200; ++i) {
    const bool box = i % 2 == 0;
    const std::size_t asked = std::size_t(i / 2) % first.size();
    Shape reused;
    build(reused, box, w.Pose());
    first[asked](reused, ToD(w.Point(6)));
    const Matrix4x4 now = w.Pose();
    build(reused, box, now);
    Shape fresh;
    build(fresh, box, now);
    // Points near the shape, aimed through it, so that each test has something to find.
    const D3 p = ToD(fresh.bounds.center + w.Point(3));
    const D3 d = glm::normalize(ToD(fresh.bounds.center + w.Point(1)) - p);
    const Answers a = ask(reused, p, d), b = ask(fresh, p, d);
    const std::string where = "case " + std::to_string(i) + ", asked " + std::to_string(asked);
    EXPECT_EQ(a.inside, b.inside) << where;
    EXPECT_EQ(a.closest, b.closest) << where;
    EXPECT_EQ(a.distance, b.distance) << where;
    EXPECT_EQ(a.ray, b.ray) << where;
    EXPECT_EQ(a.sweep, b.sweep) << where;
    if (a.ray && b.ray) {
      EXPECT_EQ(a.ray_hit.t, b.ray_hit.t) << where;
      EXPECT_EQ(a.ray_hit.normal, b.ray_hit.normal) << where;
    }
    if (a.sweep && b.sweep) {
      EXPECT_EQ(a.sweep_hit.t, b.sweep_hit.t) << where;
      EXPECT_EQ(a.sweep_hit.point, b.sweep_hit.point) << where;
    }
  }
}

// The quick test before a box's sphere cast: a sweep that comes within the radius of the box is
// never turned down, however closely it grazes, for plain and sheared boxes; clear ones mostly are.
TEST(PhysicsGeometryTest, TheBoxSweepTestNeverTurnsDownASweepThatTouches) {
  World w;
  int turned_down = 0;
  for (int i = 0; i < 1500; ++i) {
    Shape s;
    const Matrix4x4 m = i % 2 ? w.Pose() : w.Pose() * w.Pose();  // a product of two poses shears
    MakeBox(s, m, w.Point(0.5f), Vector3(w.Uniform(0.2f, 3), w.Uniform(0.2f, 3), w.Uniform(0.2f, 3)));
    const D3 o = ToD(s.bounds.center + w.Point(10));
    const D3 d = glm::normalize(ToD(s.bounds.center + w.Point(4)) - o);
    const double max_t = i % 3 == 0 ? 1e9 : w.Uniform(0.f, 20.f);
    // The distance to a convex shape along a line is convex: its least value on [0, max_t].
    double lo = 0, hi = std::min(max_t, 1e3);
    for (int k = 0; k < 300; ++k) {
      const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
      if (DistanceTo(s, o + d * a) < DistanceTo(s, o + d * b)) {
        hi = b;
      } else {
        lo = a;
      }
    }
    const double nearest = DistanceTo(s, o + d * lo);
    for (const double by : {1e-4, 1e-2, 0.5, -1e-2, -0.5}) {
      const double r = nearest + by;
      if (r < 0) continue;
      const bool may = SweepMayMeetBox(s, o, r, d, max_t);
      if (by > 0) {
        EXPECT_TRUE(may) << i << " passes " << nearest << " from a sphere of " << r;
      }
      if (!may) ++turned_down;
    }
  }
  EXPECT_GT(turned_down, 300);
}

TEST(PhysicsGeometryTest, GjkAgreesWithTheClosestPoint) {
  World w;
  std::vector<D3> storage;
  std::vector<Convex> pieces;
  for (int i = 0; i < 400; ++i) {
    const Shape s = RandomShape(w, i);
    D3 p = ToD(w.Point(6));
    Pieces(s, storage, pieces);
    Convex point{&p, 1, 0.0, D3(0)};
    double best = 1e18;
    bool overlap = false;
    for (const Convex& piece : pieces) {
      const Closest c = Gjk(piece, point);
      overlap = overlap || c.overlap || c.distance <= piece.radius;
      if (!c.overlap) best = std::min(best, c.distance - piece.radius);
    }
    const double d = DistanceTo(s, p);
    if (d == 0) {
      EXPECT_TRUE(overlap) << i;
    } else {
      EXPECT_FALSE(overlap) << i;
      EXPECT_NEAR(best, d, 1e-6 * (1 + d)) << i;
    }
  }
}

// The quick test that lets the step skip Gjk: whenever it calls two pieces apart beyond a gap,
// Gjk finds them apart beyond it too; and it does call far pieces apart.
TEST(PhysicsGeometryTest, ApartBeyondNeverPartsWhatGjkFindsWithinTheGap) {
  World w;
  std::vector<D3> sa, sb;
  std::vector<Convex> pa, pb;
  int parted = 0, near_parted = 0;
  for (int i = 0; i < 600; ++i) {
    const Shape a = RandomShape(w, i);
    Shape b = RandomShape(w, i / 4 + 1);
    Pieces(a, sa, pa);
    Pieces(b, sb, pb);
    const D3 shift = ToD(w.Point(4));  // moves b by its pieces' offset
    for (const Convex& x : pa)
      for (Convex y : pb) {
        y.offset = shift;
        const Closest c = Gjk(x, y);
        const double core = c.overlap ? 0.0 : c.distance;
        for (const double gap : {0.0, 0.01, 0.5, 2.0, -1e-5}) {
          if (!ApartBeyond(x, y, gap)) continue;
          ++parted;
          if (core < gap + 0.5) ++near_parted;
          EXPECT_FALSE(c.overlap) << i << " gap " << gap;
          EXPECT_GT(core, gap) << i << " gap " << gap;
        }
      }
  }
  EXPECT_GT(parted, 500);
  EXPECT_GT(near_parted, 50);  // also pieces not far beyond the gap
}

bool SameClosest(const Closest& x, const Closest& y) {
  return x.overlap == y.overlap && std::memcmp(&x.distance, &y.distance, sizeof x.distance) == 0 &&
         std::memcmp(&x.pa, &y.pa, sizeof x.pa) == 0 && std::memcmp(&x.pb, &y.pb, sizeof x.pb) == 0;
}

// Casts turn boxes down with MayMeet before Meets: it may only turn down what Meets does, also for
// boxes just touching the sweep, far from the origin, and for endless sweeps.
TEST(PhysicsGeometryTest, MayMeetTurnsDownOnlyWhatMeetsDoes) {
  World w;
  int turned_down = 0, close_calls = 0;
  for (int i = 0; i < 3000; ++i) {
    const float far = i % 3 == 0 ? 1e5f : 50.f;
    const D3 o = ToD(w.Point(far));
    const D3 d = i % 7 == 0 ? D3(0, 0, 1) : glm::normalize(ToD(w.Point(1)) + D3(1e-3));
    const double max_t = i % 5 == 0 ? 1e300 : w.Uniform(0, 40);
    const double grow = i % 2 ? 0.0 : w.Uniform(0, 3);
    const RayProbe probe(o, d, max_t, grow);
    Vector3 lo = engine::geom::ToF(o) + w.Point(60), hi = lo + glm::abs(w.Point(10));
    if (i % 4 == 1) {
      // Just at the sweep box's side, either way.
      const int k = i % 3;
      const float edge = float(i % 8 < 4 ? probe.sweep_hi[k] : probe.sweep_lo[k]);
      const float size = hi[k] - lo[k];
      lo[k] = i % 8 < 4 ? std::nextafter(edge, i % 16 < 8 ? 1e30f : -1e30f) : edge - size;
      hi[k] = i % 8 < 4 ? lo[k] + size : std::nextafter(edge, i % 16 < 8 ? -1e30f : 1e30f);
      ++close_calls;
    }
    engine::Bounds b;
    b.SetMinMax(lo, hi);
    const bool may = probe.MayMeet(b.min(), b.max());
    if (!may) ++turned_down;
    if (probe.Meets(b)) {
      EXPECT_TRUE(may) << i;
    }
  }
  EXPECT_GT(turned_down, 500);
  EXPECT_GT(close_calls, 500);
}


// The memo answers a pair asked the other way round from what it kept: Gjk then must give the
// same answer with the nearest points swapped, bit for bit, and ApartBeyond the same answer.
TEST(PhysicsGeometryTest, TestsTheOtherWayRoundGiveTheMirroredAnswer) {
  World w;
  std::vector<D3> sa, sb;
  std::vector<Convex> pa, pb;
  int overlaps = 0, parted = 0;
  for (int i = 0; i < 800; ++i) {
    const Shape a = RandomShape(w, i);
    const Shape b = RandomShape(w, i / 4 + 1);
    Pieces(a, sa, pa);
    Pieces(b, sb, pb);
    for (const Convex& x : pa)
      for (Convex y : pb) {
        y.offset = ToD(w.Point(i % 2 ? 1.f : 4.f));
        Closest there = Gjk(x, y);
        const Closest back = Gjk(y, x);
        std::swap(there.pa, there.pb);
        EXPECT_TRUE(SameClosest(there, back)) << i;
        overlaps += back.overlap;
        for (const double gap : {-1e-5, 0.0, 0.01, 1.0}) {
          EXPECT_EQ(ApartBeyond(x, y, gap), ApartBeyond(y, x, gap)) << i << " gap " << gap;
          parted += ApartBeyond(x, y, gap);
        }
      }
  }
  EXPECT_GT(overlaps, 100);
  EXPECT_GT(parted, 500);
}

// The step asks the memo instead of ApartBeyond and Gjk: its answers must be theirs bit for bit,
// whatever the order of the gaps, for copies of the cores elsewhere in memory, after a core
// changed in place, and once more pairs went through than it keeps.
TEST(PhysicsGeometryTest, PieceMemoAnswersAsTheTestsDo) {
  World w;
  struct Case {
    Shape a, b;
    D3 shift;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 40; ++i) cases.push_back({RandomShape(w, i), RandomShape(w, i / 4 + 1), ToD(w.Point(3))});
  const std::vector<std::vector<double>> gap_orders = {
      {-1e-5, 0.01, 0.0}, {0.01, 0.0, -1e-5}, {2.0, 0.5, 0.0, 3.0}, {0.0, 0.0, 1e-3, -2.0}};
  PieceMemo memo;
  std::vector<D3> sa, sb;
  std::vector<Convex> pa, pb;
  int parted = 0, kept = 0;
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < cases.size(); ++i) {
      Pieces(cases[i].a, sa, pa);
      Pieces(cases[i].b, sb, pb);
      for (const Convex& x : pa)
        for (Convex y : pb) {
          y.offset = cases[i].shift;
          const std::vector<double>& gaps = gap_orders[(i + std::size_t(round)) % gap_orders.size()];
          // Twice in a row (the second answers from what the first kept), the second time from a
          // copy of the points.
          for (int copy = 0; copy < 2; ++copy) {
            std::vector<D3> moved(y.pts, y.pts + y.count);
            Convex z = y;
            if (copy) z.pts = moved.data();
            for (const double gap : gaps) {
              const bool fresh = ApartBeyond(x, z, gap);
              EXPECT_EQ(memo.ApartBeyond(x, z, gap), fresh) << i << " gap " << gap;
              parted += fresh;
            }
            EXPECT_TRUE(SameClosest(memo.Gjk(x, z), Gjk(x, z))) << i;
            // The other way round.
            EXPECT_TRUE(SameClosest(memo.Gjk(z, x), Gjk(z, x))) << i;
            for (const double gap : gaps) EXPECT_EQ(memo.ApartBeyond(z, x, gap), ApartBeyond(z, x, gap)) << i;
            kept += copy;
          }
          // A core changed in place is a new core.
          std::vector<D3> changed(y.pts, y.pts + y.count);
          changed[0] += D3(0.25, 0, 0);
          Convex z = y;
          z.pts = changed.data();
          EXPECT_TRUE(SameClosest(memo.Gjk(x, z), Gjk(x, z))) << i;
          changed[0] -= D3(0.5, 0, 0);
          EXPECT_TRUE(SameClosest(memo.Gjk(z, x), Gjk(z, x))) << i;
          EXPECT_TRUE(SameClosest(memo.Gjk(x, z), Gjk(x, z))) << i;
          for (const double gap : gaps) EXPECT_EQ(memo.ApartBeyond(x, z, gap), ApartBeyond(x, z, gap)) << i;
        }
    }
  EXPECT_GT(parted, 50);
  EXPECT_GT(kept, 100);
}

TEST(PhysicsGeometryTest, PushOutSeparatesFootprints) {
  World w;
  std::vector<D3> sa, sb;
  std::vector<Convex> pa, pb;
  int pushed = 0;
  for (int i = 0; i < 300; ++i) {
    // Upright shapes (yaw only), as ships and islands stand on the sea.
    Shape a, b;
    MakeBox(a, engine::TRS(Vector3(w.Uniform(-2, 2), 0, w.Uniform(-2, 2)), engine::Euler(0, w.Uniform(0, 360), 0),
                           Vector3(1)),
            Vector3(0), Vector3(w.Uniform(1, 3), 1, w.Uniform(1, 6)));
    if (i % 2) {
      MakePrism(b, engine::TRS(Vector3(0), engine::Euler(0, w.Uniform(0, 360), 0), Vector3(1)), Notched(), -1, 2);
    } else {
      MakeCapsule(b, engine::TRS(Vector3(w.Uniform(-1, 1), 0, 0), engine::quat::identity, Vector3(1)), Vector3(0),
                  w.Uniform(0.5f, 1.5f), 4, 1);
    }
    Pieces(a, sa, pa);
    Pieces(b, sb, pb);
    for (const Convex& x : pa)
      for (const Convex& y : pb) {
        if (!Gjk(x, y).overlap && Gjk(x, y).distance >= x.radius + y.radius) continue;
        D2 dir;
        double depth;
        if (!Penetration2D(x, y, 0, dir, depth)) continue;
        ++pushed;
        EXPECT_NEAR(glm::length(dir), 1, 1e-9);
        Convex moved = x;
        moved.offset = D3(dir.x, 0, dir.y) * (depth + 1e-6);
        const Closest c = Gjk(moved, y);
        EXPECT_FALSE(c.overlap) << i;
        EXPECT_GE(c.distance, y.radius - 1e-7) << i;
        // And not further than needed: a shorter push leaves them overlapping.
        moved.offset = D3(dir.x, 0, dir.y) * (depth * 0.98);
        const Closest c2 = Gjk(moved, y);
        EXPECT_TRUE(c2.overlap || c2.distance < y.radius) << i;
      }
  }
  EXPECT_GT(pushed, 100);
}

TEST(PhysicsGeometryTest, OutlinesAreCheckedAndSplit) {
  Outline o;
  std::string error;
  EXPECT_TRUE(MakeOutline({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, o, error));  // closing copy dropped
  EXPECT_EQ(o.points.size(), 4u);
  EXPECT_EQ(o.pieces.size(), 1u);  // convex: one piece
  double area = 0;  // turned counter-clockwise in (x, z)
  for (std::size_t i = 0; i < o.points.size(); ++i) {
    const Vector2 a = o.points[i], b = o.points[(i + 1) % o.points.size()];
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_GT(area, 0);
  EXPECT_TRUE(MakeOutline({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, o, error));
  EXPECT_EQ(o.pieces.size(), 4u);  // triangles of the concave outline
  EXPECT_FALSE(MakeOutline({{0, 0}, {2, 0}, {0, 1}, {1, 2}}, o, error));
  EXPECT_NE(error.find("cross"), std::string::npos);
  EXPECT_FALSE(MakeOutline({{0, 0}, {1, 0}, {NAN, 1}}, o, error));
  EXPECT_EQ(CirclePoints(2, 4)[1].y, 2.f);
}

}  // namespace
