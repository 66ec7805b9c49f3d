#pragma once
// Scrolls the main texture of its mesh renderer's material at a steady rate (water, clouds).
#include <memory>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/render_material.h"

class UVmove : public engine::Component {
 public:
  std::shared_ptr<engine::Material> m;  // taken at start
  engine::Vector2 v{0.f, 0.f};          // current offset
  engine::Vector2 speed{1.f, 0.f};      // offset change per second

  void Start() override;
  void Update() override;
};
