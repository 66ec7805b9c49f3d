#pragma once
// A gold pack of the store.
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class Buck {
 public:
  Buck() : Buck(FileUtils::getInstance()) {}
  explicit Buck(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string dollar;  // price shown, without currency sign
  std::string tips;
  int buck = 0;  // gold amount; stored progress under the key + "buck" replaces it

  void save();
  void load();
};

}  // namespace Korvel::Info
