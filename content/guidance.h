#pragma once
// A line of the tutorial: step n shows "Guidance_<n>".
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class Guidance {
 public:
  Guidance() : Guidance(FileUtils::getInstance()) {}
  explicit Guidance(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string txt;  // with colour tags

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
