#pragma once
// The reward of one day of the seven-day login bonus: gold or silver, never both.
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class DailyReward {
 public:
  DailyReward() : DailyReward(FileUtils::getInstance()) {}
  explicit DailyReward(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string name;
  std::string description;
  std::string icon;
  int buck = 0;  // gold
  int cash = 0;  // silver

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
