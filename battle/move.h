#pragma once
// A wandering prop: moves at `speed` in its own axes and drifts its heading at random.
#include "engine/component.h"
#include "engine/math.h"

class move : public engine::Component {
 public:
  static constexpr float kMaxDrift = 10.f;  // degrees per second

  engine::Vector3 speed{0.f};  // units per second, in the object's own axes

  void Update() override;
};
