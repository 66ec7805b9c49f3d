#include "engine/math.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace Mathf {

float Min(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.f;
  float m = *values.begin();
  for (float v : values) m = v < m ? v : m;
  return m;
}

float Max(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.f;
  float m = *values.begin();
  for (float v : values) m = v > m ? v : m;
  return m;
}

int ToIntSaturated(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.f) return INT_MAX;
  if (f <= -2147483648.f) return INT_MIN;
  return static_cast<int>(f);
}

float Round(float f) {
  if (!std::isfinite(f)) return f;
  const float lower = std::floor(f);
  const float frac = f - lower;  // exact: f and floor(f) share their leading bits
  if (frac < 0.5f) return lower;
  if (frac > 0.5f) return lower + 1.f;
  return std::fmod(lower, 2.f) == 0.f ? lower : lower + 1.f;
}

bool Approximately(float a, float b) {
  return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.f);
}

float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.f;
  return Clamp01((value - a) / (b - a));
}

float MoveTowards(float current, float target, float max_delta) {
  if (std::fabs(target - current) <= max_delta) return target;
  return current + Sign(target - current) * max_delta;
}

float Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.f, length);
}

float PingPong(float t, float length) {
  t = Repeat(t, length * 2.f);
  return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.f);
  if (delta > 180.f) delta -= 360.f;
  return delta;
}

float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float max_delta) {
  const float delta = DeltaAngle(current, target);
  if (-max_delta < delta && delta < max_delta) return target;
  return MoveTowards(current, current + delta, max_delta);
}

namespace {
// Shared by the scalar and vector forms: the spring's decay over one step.
struct DampStep {
  float omega;
  float decay;
};
DampStep MakeDampStep(float& smooth_time, float delta_time) {
  smooth_time = Max(0.0001f, smooth_time);
  const float omega = 2.f / smooth_time;
  const float x = omega * delta_time;
  return {omega, 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x)};
}
}  // namespace

float SmoothDamp(float current, float target, float& current_velocity, float smooth_time, float max_speed,
                 float delta_time) {
  if (!(delta_time > 0.f)) return current;
  const DampStep s = MakeDampStep(smooth_time, delta_time);
  const float original_target = target;
  const float max_change = max_speed * smooth_time;
  const float change = Clamp(current - target, -max_change, max_change);
  target = current - change;
  const float temp = (current_velocity + s.omega * change) * delta_time;
  current_velocity = (current_velocity - s.omega * temp) * s.decay;
  float output = target + (change + temp) * s.decay;
  // Never overshoot the real target.
  if ((original_target - current > 0.f) == (output > original_target)) {
    output = original_target;
    current_velocity = 0.f;
  }
  return output;
}

}  // namespace Mathf

// ---------------------------------------------------------------------------------------------

float Angle(const Vector3& from, const Vector3& to) {
  if (std::sqrt(SqrMagnitude(from) * SqrMagnitude(to)) < 1e-15f) return 0.f;
  // atan2 keeps small and near-180 angles accurate where acos of the dot would not.
  return std::atan2(Magnitude(glm::cross(from, to)), glm::dot(from, to)) * Mathf::Rad2Deg;
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  const float unsigned_angle = Angle(from, to);
  return glm::dot(axis, glm::cross(from, to)) >= 0.f ? unsigned_angle : -unsigned_angle;
}

Vector3 Project(const Vector3& v, const Vector3& on_normal) {
  const float sqr = glm::dot(on_normal, on_normal);
  if (sqr < 1e-15f) return vec3::zero;
  return on_normal * (glm::dot(v, on_normal) / sqr);
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& plane_normal) {
  const float sqr = glm::dot(plane_normal, plane_normal);
  if (sqr < 1e-15f) return v;
  return v - plane_normal * (glm::dot(v, plane_normal) / sqr);
}

