/*
 * Finds the game's constant content rows by text key and turns a ship row plus four grades into
 * flat battle stats. The lookups scan a table from the front, so the first match wins, and a
 * missing key comes back as null or false for the caller to handle. Numbered rewards and missions
 * go the same way once the number has been built into a key. Nothing here keeps state between
 * calls.
 */
#include "server/catalog.h"

#include <algorithm>

namespace server::catalog {
namespace rows = Korvel::Info::rows;
namespace {

template <class T>
T Graded(std::initializer_list<T> list, std::int32_t grade) {
  // An empty list must leave first: its upper bound would be -1, below the lower bound of 0, which
  // std::clamp does not allow.
  if (list.size() == 0) return T{};
  // With five entries, grade 7 reads index 4 and grade -1 reads index 0, so a short list repeats
  // its last value for higher grades.
  const std::size_t i = static_cast<std::size_t>(std::clamp<std::int32_t>(grade, 0, static_cast<int>(list.size()) - 1));
  return *(list.begin() + i);
}

}  // namespace

const rows::ShipRow* Ship(std::string_view key) {
  for (const rows::ShipRow& r : rows::Ships())
    if (r.key == key) return &r;
  return nullptr;
}

// Keeps the last four digits: a modelID of 30012 gives 12.
std::int32_t ShipNumber(const rows::ShipRow& row) { return row.modelID % 10000; }

// Grades {2, 0, 0, 4} take entry 2 of the damage lists, entry 0 of hit points and speeds, and
// entry 4 of reloads and attack distance. Fields read without Graded are the same at every grade.
ShipStats Stats(const rows::ShipRow& r, const Grades& g) {
  ShipStats s;
  s.hp = Graded(r.hp_list, g[1]);
  s.speed = Graded(r.speed_list, g[2]);
  s.angle_speed = Graded(r.angle_speed_list, g[2]);
  s.reload_time = Graded(r.reload_list, g[3]);
  s.torpedo_reload_time = Graded(r.yulei_reload_list, g[3]);
  s.max_attack_distance = Graded(r.attack_distance_list, g[3]);
  s.detected_distance = r.detected_distance;
  s.be_detected_distance = r.be_detected_distance;
  s.paodan_time = r.paodan_time;
  s.yulei_num = r.yulei_num;
  s.barrels.assign(r.gun_list.begin(), r.gun_list.end());
  s.gun_min = Graded(r.gun_mindmg_list, g[0]);
  s.gun_max = Graded(r.gun_maxdmg_list, g[0]);
  s.torpedo_damage = Graded(r.yulei_dmg_list, g[0]);
  s.gun_cri = r.gun_cri;
  s.torpedo_spread = r.dmg_range2;
  s.torpedo_life = r.yulei_dispear_time;
  s.length = r.length;
  s.width = r.width;
  return s;
}

std::vector<std::string> StarterShips() {
  std::vector<std::string> out;
  for (const rows::ShipRow& r : rows::Ships())
    if (r.have == 1) out.emplace_back(r.key);
  return out;
}

// Silver rows are searched before gold ones, so a key present in both tables would pay silver. On
// false, out keeps what the caller had in it.
bool FindPack(std::string_view key, Pack& out) {
  for (const rows::CoinRow& r : rows::Coins())
    if (r.key == key) {
      out = Pack{r.coin, 0};
      return true;
    }
  for (const rows::BuckRow& r : rows::Bucks())
    if (r.key == key) {
      out = Pack{0, r.buck};
      return true;
    }
  return false;
}

const rows::DailyRewardRow* DailyReward(std::int32_t day) {
  // The zero is fixed text, not padding: day 3 gives "DailyRewardInfo_03".
  const std::string key = "DailyRewardInfo_0" + std::to_string(day);
  for (const rows::DailyRewardRow& r : rows::DailyRewards())
    if (r.key == key) return &r;
  return nullptr;
}

const rows::RankRewardRow* RankReward(std::int32_t tier) {
  const std::string key = "Rank_" + std::to_string(tier);
  for (const rows::RankRewardRow& r : rows::RankRewards())
    if (r.key == key) return &r;
  return nullptr;
}

const rows::LevelRow* Mission(std::int32_t number) {
  if (number < 1) return nullptr;
  const std::string key = "mission" + std::to_string(number);
  for (const rows::LevelRow& r : rows::Levels())
    if (r.key == key) return &r;
  return nullptr;
}

std::int32_t MissionCount() { return static_cast<std::int32_t>(rows::Levels().size()); }

}  // namespace server::catalog
