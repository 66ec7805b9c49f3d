#pragma once
// A single-player unit with fixed stats: enemies, bosses, shore turrets, escorts and the fixed
// player ships of the ship-test missions.
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class ShipAlone {
 public:
  ShipAlone() : ShipAlone(FileUtils::getInstance()) {}
  explicit ShipAlone(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string name;  // name of the unit's scene object
  int yulei_num = 0;
  float paodan_time = 0;
  std::string type;  // "ca", "dd", "bb" or "turrets"
  float scale = 0;
  std::string icon;
  std::string modelID;  // template under "Ship/": "Ship_1" to "Ship_16" or "paota"
  int hp = 0;
  int gun_mindmg = 0;
  int gun_maxdmg = 0;
  float gun_cri = 0;
  float yulei_dispear_time = 0;
  float reload = 0;
  float offset = 0;
  float attack_distance = 0;  // tenths
  float yulei_reload = 0;
  int yulei_dmg = 0;
  float dmg_range2 = 0;
  float speed = 0;  // tenths
  float angle_speed = 0;
  float detected_distance = 0;     // tenths
  float be_detected_distance = 0;  // tenths

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
