/*
 * Checks the engine's vector, quaternion and scalar math against hand-worked answers, geometric
 * identities and, for the Euler conversions, reference versions compared bit for bit. Two
 * predicate formatters sit behind the vector and rotation macros; they measure with Distance and
 * Angle and print through EulerAngles, all from the header under test, so a break in one of those
 * can fail many tests at once. Exact comparison is used where a result must be exact, and small
 * tolerances where float rounding is expected. The tests share no mutable state, so they can run
 * in any order; velocities carried between SmoothDamp calls are locals of their test.
 */
#include "engine/math.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Tolerance checks for vectors and rotations; rotations compare as orientations (q and -q agree).
std::string Show(const Vector3& v) {
  std::ostringstream os;
  // Nine significant digits are enough to tell any two different floats apart, so two values that
  // compare unequal never print alike.
  os.precision(9);
  os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return os.str();
}

std::string Show(const Quaternion& q) {
  std::ostringstream os;
  os.precision(9);
  // Prints w first, matching the constructor order, so the numbers can be pasted back into
  // Quaternion(w, x, y, z). The Euler angles come from EulerAngles itself, so trust the raw
  // components when that function is the one failing.
  os << "q(w " << q.w << ", x " << q.x << ", y " << q.y << ", z " << q.z << ") euler " << Show(EulerAngles(q));
  return os.str();
}

::testing::AssertionResult VecNear(const char* a_expr, const char* b_expr, const char*, const Vector3& a,
                                   const Vector3& b, float tolerance) {
  const float d = Distance(a, b);
  // Success needs d <= tolerance to hold, so a NaN in either vector makes the comparison false and
  // ends in the failure branch. With a tolerance of 0 the computed distance must be exactly 0.
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a_expr << " = " << Show(a) << " and " << b_expr << " = " << Show(b)
                                       << " differ by " << d << " > " << tolerance;
}

::testing::AssertionResult SameRotation(const char* a_expr, const char* b_expr, const char*, const Quaternion& a,
                                        const Quaternion& b, float tolerance_degrees) {
  const float angle = Angle(a, b);
  // Compares the angle between orientations instead of the components, because q and -q differ in
  // all four numbers yet turn vectors the same way. As in VecNear, a NaN angle counts as a
  // failure.
  if (angle <= tolerance_degrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a_expr << " = " << Show(a) << " and " << b_expr << " = " << Show(b)
                                       << " are " << angle << " degrees apart > " << tolerance_degrees;
}

// EXPECT_PRED_FORMAT3 passes the source text of the three arguments first and then their values,
// which is why the formatters take three strings, the last of them unnamed.
#define EXPECT_VEC3_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(VecNear, a, b, tol)
#define EXPECT_SAME_ROTATION(a, b, tol_degrees) EXPECT_PRED_FORMAT3(SameRotation, a, b, tol_degrees)

// An absolute tolerance meant for vectors of about unit length, where neighbouring floats are
// roughly 1e-7 apart. Larger coordinates need a looser one, as the 1e-4 in the matrix round trips
// shows.
constexpr float kTol = 1e-5f;

// --- convention -------------------------------------------------------------------------------

TEST(MathConvention, YawPitchRollDirections) {
  // Yaw grows clockwise seen from above: +90 turns forward to the right.
  EXPECT_VEC3_NEAR(Euler(0, 90, 0) * vec3::forward, vec3::right, kTol);
  EXPECT_VEC3_NEAR(Euler(0, -90, 0) * vec3::forward, vec3::left, kTol);
  EXPECT_VEC3_NEAR(Euler(0, 180, 0) * vec3::forward, vec3::back, kTol);
  // Positive pitch looks down.
  EXPECT_VEC3_NEAR(Euler(90, 0, 0) * vec3::forward, vec3::down, kTol);
  EXPECT_VEC3_NEAR(Euler(-90, 0, 0) * vec3::forward, vec3::up, kTol);
  // Positive roll lifts the right side.
  EXPECT_VEC3_NEAR(Euler(0, 0, 90) * vec3::right, vec3::up, kTol);
  EXPECT_VEC3_NEAR(Euler(0, 0, 90) * vec3::up, vec3::left, kTol);
  // AngleAxis about the same axes agrees.
  EXPECT_SAME_ROTATION(AngleAxis(90, vec3::up), Euler(0, 90, 0), 1e-4f);
  EXPECT_SAME_ROTATION(AngleAxis(90, vec3::right), Euler(90, 0, 0), 1e-4f);
  // The axis is three units long to show that its length does not affect the angle.
  EXPECT_SAME_ROTATION(AngleAxis(90, vec3::forward * 3.f), Euler(0, 0, 90), 1e-4f);
  EXPECT_SAME_ROTATION(AngleAxis(90, vec3::zero), Identity(), 0.f);
}

TEST(MathConvention, EulerAppliesZThenXThenY) {
  // Roll first turns up into left, then yaw turns left into forward. Any other order differs.
  EXPECT_VEC3_NEAR(Euler(0, 90, 90) * vec3::up, vec3::forward, kTol);
  // Pitch first turns forward into down, which yaw then leaves alone.
  EXPECT_VEC3_NEAR(Euler(90, 90, 0) * vec3::forward, vec3::down, kTol);
  // The last triple has a pitch of 400, more than a full turn, which must act like 40. The 80
  // degree pitch with a 200 degree roll would expose a wrong order clearly.
  const Vector3 angles[] = {{10, 20, 30}, {-45, 170, 5}, {80, -30, 200}, {400, 15, -75}};
  for (const Vector3& e : angles) {
    SCOPED_TRACE(Show(e));
    // In a quaternion product the rightmost factor acts on the vector first, so this reads z, then
    // x, then y.
    const Quaternion composed = AngleAxis(e.y, vec3::up) * AngleAxis(e.x, vec3::right) * AngleAxis(e.z, vec3::forward);
    EXPECT_SAME_ROTATION(Euler(e), composed, 1e-3f);
  }
}

TEST(MathConvention, QuaternionTimesVectorMatchesItsMatrixAndTRS) {
  const Quaternion q = Euler(25, 140, -60);
  const Vector3 v(0.3f, -2.f, 5.f);
  EXPECT_VEC3_NEAR(q * v, Vector3(glm::mat4_cast(q) * Vector4(v, 0.f)), kTol);
  EXPECT_VEC3_NEAR(Inverse(q) * (q * v), v, kTol);

  const Vector3 p(10, 2, -4);
  // Scale acts first, then rotation, then translation: forward (0, 0, 1) becomes (0, 0, 2), yaw 90
  // turns it into (2, 0, 0), and adding p gives (12, 2, -4). TransformVector stops before the
  // translation and gives (2, 0, 0).
  const Matrix4x4 m = TRS(p, Euler(0, 90, 0), Vector3(2.f));
  EXPECT_VEC3_NEAR(TransformPoint(m, vec3::forward), p + 2.f * vec3::right, kTol);
  EXPECT_VEC3_NEAR(TransformVector(m, vec3::forward), 2.f * vec3::right, kTol);
  const Vector3 w(-3.5f, 7.f, 0.25f);
  EXPECT_VEC3_NEAR(InverseTransformPoint(m, TransformPoint(m, w)), w, 1e-4f);
  EXPECT_VEC3_NEAR(InverseTransformVector(m, TransformVector(m, w)), w, 1e-4f);
}

// --- Euler read-back --------------------------------------------------------------------------

void ExpectIn360(const Vector3& e) {
  // The range is half open: 0 is allowed but 360 is not, so a full turn has one spelling.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(e[i], 0.f) << Show(e);
    EXPECT_LT(e[i], 360.f) << Show(e);
  }
}

