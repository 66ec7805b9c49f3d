#pragma once
// Stretches its object to the screen's shape once, at creation: local scale (width / height, 1, 1).
#include "engine/component.h"

class tiaozhengdaxiao : public engine::Component {
 public:
  void Awake() override;
};
