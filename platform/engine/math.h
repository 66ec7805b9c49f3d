#pragma once
// The engine's math on glm, in the engine's convention:
//   y up, z forward, x right, left-handed; angles in degrees;
//   yaw (about y) grows clockwise seen from above: yaw +90 turns forward into right;
//   positive pitch (about x) looks down: pitch +90 turns forward into down;
//   Euler(x, y, z) applies z, then x, then y: q = Qy * Qx * Qz.
// glm's own products (q * v, q1 * q2, m * v) already follow this convention.
// Everything is single precision.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

// Whether two values are the same bit for bit: a kept answer stands for a value only if it is.
template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

namespace vec3 {
inline constexpr Vector3 zero{0.f, 0.f, 0.f};
inline constexpr Vector3 one{1.f, 1.f, 1.f};
inline constexpr Vector3 forward{0.f, 0.f, 1.f};
inline constexpr Vector3 back{0.f, 0.f, -1.f};
inline constexpr Vector3 up{0.f, 1.f, 0.f};
inline constexpr Vector3 down{0.f, -1.f, 0.f};
inline constexpr Vector3 right{1.f, 0.f, 0.f};
inline constexpr Vector3 left{-1.f, 0.f, 0.f};
}  // namespace vec3

namespace vec2 {
inline constexpr Vector2 zero{0.f, 0.f};
inline constexpr Vector2 one{1.f, 1.f};
inline constexpr Vector2 up{0.f, 1.f};
inline constexpr Vector2 down{0.f, -1.f};
inline constexpr Vector2 right{1.f, 0.f};
inline constexpr Vector2 left{-1.f, 0.f};
}  // namespace vec2

namespace quat {
// glm's constructor order is (w, x, y, z).
inline constexpr Quaternion identity{1.f, 0.f, 0.f, 0.f};
}  // namespace quat

// ---------------------------------------------------------------------------------------------
// Scalars

namespace Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.f;
inline constexpr float Rad2Deg = 180.f / PI;
// The smallest positive float (a denormal), as the engine defines it.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

// Abs, Min, Max and Clamp work in int when every argument is an integer and in float
// otherwise, so Clamp(x, 0, 1) with a float x is the float clamp.
template <class... T>
concept Arithmetic = (std::is_arithmetic_v<T> && ...);
template <class... T>
using IntOrFloat = std::conditional_t<(std::is_integral_v<T> && ...), int, float>;

template <Arithmetic T>
constexpr IntOrFloat<T> Abs(T value) {
  const auto v = static_cast<IntOrFloat<T>>(value);
  return v < 0 ? -v : v;
}
template <Arithmetic A, Arithmetic B>
constexpr IntOrFloat<A, B> Min(A a, B b) {
  using R = IntOrFloat<A, B>;
  return static_cast<R>(a) < static_cast<R>(b) ? static_cast<R>(a) : static_cast<R>(b);
}
template <Arithmetic A, Arithmetic B>
constexpr IntOrFloat<A, B> Max(A a, B b) {
  using R = IntOrFloat<A, B>;
  return static_cast<R>(a) > static_cast<R>(b) ? static_cast<R>(a) : static_cast<R>(b);
}
float Min(std::initializer_list<float> values);  // 0 for an empty list
float Max(std::initializer_list<float> values);  // 0 for an empty list

template <Arithmetic V, Arithmetic L, Arithmetic H>
constexpr IntOrFloat<V, L, H> Clamp(V value, L min, H max) {
  using R = IntOrFloat<V, L, H>;
  const R v = static_cast<R>(value);
  const R lo = static_cast<R>(min);
  const R hi = static_cast<R>(max);
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float value) { return Clamp(value, 0.f, 1.f); }

// 1 for zero and positive values, -1 for negative ones.
inline float Sign(float f) { return f >= 0.f ? 1.f : -1.f; }

inline float Sqrt(float f) { return std::sqrt(f); }
inline float Pow(float f, float p) { return std::pow(f, p); }
inline float Exp(float p) { return std::exp(p); }
inline float Log(float f) { return std::log(f); }
inline float Sin(float rad) { return std::sin(rad); }
inline float Cos(float rad) { return std::cos(rad); }
inline float Tan(float rad) { return std::tan(rad); }
inline float Asin(float f) { return std::asin(f); }
inline float Acos(float f) { return std::acos(f); }
inline float Atan(float f) { return std::atan(f); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }

inline float Floor(float f) { return std::floor(f); }
inline float Ceil(float f) { return std::ceil(f); }
// Float to int conversions saturate at the int range and give 0 for NaN (as the device's
// hardware conversion does) instead of being undefined.
int ToIntSaturated(float f);
inline int FloorToInt(float f) { return ToIntSaturated(std::floor(f)); }
inline int CeilToInt(float f) { return ToIntSaturated(std::ceil(f)); }
// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2),
// independent of the FPU rounding mode.
float Round(float f);
inline float RoundToEven(float f) { return Round(f); }
inline int RoundToInt(float f) { return ToIntSaturated(Round(f)); }

// True when a and b are within a relative 1e-6 (or a few denormals near zero).
bool Approximately(float a, float b);

inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);
// Moves current towards target by at most max_delta, never past it.
float MoveTowards(float current, float target, float max_delta);