TEST(MathEuler, ReadBackTable) {
  struct Case {
    Vector3 in;
    Vector3 expected;  // canonical read-back
  };
  // Whole turns drop out: 370 - 360 = 10, 725 - 720 = 5, -400 + 720 = 320. A pitch of 120 becomes
  // 180 - 120 = 60 with 180 added to yaw and roll, so yaw 10 reads 190. At the poles {90, 30, 10}
  // gives yaw 30 - 10 = 20, and {-90, 30, 10} gives 30 + 10 = 40.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{370, 725, -400}, {10, 5, 320}},
      {{89, 10, 20}, {89, 10, 20}},
      {{-89.5f, 200, 359}, {270.5f, 200, 359}},
      {{0, 359.9f, 0}, {0, 359.9f, 0}},
      {{0, -0.001f, 0}, {0, 359.999f, 0}},
      // Pitch beyond 90 reads back as the same orientation with yaw and roll turned over.
      {{180, 0, 0}, {0, 180, 180}},
      {{120, 10, 0}, {60, 190, 180}},
      // Poles: roll folds into yaw (yaw - roll looking down, yaw + roll looking up).
      {{90, 30, 10}, {90, 20, 0}},
      {{-90, 30, 10}, {270, 40, 0}},
      {{90, 0, 0}, {90, 0, 0}},
      {{270, 90, 0}, {270, 90, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Euler" + Show(c.in));
    const Vector3 e = EulerAngles(Euler(c.in));
    ExpectIn360(e);
    // DeltaAngle measures round the circle, so 359.9999 and 0 count as 0.0001 apart and not as
    // almost a full turn.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(c.expected[i], e[i]), 0.f, 2e-3f) << Show(e);
    EXPECT_SAME_ROTATION(Euler(e), Euler(c.in), 1e-3f);
  }
  EXPECT_EQ(EulerAngles(Identity()), vec3::zero);
}

TEST(MathEuler, RoundTripsOverAGrid) {
  // The 15 degree pitch step lands on -90 and 90, so the grid covers both poles as well as pitches
  // beyond them, where the read-back has to turn yaw and roll over.
  for (int x = -180; x <= 180; x += 15) {
    for (int y = -360; y <= 360; y += 45) {
      for (int z = -180; z <= 180; z += 30) {
        const Quaternion q = Euler(float(x), float(y), float(z));
        const Vector3 e = EulerAngles(q);
        SCOPED_TRACE(Show(Vector3(x, y, z)) + " -> " + Show(e));
        ExpectIn360(e);
        EXPECT_SAME_ROTATION(Euler(e), q, 2e-3f);
        // Read-back is a fixed point: reading the rebuilt rotation gives the same angles.
        const Vector3 again = EulerAngles(Euler(e));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(e[i], again[i]), 0.f, 2e-3f);
      }
    }
  }
}

