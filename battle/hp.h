#pragma once
// hp: a floating damage number. It rises a tenth of the screen height per second over the point
// 1.5 units above its ship, fades over its second half and destroys itself after one second, or
// at once when its ship is gone.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/transform.h"

class hp : public engine::Component {
 public:
  engine::Ref<engine::Transform> t;
  float time = 0.f;
  float duration = 1.f;

  void go(engine::Transform& target);
  void LateUpdate() override;
};
