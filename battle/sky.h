#pragma once
// Slowly scrolls the main texture of its renderer's material sideways.
#include "engine/component.h"

class sky : public engine::Component {
 public:
  static constexpr float kRate = 0.003f;  // offset per second at t = 1

  float t = 1.f;  // rate factor

  void Update() override;
};