Vector3 SmoothDamp(const Vector3& current, const Vector3& target_in, Vector3& current_velocity, float smooth_time,
                   float max_speed, float delta_time) {
  if (!(delta_time > 0.f)) return current;
  const Mathf::DampStep s = Mathf::MakeDampStep(smooth_time, delta_time);
  const Vector3 original_target = target_in;
  const Vector3 change = ClampMagnitude(current - target_in, max_speed * smooth_time);
  const Vector3 target = current - change;
  const Vector3 temp = (current_velocity + s.omega * change) * delta_time;
  current_velocity = (current_velocity - s.omega * temp) * s.decay;
  Vector3 output = target + (change + temp) * s.decay;
  if (glm::dot(original_target - current, output - original_target) > 0.f) {
    output = original_target;
    current_velocity = vec3::zero;
  }
  return output;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Half-angle sine and cosine of an angle in degrees; fmod is exact and keeps large angles precise.
void HalfAngle(float degrees, float& s, float& c) {
  if (degrees == 0.f) {
    // Most rotations are a yaw alone; sin(+-0) is +-0 and cos(+-0) is 1, the sign kept as the
    // general path keeps it.
    s = degrees;
    c = 1.f;
    return;
  }
  // fmod gives back an angle already within a turn unchanged.
  const float wrapped = std::fabs(degrees) < 360.f ? degrees : std::fmod(degrees, 360.f);
  const float h = wrapped * Mathf::Deg2Rad * 0.5f;
  s = std::sin(h);
  c = std::cos(h);
}

// [0, 360) for a float result, also when rounding lands on 360.
float Wrap360(double degrees) {
  double r = std::fabs(degrees) < 360.0 ? degrees : std::fmod(degrees, 360.0);
  if (r < 0.0) r += 360.0;
  const float f = static_cast<float>(r);
  return (f >= 360.f || f == 0.f) ? 0.f : f;  // also turns -0 into 0
}

constexpr double kRad2DegD = 57.295779513082320876798154814105;

// Recent answers of a conversion that is a pure function of its float inputs, keyed by their
// bits. The game converts the same rotations over and over within a frame (a hull's heading for
// its turrets, the minimap and the camera), and each conversion costs a few sines or arc tangents.
template <int In, int Out>
class Recent {
 public:
  // The cached answer for these inputs, or nullptr.
  const float* Find(const float (&in)[In]) {
    std::uint32_t key[In];
    std::memcpy(key, in, sizeof key);
    Slot& s = slots_[Hash(key)];
    slot_ = &s;
    if (s.used && std::memcmp(s.key, key, sizeof key) == 0) return s.out;
    return nullptr;
  }
  // Keeps the answer for the inputs of the last Find.
  void Keep(const float (&in)[In], const float (&out)[Out]) {
    std::memcpy(slot_->key, in, sizeof slot_->key);
    std::memcpy(slot_->out, out, sizeof slot_->out);
    slot_->used = true;
  }

 private:
  static constexpr int kSlots = 64;
  struct Slot {
    std::uint32_t key[In] = {};
    float out[Out] = {};
    bool used = false;
  };
  static std::size_t Hash(const std::uint32_t (&key)[In]) {
    std::uint32_t h = 2166136261u;
    for (std::uint32_t k : key) h = (h ^ k) * 16777619u;
    return (h ^ (h >> 15)) % kSlots;
  }
  Slot slots_[kSlots];
  Slot* slot_ = slots_;
};

}  // namespace

namespace {
Quaternion ComputeEuler(float x, float y, float z) {
  float sx, cx, sy, cy, sz, cz;
  HalfAngle(x, sx, cx);
  HalfAngle(y, sy, cy);
  HalfAngle(z, sz, cz);
  const Quaternion qx(cx, sx, 0.f, 0.f);
  const Quaternion qy(cy, 0.f, sy, 0.f);
  const Quaternion qz(cz, 0.f, 0.f, sz);
  return qy * qx * qz;
}
}  // namespace

Quaternion Euler(float x, float y, float z) {
  thread_local Recent<3, 4> recent;
  const float in[3] = {x, y, z};
  if (const float* q = recent.Find(in)) return Quaternion(q[3], q[0], q[1], q[2]);
  const Quaternion q = ComputeEuler(x, y, z);
  recent.Keep(in, {q.x, q.y, q.z, q.w});
  return q;
}

namespace {
// q scaled to unit length in double; false for a null quaternion.
bool UnitDouble(const Quaternion& q, double& w, double& x, double& y, double& z) {
  // Near straight up/down the split between yaw and roll is ill-conditioned; working in double
  // keeps float rounding from being amplified into visible angle errors.
  w = q.w, x = q.x, y = q.y, z = q.z;
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  if (!(n > 1e-12)) return false;
  w /= n;
  x /= n;
  y /= n;
  z /= n;
  return true;
}

constexpr double kStraightUpDown = 1e-6;  // below this cos(pitch), roll is folded into yaw

// Yaw in radians of a unit quaternion, with cos(pitch) in `horizontal`.
double YawOfUnit(double w, double x, double y, double z, double& horizontal) {
  // forward = q * (0,0,1), right = q * (1,0,0)
  const double fx = 2.0 * (x * z + w * y);
  const double fz = 1.0 - 2.0 * (x * x + y * y);
  horizontal = std::sqrt(fx * fx + fz * fz);
  if (horizontal > kStraightUpDown) return std::atan2(fx, fz);
  // Looking straight up or down: yaw and roll turn about the same axis; the yaw takes both.
  const double rx = 1.0 - 2.0 * (y * y + z * z);
  const double rz = 2.0 * (x * z - w * y);
  return std::atan2(-rz, rx);
}

Vector3 ComputeEulerAngles(const Quaternion& q_in) {
  double w, x, y, z;
  if (!UnitDouble(q_in, w, x, y, z)) return vec3::zero;
  double horizontal;
  const double yaw = YawOfUnit(w, x, y, z, horizontal);
  // forward.y = (q * (0,0,1)).y, right.y and up.y likewise
  const double fy = 2.0 * (y * z - w * x);
  const double pitch = std::atan2(-fy, horizontal);
  double roll = 0.0;
  if (horizontal > kStraightUpDown) {
    const double ry = 2.0 * (x * y + w * z);
    const double uy = 1.0 - 2.0 * (x * x + z * z);
    roll = std::atan2(ry, uy);
  }
  return {Wrap360(pitch * kRad2DegD), Wrap360(yaw * kRad2DegD), Wrap360(roll * kRad2DegD)};
}
}  // namespace

