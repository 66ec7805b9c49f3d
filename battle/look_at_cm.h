#pragma once
// Keeps its object turned the way the main camera faces (billboards, labels).
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/transform.h"

class LookAtCm : public engine::Component {
 public:
  engine::Ref<engine::Transform> cm;  // the main camera's transform, taken at start

  void Start() override;
  void Update() override;
};
