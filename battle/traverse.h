#pragma once
// Turret traverse: one frame's step of a turret's local yaw toward a bearing, never through the
// dead arc behind its mount. Yaws are degrees in [0, 360), 0 = the mount's forward axis.
#include <limits>

namespace battle {

// Traverse time of a turret whose aim bearing lies outside its firing arc.
inline constexpr float kOutOfArc = std::numeric_limits<float>::max();

struct TraverseStep {
  float yaw = 0.f;  // local yaw after the step (may leave 0..360; the transform wraps it)
  float f = 0.f;    // traverse time left: 0 bearing, kOutOfArc outside the arc
};

// The one of a and b that lies angularly nearer to c (a when strictly nearer, otherwise b).
float Suan(float a, float b, float c);

// y0: yaw before the step; yt: yaw facing the aim point; jj: firing arc half-width; step: the
// largest turn of this frame; palstance: traverse rate (deg/s) for the time left.
TraverseStep Traverse(float y0, float yt, float jj, float step, float palstance);

// Yaw in [0, 360), as the engine reads angles back.
float WrapDegrees(float a);

}  // namespace battle