// t wrapped into [0, length] (t - floor(t / length) * length, clamped).
float Repeat(float t, float length);
// t bounced between 0 and length.
float PingPong(float t, float length);
// Shortest difference target - current in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Lerp over the shortest way round; t is clamped.
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float max_delta);

// Critically damped approach of target over about smooth_time seconds; current_velocity is
// carried between calls. A delta_time of zero or less changes nothing.
float SmoothDamp(float current, float target, float& current_velocity, float smooth_time,
                 float max_speed, float delta_time);

}  // namespace Mathf

// ---------------------------------------------------------------------------------------------
// Vectors (Vector2 and Vector3 alike where it makes sense)

template <glm::length_t L>
using FloatVec = glm::vec<L, float, glm::defaultp>;

template <glm::length_t L>
inline float Dot(const FloatVec<L>& a, const FloatVec<L>& b) {
  return glm::dot(a, b);
}
template <glm::length_t L>
inline float SqrMagnitude(const FloatVec<L>& v) {
  return glm::dot(v, v);
}
template <glm::length_t L>
inline float Magnitude(const FloatVec<L>& v) {
  return std::sqrt(glm::dot(v, v));
}
// Unit vector, or the zero vector when the magnitude is 1e-5 or less.
template <glm::length_t L>
inline FloatVec<L> Normalized(const FloatVec<L>& v) {
  const float m = Magnitude(v);
  return m > 1e-5f ? v / m : FloatVec<L>(0.f);
}
template <glm::length_t L>
inline float Distance(const FloatVec<L>& a, const FloatVec<L>& b) {
  return Magnitude(a - b);
}
template <glm::length_t L>
inline FloatVec<L> LerpUnclamped(const FloatVec<L>& a, const FloatVec<L>& b, float t) {
  return a + (b - a) * t;
}
template <glm::length_t L>
inline FloatVec<L> Lerp(const FloatVec<L>& a, const FloatVec<L>& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
// Moves current towards target by at most max_distance, never past it.
template <glm::length_t L>
inline FloatVec<L> MoveTowards(const FloatVec<L>& current, const FloatVec<L>& target, float max_distance) {
  const FloatVec<L> to = target - current;
  const float sqr = glm::dot(to, to);
  if (sqr == 0.f || (max_distance >= 0.f && sqr <= max_distance * max_distance)) return target;
  return current + to / std::sqrt(sqr) * max_distance;
}
// v shortened to max_length when longer.
template <glm::length_t L>
inline FloatVec<L> ClampMagnitude(const FloatVec<L>& v, float max_length) {
  const float sqr = glm::dot(v, v);
  if (sqr > max_length * max_length) return v / std::sqrt(sqr) * max_length;
  return v;
}

inline Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
// Unsigned angle between two directions in degrees, [0, 180]; 0 when either is (near) zero.
float Angle(const Vector3& from, const Vector3& to);
// Angle from -> to in degrees, positive when the turn is clockwise seen from the tip of `axis`
// (about vec3::up a turn to the right is positive, like yaw).
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
// v projected onto the line along on_normal; zero when on_normal is (near) zero.
Vector3 Project(const Vector3& v, const Vector3& on_normal);
// v minus its part along the plane's normal; v itself when the normal is (near) zero.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& plane_normal);
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& current_velocity, float smooth_time,
                   float max_speed, float delta_time);

// ---------------------------------------------------------------------------------------------
// Quaternions

inline Quaternion Identity() { return quat::identity; }
// Rotation by z degrees about z, then x about x, then y about y.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
// Euler angles of q, each in [0, 360); Euler(EulerAngles(q)) is q again. Pitch comes back in
// [0, 90] or [270, 360); at straight up/down the roll is folded into the yaw and reads 0.
Vector3 EulerAngles(const Quaternion& q);
// EulerAngles(q).y alone, without the pitch and roll.
float EulerYaw(const Quaternion& q);
// Rotation of angle degrees about axis, clockwise seen from the axis tip; identity for a zero axis.
Quaternion AngleAxis(float angle, const Vector3& axis);
// Rotation whose forward is `forward` and whose up lies in the plane of forward and `up`.
// Zero forward gives identity; an up parallel to forward gives the shortest turn from
// vec3::forward to forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = vec3::up);
// Shortest rotation turning direction `from` into direction `to`; identity for zero input.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
inline float Dot(const Quaternion& a, const Quaternion& b) { return glm::dot(a, b); }
// Angle in degrees, [0, 180], between the two orientations.
float Angle(const Quaternion& a, const Quaternion& b);
// Unit quaternion; identity for a (near) zero one.
Quaternion Normalized(const Quaternion& q);
inline Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
// Interpolations take the shorter way round and return unit quaternions.
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
inline Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}
Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
inline Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
// Turns from towards to by at most max_degrees.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float max_degrees);

// ---------------------------------------------------------------------------------------------
// Matrices

// Translation * rotation * scale.
Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
inline Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p) { return Vector3(m * Vector4(p, 1.f)); }
// Direction and scale, no translation.
inline Vector3 TransformVector(const Matrix4x4& m, const Vector3& v) { return Vector3(m * Vector4(v, 0.f)); }
inline Vector3 InverseTransformPoint(const Matrix4x4& m, const Vector3& p) {
  return Vector3(glm::inverse(m) * Vector4(p, 1.f));
}
inline Vector3 InverseTransformVector(const Matrix4x4& m, const Vector3& v) {
  return Vector3(glm::inverse(m) * Vector4(v, 0.f));
}

}  // namespace engine
