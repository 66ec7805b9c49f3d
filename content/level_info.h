#pragma once
// A single-player mission.
#include <string>
#include <vector>

#include "core/file_utils.h"

namespace Korvel::Info {

class LevelInfo {
 public:
  LevelInfo() : LevelInfo(FileUtils::getInstance()) {}
  explicit LevelInfo(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string name;       // "MISSION <chapter> - <place>"
  std::string changjing;  // map number "1" to "4"
  int have = 0;           // progress: 1 when unlocked
  int complete = 0;       // progress: 1 once won
  int part = 0;
  std::string title;
  std::string level_info;
  int time = 0;
  int cash = 0;
  std::string info;
  std::vector<std::string> target;  // unit keys that must all be sunk
  std::string teammate;             // unit key of the escort, or empty
  std::string ship;                 // unit key of a fixed player ship, or empty
  // Crate groups in order; each element a crate type "1" to "4", an empty text places none.
  std::vector<std::vector<std::string>> daoju;
  // Enemy waves in order, each a list of unit keys.
  std::vector<std::vector<std::string>> enemy_info;
  std::string task_1;
  std::string task_2;
  std::string task_3;
  int stars = 0;   // progress
  int star_1 = 0;  // progress
  int star_2 = 0;  // progress
  int star_3 = 0;  // progress

  // Stores have, complete, stars, star_1, star_2, star_3 under the key followed by the field name.
  void save();
  void load();
};

}  // namespace Korvel::Info
