#pragma once
// The tutorial's opening camera flight: three seconds from the object's own pose to the pose of
// `t`, then the tutorial advances one step and the object removes itself.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

class CamFreshman : public engine::Component {
 public:
  static constexpr float kDuration = 3.f;

  engine::Ref<engine::Transform> t;  // scene: where the flight ends
  engine::Vector3 a{0.f}, b{0.f};    // end position and angles
  engine::Vector3 fa{0.f}, fb{0.f};  // start position and angles
  float time = 0.f;
  bool start = false;

  void LateUpdate() override;

  // Starts the flight; without an end marker it logs and stays idle.
  void go();

  // Start angles turned by whole turns so that no axis has more than 180 degrees to go.
  static engine::Vector3 Unwrap(engine::Vector3 from, const engine::Vector3& to);

 private:
  void AdvanceTutorial();
};