TEST(MathEuler, NearPolesStayAccurate) {
  const float pitches[] = {89.9f, 89.99f, -89.9f, -89.99f};
  for (float p : pitches) {
    SCOPED_TRACE(p);
    const Vector3 e = EulerAngles(Euler(p, 37, 12));
    // Compares rotations, not angles: close to a pole yaw and roll nearly cancel or add, so each
    // may be off by much more than the orientation they produce together.
    EXPECT_SAME_ROTATION(Euler(e), Euler(p, 37, 12), 2e-3f);
  }
}

// The game reads headings alone; they must be the very bits EulerAngles gives, at the poles,
// for unnormalised and null quaternions too, or a replay drifts.
TEST(MathEuler, YawAloneIsTheSameBitsAsEulerAnglesY) {
  std::vector<Quaternion> cases = {Quaternion(0, 0, 0, 0), Quaternion(3, 0, 0, 0), Euler(90, 30, 0), Euler(-90, 200, 40),
                                   Euler(89.99999f, 10, 5)};
  // A yaw step of 37 does not divide 360, so most headings fall away from the round angles where
  // sines and cosines are 0 or 1.
  for (int x = -180; x <= 180; x += 30)
    for (int y = -360; y <= 360; y += 37)
      for (int z = -180; z <= 180; z += 60) cases.push_back(Euler(float(x), float(y), float(z)));
  const Quaternion q = Euler(20, 70, 5);
  // Scaling all four components by 3 keeps the rotation but breaks unit length, so both readers
  // must normalise in the same way to agree.
  cases.push_back(Quaternion(q.w * 3.f, q.x * 3.f, q.y * 3.f, q.z * 3.f));
  for (const Quaternion& c : cases) {
    SCOPED_TRACE(Show(EulerAngles(c)));
    const float a = EulerAngles(c).y, b = EulerYaw(c);
    // memcmp is stricter than ==: it tells 0 from -0, which matters here because the two functions
    // must be interchangeable to the last bit.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " vs " << b;
  }
}

// The general forms, written out step by step: every angle wrapped by fmod, every half-angle sine
// and cosine computed. The shortcuts for angles within a turn and for zero angles must give the
// very same bits, or a replay drifts.
Quaternion GeneralEuler(float x, float y, float z) {
  auto half = [](float d, float& s, float& c) {
    // The fmod drops whole turns and keeps the sign: 720.5 becomes 0.5 and -725 becomes -5. It
    // must come before halving, because 360 degrees halves to 180 and would give -1 for w instead
    // of 1: the same rotation, but different bits. An infinite angle turns into NaN here.
    const float h = std::fmod(d, 360.f) * Mathf::Deg2Rad * 0.5f;
    s = std::sin(h);
    c = std::cos(h);
  };
  float sx, cx, sy, cy, sz, cz;
  half(x, sx, cx);
  half(y, sy, cy);
  half(z, sz, cz);
  // The products with 0.f are left in on purpose. They settle the sign of zero components and
  // spread a NaN from one angle into the others, and the bit comparison against Euler sees the
  // former.
  return Quaternion(cy, 0.f, sy, 0.f) * Quaternion(cx, sx, 0.f, 0.f) * Quaternion(cz, 0.f, 0.f, sz);
}

Vector3 GeneralEulerAngles(const Quaternion& q) {
  auto wrap = [](double degrees) {
    double r = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its input, so a negative angle needs one turn added: -30 becomes 330.
    if (r < 0.0) r += 360.0;
    const float f = static_cast<float>(r);
    // The range check has to follow the cast to float: -1e-9 becomes 359.999999999 as a double,
    // which rounds up to 360 as a float and must read 0. The test for zero also turns -0 into +0.
    return (f >= 360.f || f == 0.f) ? 0.f : f;
  };
  double w = q.w, x = q.x, y = q.y, z = q.z;
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  // Written as a negated comparison so that a NaN length is caught along with a null one. Without
  // this the division below would fill the angles with NaN.
  if (!(n > 1e-12)) return vec3::zero;
  w /= n, x /= n, y /= n, z /= n;
  // fx, fy and fz are the components of the forward vector turned by q. Their horizontal length is
  // the cosine of the pitch, and it reaches 0 when looking straight up or down.
  const double fx = 2.0 * (x * z + w * y), fz = 1.0 - 2.0 * (x * x + y * y);
  const double horizontal = std::sqrt(fx * fx + fz * fz);
  const double fy = 2.0 * (y * z - w * x);
  // fy is negated because a positive pitch looks down. The second argument is never negative, so
  // pitch stays within -90 to 90 before wrapping.
  const double pitch = std::atan2(-fy, horizontal);
  double yaw, roll = 0.0;
  // Away from the poles the heading of forward gives yaw, and the heights of the turned right and
  // up vectors give roll. Both pairs shrink towards (0, 0) as horizontal does, so below the
  // threshold their angles would be noise.
  if (horizontal > 1e-6) {
    yaw = std::atan2(fx, fz);
    roll = std::atan2(2.0 * (x * y + w * z), 1.0 - 2.0 * (x * x + z * z));
  } else {
    // At a pole forward has no heading, so yaw is read from the turned right vector and roll stays
    // 0. Pitch 90, yaw 30, roll 10 therefore reads as yaw 20.
    yaw = std::atan2(-2.0 * (x * z - w * y), 1.0 - 2.0 * (y * y + z * z));
  }
  constexpr double k = 57.295779513082320876798154814105;
  return {wrap(pitch * k), wrap(yaw * k), wrap(roll * k)};
}

