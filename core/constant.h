#pragma once
#include <string>

class Constant {
 public:
  // Name of the scene layer of islands and other solid terrain.
  static inline const std::string shan = "shan";
};
