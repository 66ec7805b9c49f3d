#pragma once
// A turning prop: `speed` turns per second about its own x, y and z axes.
#include "engine/component.h"
#include "engine/math.h"

class zhangai : public engine::Component {
 public:
  engine::Vector3 speed{0.f};

  void Update() override;
};