template <class T>
bool SameBits(const T& a, const T& b) {
  // Inside the unnamed namespace this template hides the one of the same name in math.h, so
  // unqualified calls here are not ambiguous. Comparing bytes separates 0 from -0 and accepts two
  // NaNs when their bit patterns match, neither of which == does.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(MathEuler, ShortcutsGiveTheBitsOfTheGeneralForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Zeros of both signs, either side of a full turn, far outside it, the poles and non-numbers.
  const std::vector<float> singles = {0.f,    -0.f,      1e-30f,  -1e-30f, 90.f,     -90.f,  180.f,  -180.f,
                                      270.f,  359.9999f, 360.f,   -360.f,  360.0001f, 720.5f, -725.f, 1e7f,
                                      -3e9f,  89.99999f, 90.00001f, 45.f,   nan,      inf,    -inf};
  std::vector<Vector3> angles;
  // Puts each value alone on one axis, where shortcuts for zero angles apply, and then beside
  // ordinary angles and negative zeros, where only part of a shortcut may be taken.
  for (float a : singles) {
    angles.push_back({0.f, a, 0.f});
    angles.push_back({a, 0.f, 0.f});
    angles.push_back({0.f, 0.f, a});
    angles.push_back({a, 37.f, -0.f});
    angles.push_back({-0.f, a, a});
  }
  for (int x = -450; x <= 450; x += 45)
    for (int y = -400; y <= 400; y += 50)
      for (int z = -360; z <= 360; z += 120) angles.push_back({float(x), float(y), float(z)});
  for (const Vector3& e : angles) {
    SCOPED_TRACE(Show(e));
    const Quaternion fast = Euler(e), general = GeneralEuler(e.x, e.y, e.z);
    EXPECT_TRUE(SameBits(fast, general)) << Show(fast) << " vs " << Show(general);
    // Angles that are NaN or infinite are compared through Euler alone; the read-back is checked
    // for finite input.
    if (std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)) {
      // Both readers get the same reference quaternion, so a difference in Euler cannot also show
      // up as a failure of EulerAngles.
      const Vector3 back = EulerAngles(general), expected = GeneralEulerAngles(general);
      EXPECT_TRUE(SameBits(back, expected)) << Show(back) << " vs " << Show(expected);
      const float yaw = EulerYaw(general);
      EXPECT_TRUE(SameBits(yaw, expected.y)) << yaw << " vs " << expected.y;
    }
  }
  // Raw quaternions: unnormalised, null, straight up and down with signed zeros, half turns.
  for (const Quaternion& q : {Quaternion(0, 0, 0, 0), Quaternion(3, 0, 0, 0), Quaternion(-0.f, 0, 1, -0.f),
                              Quaternion(0, 0, -1, 0), Quaternion(0.5f, -0.5f, 0.5f, 0.5f),
                              Quaternion(0.70710677f, -0.70710677f, 0, 0), Quaternion(1e-20f, 1e-20f, 0, 0)}) {
    // Quaternion(0.5, -0.5, 0.5, 0.5) looks straight up: its forward is (0, 1, 0), so it takes the
    // pole branch and reads (270, 90, 0). The one with length about 1.4e-20 falls under the null
    // limit and reads as zero angles.
    SCOPED_TRACE(Show(q));
    EXPECT_TRUE(SameBits(EulerAngles(q), GeneralEulerAngles(q)));
    const float yaw = EulerYaw(q), expected = GeneralEulerAngles(q).y;
    EXPECT_TRUE(SameBits(yaw, expected)) << yaw << " vs " << expected;
  }
}

TEST(MathEuler, UnnormalisedQuaternionReadsAsItsRotation) {
  Quaternion q = Euler(20, 70, 5);
  q = Quaternion(q.w * 3.f, q.x * 3.f, q.y * 3.f, q.z * 3.f);
  EXPECT_VEC3_NEAR(EulerAngles(q), Vector3(20, 70, 5), 1e-3f);
}

// --- LookRotation, FromToRotation, angles -----------------------------------------------------

TEST(MathLook, LookRotationMatchesYawAndPitch) {
  const Vector2 yaw_pitch[] = {{0, 0}, {90, 0}, {-90, 0}, {180, 0}, {45, 30}, {200, -60}, {-135, 80}, {10, -5}};
  // The pairs hold yaw in x and pitch in y, while Euler takes pitch first, hence the swapped order
  // below. Pitch stays within 80 degrees of level so that the default up is never parallel to the
  // direction.
  for (const Vector2& yp : yaw_pitch) {
    SCOPED_TRACE(Show(Vector3(yp.y, yp.x, 0)));
    const Quaternion expected = Euler(yp.y, yp.x, 0);
    const Vector3 dir = expected * vec3::forward;
    // The factor 7 here and the up of length 5 below show that only the directions matter.
    EXPECT_SAME_ROTATION(LookRotation(dir * 7.f), expected, 2e-3f);
    EXPECT_SAME_ROTATION(LookRotation(dir, Vector3(0, 5, 0)), expected, 2e-3f);
  }
}

TEST(MathLook, LookRotationUsesUpForRoll) {
  // Up towards the left is a roll of +90.
  EXPECT_SAME_ROTATION(LookRotation(vec3::forward, vec3::left), Euler(0, 0, 90), 1e-3f);
  // An up that is not perpendicular only chooses the plane.
  const Quaternion q = LookRotation(vec3::right, Vector3(2, 1, 0));
  // Removing the part of (2, 1, 0) that runs along forward (1, 0, 0) leaves (0, 1, 0), so the
  // result must have a plain upright up.
  EXPECT_VEC3_NEAR(q * vec3::forward, vec3::right, kTol);
  EXPECT_VEC3_NEAR(q * vec3::up, vec3::up, kTol);
}

