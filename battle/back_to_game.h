#pragma once
// On the explosion and splash templates: returns the effect to its pool when its lifetime is over.
#include "engine/component.h"

class BackToGame : public engine::Component {
 public:
  float time = 1.f;  // lifetime, set on the template
  float tt = 0.f;    // time left

  void OnEnable() override { tt = time; }
  void Update() override;
};
