/*
 * Works out rudder, gear, speed, heading and AI turn commands one frame at a time. It keeps no
 * state: callers hold the rudder, gear, lock and flow values and pass them back each frame. The
 * gear sets the target that StepGearSpeed approaches, and the resulting speed scales the turn rate
 * that StepHeading applies with the rudder.
 */
#include "battle/steering.h"

#include <cmath>

#include "engine/math.h"

namespace battle {

float Check(float a, float b) {
  if (std::fabs(a) < b) return a;
  return a < 0.f ? -b : b;
}

float Fuhao(float a) { return a < 0.f ? -1.f : 1.f; }

float StepRudder(float zuoyou, float m, float rate) {
  if (m != 0.f) return zuoyou + Fuhao(m) * std::fmin(rate, 1.f - std::fabs(zuoyou));
  if (zuoyou > 0.f) return zuoyou - std::fmin(rate, zuoyou);
  if (zuoyou < 0.f) return zuoyou + std::fmin(rate, -zuoyou);
  return zuoyou;
}

void StepGear(int& dang, float& huandang_time, bool key_w, bool key_s, float t) {
  if (key_w) {
    dang += 1;
    huandang_time = 0.f;
  } else if (key_s) {
    dang -= 1;
    huandang_time = 0.f;
  } else if (t != 0.f && huandang_time <= 0.f) {
    // Flooring makes -0.5 drop a whole gear, while 0.5 adds none.
    dang += engine::Mathf::FloorToInt(t);
    huandang_time = kGearChangeLock;
  }
  if (dang >= 4) dang = 3;
  if (dang < 0) dang = 0;
}

float GearSpeed(int dang, float max_speed) {
  const int g = dang < 0 ? 0 : (dang > 3 ? 3 : dang);
  return kGearFactors[static_cast<std::size_t>(g)] * max_speed;
}

float StepGearSpeed(float speed, int dang, float max_speed, float dt) {
  // With top speed 30 and dt 1/60 the step is at most 0.15; a smaller remainder is added whole, so
  // speed settles on the target without overshooting.
  return speed + Check(GearSpeed(dang, max_speed) - speed, dt * max_speed * kGearAcceleration);
}

float TurnRate(float speed, float max_speed, float max_angle_speed) {
  if (max_speed == 0.f) return 0.f;
  return engine::Mathf::Lerp(0.f, max_angle_speed, std::fabs(speed) / max_speed);
}

float StepHeading(float heading, float speed, float max_speed, float max_angle_speed, float zuoyou, float dt) {
  const float w = TurnRate(speed, max_speed, max_angle_speed);
  return heading + w * zuoyou * dt * (speed < 0.f ? -1.f : 1.f);
}

float AngleBetween(float ax, float ay, float az, float bx, float by, float bz) {
  const float la = std::sqrt(ax * ax + ay * ay + az * az);
  const float lb = std::sqrt(bx * bx + by * by + bz * bz);
  const float l = la * lb;
  // Written negated so that a NaN length also returns 0.
  if (!(l > 0.f)) return 0.f;
  float c = (ax * bx + ay * by + az * bz) / l;
  // Rounding can push the ratio just past +-1, where acos has no value.
  if (c > 1.f) c = 1.f;
  if (c < -1.f) c = -1.f;
  return std::acos(c) * 57.29578f;
}

float ApproachTurn(float a, float s, bool& flow, float zuo) {
  if (std::fabs(s) < 0.1f) {
    flow = true;
    return a == 180.f ? -zuo : 0.f;
  }
  // Hysteresis: a held course breaks only once |s| exceeds 0.5, but a turn runs until |s| drops
  // below 0.1. At s = 0.342, flow gives 0 and no flow gives 1.
  if (flow) {
    if (s > 0.5f) {
      flow = false;
      return 1.f;
    }
    if (s < -0.5f) {
      flow = false;
      return -1.f;
    }
    return a == 180.f ? -zuo : 0.f;
  }
  return s > 0.f ? 1.f : -1.f;
}

float BroadsideTurn(float a, bool& flow) {
  // Turning starts beyond 25 degrees from abeam and ends within 3; at a = 80, u is 10, so
  // whichever state is current continues.
  const float u = std::fabs(a - 90.f);
  if (u < 3.f) {
    flow = true;
    return 0.f;
  }
  if (flow) {
    if (u > 25.f) {
      flow = false;
      return a < 90.f ? -1.f : 1.f;
    }
    return 0.f;
  }
  return a < 90.f ? -1.f : 1.f;
}

}  // namespace battle
