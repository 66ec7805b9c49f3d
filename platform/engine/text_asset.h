#pragma once
// A text resource (JSON, CSV, ...), registered with Assets by path.
#include <string>

namespace engine {

struct TextAsset {
  std::string name;
  std::string text;
};

}  // namespace engine
