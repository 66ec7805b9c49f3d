#pragma once
// Turns its object a fixed step per frame about the world z axis (not scaled by frame time).
#include "engine/component.h"

class YRotation : public engine::Component {
 public:
  static constexpr float kStep = -0.04f;  // degrees per frame

  void Update() override;
};