TEST(MathLook, LookRotationDegenerateInputs) {
  EXPECT_SAME_ROTATION(LookRotation(vec3::zero), Identity(), 0.f);
  // A forward only 1e-7 long counts as zero, because its direction is too uncertain to use.
  EXPECT_SAME_ROTATION(LookRotation(Vector3(1e-7f, 0, 0)), Identity(), 0.f);
  // Up parallel to forward still points forward where asked.
  EXPECT_SAME_ROTATION(LookRotation(vec3::down), Euler(90, 0, 0), 1e-3f);
  EXPECT_SAME_ROTATION(LookRotation(vec3::up), Euler(-90, 0, 0), 1e-3f);
  EXPECT_VEC3_NEAR(LookRotation(vec3::forward, vec3::forward) * vec3::forward, vec3::forward, kTol);
  // A zero up has no plane to offer and is treated like a parallel one: forward still has to be
  // met, and the roll is not checked.
  EXPECT_VEC3_NEAR(LookRotation(vec3::right, vec3::zero) * vec3::forward, vec3::right, kTol);
}

TEST(MathLook, FromToRotationTurnsFromIntoTo) {
  struct Case {
    Vector3 from, to;
  };
  const Case cases[] = {
      {vec3::forward, vec3::right},          {vec3::up, Vector3(1, 1, 0)},         {Vector3(3, 0, 0), Vector3(0, 0, -2)},
      {Vector3(1, 2, 3), Vector3(-4, 0.5f, 2)}, {vec3::forward, vec3::back},        {vec3::right, vec3::left},
      {vec3::up, vec3::down},                {Vector3(1, 1, 1), Vector3(-1, -1, -1)}, {Vector3(2, 0, 0), Vector3(5, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.from) + " -> " + Show(c.to));
    const Quaternion q = FromToRotation(c.from, c.to);
    // Opposite directions have no single shortest axis, so those cases check where `from` lands
    // and how far it turned, not the axis chosen. Normalising both sides lets vectors of different
    // lengths be compared.
    EXPECT_VEC3_NEAR(q * Normalized(c.from), Normalized(c.to), 1e-5f);
    // Shortest: turns by exactly the angle between them.
    EXPECT_NEAR(Angle(Identity(), q), Angle(c.from, c.to), 1e-3f);
  }
  EXPECT_SAME_ROTATION(FromToRotation(vec3::zero, vec3::up), Identity(), 0.f);
  EXPECT_SAME_ROTATION(FromToRotation(vec3::up, vec3::zero), Identity(), 0.f);
}

TEST(MathAngles, VectorAngles) {
  EXPECT_NEAR(Angle(vec3::forward, vec3::right), 90.f, 1e-5f);
  // Neighbouring floats at 180 are about 1.5e-5 apart, so this tolerance accepts nothing but
  // exactly 180; near 90 it allows a single step.
  EXPECT_NEAR(Angle(vec3::forward, vec3::back), 180.f, 1e-5f);
  EXPECT_NEAR(Angle(vec3::forward, vec3::forward * 5.f), 0.f, 1e-5f);
  EXPECT_NEAR(Angle(Vector3(1, 0, 1), vec3::right), 45.f, 1e-4f);
  EXPECT_EQ(Angle(vec3::zero, vec3::right), 0.f);
  // Small angles keep their precision.
  EXPECT_NEAR(Angle(vec3::forward, Euler(0, 0.01f, 0) * vec3::forward), 0.01f, 1e-5f);

  EXPECT_NEAR(SignedAngle(vec3::forward, vec3::right, vec3::up), 90.f, 1e-5f);
  EXPECT_NEAR(SignedAngle(vec3::forward, vec3::left, vec3::up), -90.f, 1e-5f);
  EXPECT_NEAR(SignedAngle(vec3::forward, vec3::down, vec3::right), 90.f, 1e-5f);
  EXPECT_NEAR(SignedAngle(vec3::forward, Euler(0, -30, 0) * vec3::forward, vec3::up), -30.f, 1e-4f);
}

TEST(MathAngles, QuaternionAngles) {
  EXPECT_NEAR(Angle(Identity(), Euler(0, 10, 0)), 10.f, 1e-4f);
  EXPECT_NEAR(Angle(Euler(0, 350, 0), Identity()), 10.f, 1e-3f);
  EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 180, 0)), 180.f, 1e-4f);
  const Quaternion q = Euler(30, 60, 90);
  EXPECT_NEAR(Angle(q, -q), 0.f, 1e-4f);
  // The cosine of half of 0.05 degrees is about 1 - 9.5e-8, which a float near 1 can hardly hold.
  // An angle taken from the dot product alone would miss by several thousandths of a degree, so
  // the result must come from a more precise form.
  EXPECT_NEAR(Angle(q, q * AngleAxis(0.05f, vec3::up)), 0.05f, 1e-4f);
}

