#pragma once
// What the server reads of the game's content rows: ships with their graded stats, packs,
// daily rewards, rank rewards and mission rewards. The rows are the game's own constant rows,
// never a device's stored progress.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_rows.h"

namespace server {

using Grades = std::array<std::int32_t, 4>;  // weapon, armor, engine, fire control; 0..4
inline constexpr std::int32_t kMaxGrade = 4;

// A ship's battle stats at its grades, server units (distances, speeds) and seconds.
struct ShipStats {
  std::int32_t hp = 0;
  float speed = 0, angle_speed = 0, reload_time = 0, torpedo_reload_time = 0, max_attack_distance = 0;
  float detected_distance = 0, be_detected_distance = 0, paodan_time = 0;
  std::int32_t yulei_num = 0;
  std::vector<int> barrels;  // per turret, turret number = index + 1
  std::int32_t gun_min = 0, gun_max = 0, torpedo_damage = 0;
  float gun_cri = 0, torpedo_spread = 0, torpedo_life = 0, length = 0, width = 0;
};

namespace catalog {

const Korvel::Info::rows::ShipRow* Ship(std::string_view key);
// Ship number 1..16 (the menu's ship list order), the model number's last digits.
std::int32_t ShipNumber(const Korvel::Info::rows::ShipRow& row);
ShipStats Stats(const Korvel::Info::rows::ShipRow& row, const Grades& grades);
// Ships every new account owns.
std::vector<std::string> StarterShips();

// Silver (coin) or gold (buck) amount of a pack key ("coin1".."coin6", "buck01".."buck06").
struct Pack {
  std::int32_t silver = 0, gold = 0;
};
bool FindPack(std::string_view key, Pack& out);

// Day 1..7.
const Korvel::Info::rows::DailyRewardRow* DailyReward(std::int32_t day);
// Tier 1..5.
const Korvel::Info::rows::RankRewardRow* RankReward(std::int32_t tier);
// Mission 1..MissionCount().
const Korvel::Info::rows::LevelRow* Mission(std::int32_t number);
std::int32_t MissionCount();

}  // namespace catalog
}  // namespace server
