#pragma once
// The engine's one-line on-screen text, as the developer log shows it.
#include <string>

#include "engine/component.h"

class GUIText : public engine::Component {
 public:
  std::string text;
};