TEST(MathRotations, SlerpLerpAndRotateTowards) {
  const Quaternion a = Identity();
  const Quaternion b = Euler(0, 90, 0);
  EXPECT_SAME_ROTATION(Slerp(a, b, 0.5f), Euler(0, 45, 0), 1e-3f);
  EXPECT_SAME_ROTATION(Slerp(a, b, 0.25f), Euler(0, 22.5f, 0), 1e-3f);
  EXPECT_SAME_ROTATION(Slerp(a, b, 2.f), b, 1e-3f);
  EXPECT_SAME_ROTATION(Slerp(a, b, -1.f), a, 1e-3f);
  // Unclamped, t = 2 carries on at the same rate past b, from 90 to 180 degrees.
  EXPECT_SAME_ROTATION(SlerpUnclamped(a, b, 2.f), Euler(0, 180, 0), 1e-3f);
  // Takes the short way even when the quaternions lie in opposite hemispheres.
  EXPECT_SAME_ROTATION(Slerp(a, -b, 0.5f), Euler(0, 45, 0), 1e-3f);
  EXPECT_SAME_ROTATION(Slerp(Euler(0, 350, 0), Euler(0, 10, 0), 0.5f), Identity(), 1e-3f);
  EXPECT_SAME_ROTATION(Lerp(a, -b, 0.5f), Euler(0, 45, 0), 1e-3f);
  EXPECT_SAME_ROTATION(Lerp(a, b, 3.f), b, 1e-3f);
  // Blending the components alone would give a length of about 0.94 here, so this shows that Lerp
  // normalises its result.
  EXPECT_NEAR(glm::length(Lerp(a, b, 0.3f)), 1.f, 1e-6f);

  EXPECT_SAME_ROTATION(RotateTowards(a, b, 30.f), Euler(0, 30, 0), 1e-3f);
  EXPECT_SAME_ROTATION(RotateTowards(a, b, 500.f), b, 1e-3f);
  // Equal rotations have no angle between them to divide the step by; the input must come back
  // unchanged.
  EXPECT_SAME_ROTATION(RotateTowards(b, b, 5.f), b, 0.f);
}

// --- vectors ----------------------------------------------------------------------------------

TEST(MathVectors, MagnitudeAndNormalized) {
  EXPECT_FLOAT_EQ(Magnitude(Vector3(3, 4, 0)), 5.f);
  EXPECT_FLOAT_EQ(SqrMagnitude(Vector3(3, 4, 0)), 25.f);
  EXPECT_VEC3_NEAR(Normalized(Vector3(0, 0, 9)), vec3::forward, 0.f);
  // These lengths sit on either side of the 1e-5 limit in Normalized: 1e-6 gives the zero vector,
  // while 2e-5 below still gives a unit vector.
  EXPECT_EQ(Normalized(Vector3(1e-6f, 0, 0)), vec3::zero);
  EXPECT_EQ(Normalized(vec3::zero), vec3::zero);
  EXPECT_NEAR(Magnitude(Normalized(Vector3(2e-5f, 0, 0))), 1.f, 1e-6f);
  EXPECT_FLOAT_EQ(Distance(Vector2(1, 1), Vector2(4, 5)), 5.f);
  EXPECT_FLOAT_EQ(Dot(vec3::right, vec3::up), 0.f);
  EXPECT_VEC3_NEAR(Cross(vec3::up, vec3::forward), vec3::right, 0.f);
}

TEST(MathVectors, LerpMoveClampProject) {
  const Vector3 a(0, 0, 0), b(10, 0, 0);
  EXPECT_VEC3_NEAR(Lerp(a, b, 0.25f), Vector3(2.5f, 0, 0), kTol);
  EXPECT_VEC3_NEAR(Lerp(a, b, 1.5f), b, kTol);
  EXPECT_VEC3_NEAR(Lerp(a, b, -1.f), a, kTol);
  EXPECT_VEC3_NEAR(LerpUnclamped(a, b, 1.5f), Vector3(15, 0, 0), kTol);

  EXPECT_VEC3_NEAR(MoveTowards(a, b, 3.f), Vector3(3, 0, 0), kTol);
  EXPECT_EQ(MoveTowards(a, b, 30.f), b);  // never past, lands exactly
  EXPECT_EQ(MoveTowards(b, b, 1.f), b);
  // A negative distance moves away from the target. MoveTowards checks the sign before it compares
  // squares, since otherwise -30 would square to 900, exceed the gap of 100 and snap to the
  // target.
  EXPECT_VEC3_NEAR(MoveTowards(a, b, -2.f), Vector3(-2, 0, 0), kTol);

  EXPECT_VEC3_NEAR(ClampMagnitude(Vector3(3, 4, 0), 2.5f), Vector3(1.5f, 2, 0), kTol);
  EXPECT_EQ(ClampMagnitude(Vector3(0.3f, 0.4f, 0), 2.5f), Vector3(0.3f, 0.4f, 0));

  // The normal is 4 units long, so its length has to cancel out; otherwise the removed part would
  // not be exactly the 5 along up.
  EXPECT_VEC3_NEAR(ProjectOnPlane(Vector3(3, 5, -2), vec3::up * 4.f), Vector3(3, 0, -2), kTol);
  EXPECT_VEC3_NEAR(ProjectOnPlane(Vector3(3, 5, -2), vec3::zero), Vector3(3, 5, -2), kTol);
  EXPECT_VEC3_NEAR(Project(Vector3(3, 5, -2), vec3::up * 4.f), Vector3(0, 5, 0), kTol);
}