float EulerYaw(const Quaternion& q) {
  thread_local Recent<4, 1> recent;
  const float in[4] = {q.x, q.y, q.z, q.w};
  if (const float* yaw = recent.Find(in)) return yaw[0];
  double w, x, y, z;
  float yaw = 0.f;
  if (UnitDouble(q, w, x, y, z)) {
    double horizontal;
    yaw = Wrap360(YawOfUnit(w, x, y, z, horizontal) * kRad2DegD);
  }
  recent.Keep(in, {yaw});
  return yaw;
}

Vector3 EulerAngles(const Quaternion& q) {
  thread_local Recent<4, 3> recent;
  const float in[4] = {q.x, q.y, q.z, q.w};
  if (const float* e = recent.Find(in)) return Vector3(e[0], e[1], e[2]);
  const Vector3 e = ComputeEulerAngles(q);
  recent.Keep(in, {e.x, e.y, e.z});
  return e;
}

Quaternion AngleAxis(float angle, const Vector3& axis) {
  const Vector3 n = Normalized(axis);
  if (n == vec3::zero) return quat::identity;
  float s, c;
  HalfAngle(angle, s, c);
  return Quaternion(c, n.x * s, n.y * s, n.z * s);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = Normalized(forward);
  if (f == vec3::zero) return quat::identity;
  const Vector3 u = Normalized(up);
  const Vector3 r_raw = glm::cross(u, f);
  const float r_len = Magnitude(r_raw);
  if (u == vec3::zero || r_len < 1e-6f) return FromToRotation(vec3::forward, f);
  const Vector3 r = r_raw / r_len;
  const Vector3 u2 = glm::cross(f, r);
  const glm::mat3 basis(r, u2, f);  // columns: the images of x, y and z
  return Normalized(glm::quat_cast(basis));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = Normalized(from);
  const Vector3 b = Normalized(to);
  if (a == vec3::zero || b == vec3::zero) return quat::identity;
  const float d = glm::dot(a, b);
  if (d >= 1.f - 1e-6f) return quat::identity;
  if (d <= -1.f + 1e-6f) {
    // Half turn about any axis perpendicular to from.
    Vector3 axis = glm::cross(a, vec3::right);
    if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(a, vec3::up);
    return AngleAxis(180.f, axis);
  }
  const Vector3 c = glm::cross(a, b);
  return Normalized(Quaternion(1.f + d, c.x, c.y, c.z));
}

Quaternion Normalized(const Quaternion& q) {
  const float n = std::sqrt(glm::dot(q, q));
  if (!(n > 1e-12f)) return quat::identity;
  return Quaternion(q.w / n, q.x / n, q.y / n, q.z / n);
}

float Angle(const Quaternion& a, const Quaternion& b) {
  const Quaternion r = glm::conjugate(Normalized(a)) * Normalized(b);
  const float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.f * std::atan2(v, std::fabs(r.w)) * Mathf::Rad2Deg;
}

Quaternion SlerpUnclamped(const Quaternion& a_in, const Quaternion& b_in, float t) {
  const Quaternion a = Normalized(a_in);
  Quaternion b = Normalized(b_in);
  float cos_theta = glm::dot(a, b);
  if (cos_theta < 0.f) {
    b = -b;
    cos_theta = -cos_theta;
  }
  const Quaternion ortho = b - a * cos_theta;
  const float sin_theta = std::sqrt(glm::dot(ortho, ortho));
  if (sin_theta < 1e-6f) return Normalized(a + (b - a) * t);
  const float theta = std::atan2(sin_theta, cos_theta);
  const float wa = std::sin((1.f - t) * theta) / sin_theta;
  const float wb = std::sin(t * theta) / sin_theta;
  return Normalized(a * wa + b * wb);
}

Quaternion LerpUnclamped(const Quaternion& a_in, const Quaternion& b_in, float t) {
  const Quaternion a = Normalized(a_in);
  Quaternion b = Normalized(b_in);
  if (glm::dot(a, b) < 0.f) b = -b;
  return Normalized(a * (1.f - t) + b * t);
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float max_degrees) {
  const float angle = Angle(from, to);
  if (angle == 0.f) return Normalized(to);
  return SlerpUnclamped(from, to, Mathf::Min(1.f, max_degrees / angle));
}

Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  return glm::translate(Matrix4x4(1.f), position) * glm::mat4_cast(Normalized(rotation)) *
         glm::scale(Matrix4x4(1.f), scale);
}

}  // namespace engine
