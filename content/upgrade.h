#pragma once
// An upgrade system: system n (0 to 3) is "upgrade_<n + 1>" and entry n of a ship's grades.
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class Upgrade {
 public:
  Upgrade() : Upgrade(FileUtils::getInstance()) {}
  explicit Upgrade(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string upgrade_key;
  std::string upgrade_name;
  std::string upgrade_info;

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