TEST(MathVectors, ConstantsFollowTheConvention) {
  EXPECT_EQ(vec3::forward, -vec3::back);
  EXPECT_EQ(vec3::up, -vec3::down);
  EXPECT_EQ(vec3::right, -vec3::left);
  EXPECT_EQ(vec3::one, Vector3(1.f));
  EXPECT_EQ(vec3::zero, Vector3(0.f));
  EXPECT_EQ(vec2::right, Vector2(1, 0));
  EXPECT_EQ(quat::identity * Vector3(1, 2, 3), Vector3(1, 2, 3));
}

// --- Mathf ------------------------------------------------------------------------------------

TEST(Mathf, RoundHalfToEven) {
  struct Case {
    float in;
    int out;
  };
  // 2.4999998 and 2.5000002 are the floats next to 2.5, so they must not be taken for ties.
  // 0.49999997 catches rounding by adding 0.5 and flooring, because that sum rounds up to 1 in
  // float. The values of size 1e10 lie outside int and must saturate.
  const Case cases[] = {
      {0.f, 0},       {0.5f, 0},     {1.5f, 2},         {2.5f, 2},           {3.5f, 4},
      {12.5f, 12},    {13.5f, 14},   {-0.5f, 0},        {-1.5f, -2},         {-2.5f, -2},
      {2.4999998f, 2}, {2.5000002f, 3}, {0.49999997f, 0}, {-3.7f, -4},      {1.2f, 1},
      {8388607.5f, 8388608}, {16777216.f, 16777216}, {1e10f, INT_MAX}, {-1e10f, INT_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
    // Round returns a float and does not saturate, so the out-of-range values and NaN have no
    // matching float answer in the table.
    if (!std::isnan(c.in) && std::fabs(c.in) < 1e9f) {
      EXPECT_EQ(Mathf::Round(c.in), float(c.out)) << c.in;
      EXPECT_EQ(Mathf::RoundToEven(c.in), float(c.out)) << c.in;
    }
  }
}

TEST(Mathf, FloorCeilAndSaturation) {
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::FloorToInt(2.9f), 2);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::CeilToInt(2.1f), 3);
  EXPECT_EQ(Mathf::FloorToInt(3e9f), INT_MAX);
  EXPECT_EQ(Mathf::CeilToInt(-Mathf::Infinity), INT_MIN);
  EXPECT_EQ(Mathf::FloorToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Mathf, AngleHelpers) {
  struct Case {
    float current, target, delta;
  };
  // Going from 10 to 350 is 340 forwards or 20 backwards, so the answer is -20. Exactly half a
  // turn is +180 whichever way it is written, which is why 0 to -180 also expects 180.
  const Case deltas[] = {
      {0, 90, 90},  {90, 0, -90}, {10, 350, -20}, {350, 10, 20},    {0, 180, 180},
      {0, -180, 180}, {0, 540, 180}, {720, 30, 30}, {-170, 170, -20}, {45, 45, 0},
  };
  for (const Case& c : deltas) EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << " -> " << c.target;

  // The result is not wrapped: half of the +20 step from 350 gives 360, not 0.
  EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.f, 1e-4f);
  EXPECT_NEAR(Mathf::LerpAngle(10, 350, 0.5f), 0.f, 1e-4f);
  EXPECT_NEAR(Mathf::LerpAngle(0, 90, 2.f), 90.f, 1e-4f);
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.f, 1e-4f);
  // The gap is 20 degrees, so a step of 50 reaches the target and returns it as given, 10 and not
  // 370.
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10.f, 1e-4f);
  EXPECT_NEAR(Mathf::MoveTowardsAngle(10, 350, 5), 5.f, 1e-4f);
}

TEST(Mathf, RepeatAndPingPong) {
  struct Case {
    float t, length, repeat;
  };
  const Case cases[] = {
      {370, 360, 10}, {-10, 360, 350}, {0, 360, 0}, {360, 360, 0}, {3.5f, 1, 0.5f}, {-0.5f, 2, 1.5f}, {725, 360, 5},
  };
  // Flooring makes negative input wrap upwards: -10 / 360 floors to -1, and -10 + 360 = 350. A t
  // equal to the length wraps to 0.
  for (const Case& c : cases) EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-4f) << c.t << " % " << c.length;

  EXPECT_NEAR(Mathf::PingPong(1.5f, 2), 1.5f, 1e-6f);
  // The pattern repeats after twice the length: 3 is 1 past the turning point at 2 and comes back
  // to 1, while 5 is 1 into the next period.
  EXPECT_NEAR(Mathf::PingPong(3, 2), 1.f, 1e-6f);
  EXPECT_NEAR(Mathf::PingPong(5, 2), 1.f, 1e-6f);
  EXPECT_NEAR(Mathf::PingPong(4, 2), 0.f, 1e-6f);
}

