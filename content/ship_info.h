#pragma once
// A ship of the player's fleet. Lists of five hold one value per grade 0 to 4 of one upgrade
// system; the grade of each system is the matching entry of `ship_level`.
#include <array>
#include <string>
#include <vector>

#include "core/file_utils.h"

namespace Korvel::Info {

class ShipInfo {
 public:
  ShipInfo() : ShipInfo(FileUtils::getInstance()) {}
  explicit ShipInfo(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string name;
  // Progress: grades of the weapon, armor, engine and fire control systems.
  std::array<int, 4> ship_level{};
  int cost_cash = 0;  // 999999: sold for gold only
  int cost_diamond = 0;
  std::vector<int> gun_list;
  int yulei_num = 0;
  int level = 0;
  int gun_num = 0;
  float paodan_time = 0;
  float width = 0;
  float height = 0;
  float length = 0;
  std::string type;
  int have = 0;  // progress: 1 when owned
  std::string icon;
  int modelID = 0;
  std::string depend_on;
  std::vector<int> hp_list;          // armor grade
  std::vector<int> gun_mindmg_list;  // weapon grade
  std::vector<int> gun_maxdmg_list;  // weapon grade
  float gun_cri = 0;
  std::vector<float> reload_list;           // fire control grade
  std::vector<float> offset_list;           // fire control grade
  std::vector<float> attack_distance_list;  // fire control grade, tenths
  std::vector<int> yulei_dmg_list;          // weapon grade
  float dmg_range2 = 0;
  std::vector<float> yulei_reload_list;  // fire control grade
  float yulei_dispear_time = 0;
  std::vector<float> speed_list;        // engine grade, tenths
  std::vector<float> angle_speed_list;  // engine grade
  float detected_distance = 0;
  float be_detected_distance = 0;
  std::vector<int> up_price_list;  // price of the next grade, by current grade
  std::string ship_info;

  // Stores `ship_level` (as "g0,g1,g2,g3") and `have` under the key followed by the field name.
  void save();
  // Restores them; called once by the content table.
  void load();
};

}  // namespace Korvel::Info
