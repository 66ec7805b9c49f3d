#pragma once
// A short jolt of the camera it sits on: only the x number of the local rotation is disturbed,
// the position stays. Idle (disabled) between jolts.
#include "engine/component.h"
#include "engine/math.h"

class cameraShake : public engine::Component {
 public:
  static constexpr float kIntensityPerUnit = 0.03f;
  static constexpr float kDecay = 0.005f;  // per frame, so a jolt of 1 lasts about six frames
  static constexpr float kRotationScale = 0.08f;

  engine::Vector3 originPosition{0.f};
  engine::Quaternion originRotation{1.f, 0.f, 0.f, 0.f};
  float shake_decay = 0.f;
  float shake_intensity = 0.f;

  void Awake() override;
  void Update() override;

  // Takes the current (possibly already disturbed) local pose as the rest pose and starts a jolt.
  void Shake(float t);
};
