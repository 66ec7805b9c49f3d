#pragma once
// The one shell path of the game: the device battle, the online look-ahead and the online bursts
// all place a shell with these two functions.
#include "engine/math.h"

namespace battle {

// Gravity of shells, scene units per second squared.
inline constexpr float kShellGravity = 4.5f;
// Shortest flight time a launch uses: a point-blank aim (flight time 0) would need an infinite
// launch speed.
inline constexpr float kMinFlightTime = 0.02f;

// Position at time tau after a launch from `start` with velocity `v1`: S + v*tau - (0, g*tau^2/2, 0).
inline engine::Vector3 ShellPosition(const engine::Vector3& start, const engine::Vector3& v1, float g, float tau) {
  return engine::Vector3(start.x + v1.x * tau, start.y + v1.y * tau - 0.5f * g * tau * tau, start.z + v1.z * tau);
}

// Launch velocity that brings a shell from `start` to `aim` in `flight_time` seconds. Flight times
// below kMinFlightTime (zero, negative or not a number) use kMinFlightTime.
inline engine::Vector3 LaunchVelocity(const engine::Vector3& start, const engine::Vector3& aim, float g,
                                      float flight_time) {
  const float t = flight_time >= kMinFlightTime ? flight_time : kMinFlightTime;
  return engine::Vector3((aim.x - start.x) / t, ((aim.y - start.y) + 0.5f * g * t * t) / t, (aim.z - start.z) / t);
}

}  // namespace battle
