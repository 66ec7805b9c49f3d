#pragma once
// Gives its object's mesh renderer a new material with the shader of the device tier.
#include <string>

#include "engine/component.h"

class ShaderLoader : public engine::Component {
 public:
  void Awake() override;

  std::string shaderNameHigh;
  std::string shaderNameLow;
};
