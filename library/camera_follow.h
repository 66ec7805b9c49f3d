#pragma once
// CameraFollow: placed once, when first enabled, `distance` units behind its target, looking down
// at `viewAngle` degrees along the target's heading; each frame it shows in the debug view what
// it looks at. It does not move after that.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"

class CameraFollow : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  float distance = 1.f;
  float viewAngle = 20.f;  // degrees of pitch

  void OnEnable() override;
  void Update() override;

  // Distance of what the forward ray hit at the last frame, or none (tests).
  float lastHitDistance() const { return last_hit_; }

 private:
  bool placed_ = false;
  float last_hit_ = -1.f;
};
