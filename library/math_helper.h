#pragma once
// Zb.Maths.MathHelper: float comparison with a tolerance.
#include <cmath>

namespace Zb::Maths {

class MathHelper {
 public:
  static bool Equal(float left, float right) { return Equal(left, right, 0.01f); }
  // True when the absolute difference is at most `error`.
  static bool Equal(float left, float right, float error) { return std::fabs(left - right) <= error; }
};

}  // namespace Zb::Maths
