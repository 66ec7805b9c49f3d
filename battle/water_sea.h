#pragma once
// Shimmering water: the wave amplitudes of its material are drawn anew every frame.
#include <memory>

#include "engine/component.h"
#include "engine/render_material.h"

class WaterSea : public engine::Component {
 public:
  static constexpr float kMaxAmplitude = 0.04f;   // first three components
  static constexpr float kMaxAmplitudeW = 0.3f;   // fourth

  std::shared_ptr<engine::Material> waterMat;  // taken at start

  void Start() override;
  void Update() override;
};
