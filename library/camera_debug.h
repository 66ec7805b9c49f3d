#pragma once
// CameraDebug: shows its object's axes in the debug view each frame (right red, up green,
// forward blue, unit length).
#include "engine/component.h"

class CameraDebug : public engine::Component {
 public:
  void Update() override;
};
