#pragma once
// A mission task, worth one star; evaluated on the battle's statistics at the end of a mission.
#include <string>

#include "core/file_utils.h"

namespace engine {
class Value;
}

namespace Korvel::Info {

class TaskInfo {
 public:
  TaskInfo() : TaskInfo(FileUtils::getInstance()) {}
  explicit TaskInfo(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string name;  // stored damaged; nothing shows it
  std::string description;

  // True when the task is achieved. `info` maps statistic names to values: "og_win" and
  // "kill_all" bool; "kill_turrets", "kill_bb", "kill_dd", "kill_ca", "og_hp_left" and
  // "time_remaining" float. Reads only the statistic of this task; a key that is not one of
  // the 23 tasks gives false. A missing statistic or one of another type gives false, logged.
  bool Complete(const engine::Value& info) const;

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