TEST(Mathf, ScalarHelpers) {
  EXPECT_EQ(Mathf::Sign(0.f), 1.f);
  EXPECT_EQ(Mathf::Sign(-0.f), 1.f);
  EXPECT_EQ(Mathf::Sign(-3.f), -1.f);
  EXPECT_EQ(Mathf::Clamp(5.f, 0.f, 2.f), 2.f);
  EXPECT_EQ(Mathf::Clamp(-5, 0, 2), 0);
  EXPECT_EQ(Mathf::Clamp01(1.5f), 1.f);
  // Mixed arguments work in float; integers alone stay integers.
  EXPECT_EQ(Mathf::Clamp(0.5f, 0, 1), 0.5f);
  EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
  static_assert(std::is_same_v<decltype(Mathf::Clamp(7, 0, 5)), int>);
  EXPECT_EQ(Mathf::Min(2, 1.5f), 1.5f);
  EXPECT_EQ(Mathf::Max(3, 4), 4);
  static_assert(std::is_same_v<decltype(Mathf::Max(3, 4)), int>);
  EXPECT_EQ(Mathf::Abs(-2.5), 2.5f);
  EXPECT_EQ(Mathf::Abs(-3), 3);
  EXPECT_EQ(Mathf::Lerp(0.05f, 1.f, 2.f), 1.f);
  EXPECT_EQ(Mathf::Lerp(0.05f, 1.f, -1.f), 0.05f);
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  EXPECT_EQ(Mathf::InverseLerp(10, 20, 50), 1.f);
  // Equal ends would mean dividing by zero, so 0 is returned whatever the value.
  EXPECT_EQ(Mathf::InverseLerp(3, 3, 50), 0.f);
  EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.f);
  EXPECT_EQ(Mathf::MoveTowards(0, -10, 30), -10.f);
  EXPECT_EQ(Mathf::Min({3.f, -1.f, 2.f}), -1.f);
  EXPECT_EQ(Mathf::Max({3.f, -1.f, 2.f}), 3.f);
  EXPECT_EQ(Mathf::Max({}), 0.f);
  EXPECT_NEAR(Mathf::Atan2(1, 1) * Mathf::Rad2Deg, 45.f, 1e-5f);
  EXPECT_NEAR(Mathf::Sin(90 * Mathf::Deg2Rad), 1.f, 1e-7f);

  EXPECT_TRUE(Mathf::Approximately(1.f, 1.f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.f, 1.00001f));
  EXPECT_TRUE(Mathf::Approximately(0.f, Mathf::Epsilon));
  // The tolerance grows with the numbers: 0.5 in a million is a relative 5e-7 and passes, while
  // 1e-5 beside 1 does not.
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
  float value = 0.f, velocity = 0.f;
  float previous = value;
  // 600 steps of 1/60 s make 10 s, over 30 smooth times, so the value has settled by the end. The
  // assertions stop at the first bad step because later ones build on its value and velocity.
  for (int i = 0; i < 600; ++i) {
    value = Mathf::SmoothDamp(value, 10.f, velocity, 0.3f, Mathf::Infinity, 1.f / 60.f);
    ASSERT_GE(value, previous) << "step " << i;
    ASSERT_LE(value, 10.f) << "step " << i;
    previous = value;
  }
  EXPECT_NEAR(value, 10.f, 1e-3f);
  EXPECT_NEAR(velocity, 0.f, 1e-2f);

  // Halfway-ish after about one smooth time, not already there.
  value = 0.f;
  velocity = 0.f;
  // 18 steps of 1/60 s add up to 0.3 s, exactly one smooth time.
  for (int i = 0; i < 18; ++i) value = Mathf::SmoothDamp(value, 10.f, velocity, 0.3f, Mathf::Infinity, 1.f / 60.f);
  EXPECT_GT(value, 3.f);
  EXPECT_LT(value, 9.f);

  // The speed limit caps each step.
  value = 0.f;
  velocity = 0.f;
  // At most 0.5 per step over 60 steps covers no more than about 30 of the 1000, so the limit is
  // in force for the whole loop.
  for (int i = 0; i < 60; ++i) {
    const float before = value;
    value = Mathf::SmoothDamp(value, 1000.f, velocity, 0.3f, 5.f, 0.1f);
    EXPECT_LE(value - before, 5.f * 0.1f + 1e-4f);
  }

  // No time passing changes nothing.
  velocity = 4.f;
  EXPECT_EQ(Mathf::SmoothDamp(2.f, 10.f, velocity, 0.3f, Mathf::Infinity, 0.f), 2.f);
  EXPECT_EQ(velocity, 4.f);
}

TEST(Mathf, SmoothDampVector) {
  Vector3 position(0, 0, 0), velocity(0, 0, 0);
  const Vector3 target(5, -3, 8);
  float last_distance = Distance(position, target);
  for (int i = 0; i < 600; ++i) {
    position = SmoothDamp(position, target, velocity, 0.5f, Mathf::Infinity, 1.f / 30.f);
    const float d = Distance(position, target);
    // Distance may never grow, which rules out both overshooting and swinging round the target;
    // the small slack is for rounding.
    ASSERT_LE(d, last_distance + 1e-6f) << "step " << i;
    last_distance = d;
  }
  EXPECT_VEC3_NEAR(position, target, 1e-3f);

  // A limited speed travels at most max_speed * dt per step.
  position = vec3::zero;
  velocity = vec3::zero;
  for (int i = 0; i < 30; ++i) {
    const Vector3 before = position;
    position = SmoothDamp(position, Vector3(100, 0, 0), velocity, 0.2f, 2.f, 0.05f);
    EXPECT_LE(Distance(before, position), 2.f * 0.05f + 1e-4f);
  }
  // The velocity left over from the loop is still passed in, so an unchanged position shows that a
  // step of no time ignores it.
  EXPECT_EQ(SmoothDamp(Vector3(1, 2, 3), target, velocity, 0.5f, 10.f, 0.f), Vector3(1, 2, 3));
}

}  // namespace
}  // namespace engine
