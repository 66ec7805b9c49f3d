/*
 * Computes one frame of turret rotation without keeping any state. Traverse first replaces an aim
 * in the dead arc by one of the arc's limits, then steps the yaw toward its goal, going through
 * the bow when the short way would cross the dead arc. The caller feeds the wrapped yaw back in on
 * the next frame.
 */
#include "battle/traverse.h"

#include <cmath>

namespace battle {

namespace {
float AngularDistance(float x, float c) {
  const float d = std::fabs(x - c);
  return std::fmin(d, std::fabs(360.f - d));
}
bool WithinStep(float from, float to, float step) {
  const float d = std::fabs(from - to);
  return d <= step || std::fabs(360.f - d) <= step;
}
float TimeLeft(float turn_left, float palstance) {
  const float left = std::fabs(turn_left);
  if (left == 0.f) return 0.f;
  // A turret that cannot traverse never comes to bear.
  if (!(palstance > 0.f)) return kOutOfArc;
  return left / palstance;
}
}  // namespace

float Suan(float a, float b, float c) { return AngularDistance(a, c) < AngularDistance(b, c) ? a : b; }

float WrapDegrees(float a) {
  if (!std::isfinite(a)) return 0.f;
  float r = std::fmod(a, 360.f);
  if (r < 0.f) r += 360.f;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which must read as 0.
  if (r >= 360.f) r -= 360.f;
  return r;
}

TraverseStep Traverse(float y0, float yt, float jj, float step, float palstance) {
  const float far_side = 360.f - jj;
  TraverseStep out;
  // With jj = 140 the dead arc lies strictly between 140 and 220, so an aim at exactly 140 can
  // still bear. An aim at 180 goes to 140, one at 185 to 220.
  if (jj < yt && yt < far_side) {
    // The split between the two arc limits lies 45 degrees past the near limit.
    const float yl = WrapDegrees(std::fabs(yt - jj) < std::fabs(yt - jj - 90.f) ? jj : far_side);
    if (WithinStep(y0, yl, step)) {
      out.yaw = yl;
    } else if (y0 <= jj && yl >= far_side) {
      out.yaw = y0 - step;
    } else if (yl <= jj && y0 >= far_side) {
      out.yaw = y0 + step;
    } else {
      out.yaw = Suan(y0 - step, y0 + step, yl);
    }
    out.f = kOutOfArc;
    return out;
  }
  if (WithinStep(y0, yt, step)) {
    out.yaw = yt;
    out.f = 0.f;
    return out;
  }
  float left;
  if (y0 <= jj && yt >= far_side) {
    out.yaw = y0 - step;
    // From 100 to 250 with a step of 0.5, the yaw becomes 99.5 and 209.5 degrees remain through
    // the bow, though the direct way is only 150.
    left = (y0 - step) + 360.f - yt;
  } else if (yt <= jj && y0 >= far_side) {
    out.yaw = y0 + step;
    left = yt + 360.f - (y0 + step);
  } else {
    out.yaw = Suan(y0 - step, y0 + step, yt);
    left = yt - out.yaw;
  }
  out.f = TimeLeft(left, palstance);
  return out;
}

}  // namespace battle
