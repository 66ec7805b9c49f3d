#pragma once
// Glues its object to `t` at a fixed world offset with t's angles; removes its object once t is gone.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

class follow : public engine::Component {
 public:
  engine::Ref<engine::Transform> t;
  engine::Vector3 offset{0.f};

  void Update() override;
};
