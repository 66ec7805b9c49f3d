/*
 * Declares plain aggregates for constant data and one accessor per row type. Init's constructor
 * asks each accessor for its span, sizes a record vector from it, then copies row after row into
 * records that own their text and lists. The views and initializer lists here own nothing, so the
 * text and arrays behind a row must outlive every use of its span.
 */
#pragma once
// The built-in content as constant rows, one struct per record type; the content table copies
// them into records. Lists keep their row's length, so a short or long list shows in the tests.
#include <initializer_list>
#include <span>
#include <string_view>

namespace Korvel::Info::rows {

using Ints = std::initializer_list<int>;
using Floats = std::initializer_list<float>;
using Texts = std::initializer_list<std::string_view>;
using TextLists = std::initializer_list<Texts>;

struct ShipRow {
  std::string_view key;
  std::string_view name;
  std::string_view type;
  int level;
  int have;
  std::string_view icon;
  int modelID;
  // Key of the ship that comes before this one in the purchase chain, or empty at a chain's start.
  std::string_view depend_on;
  int cost_cash;
  int cost_diamond;
  // Must equal the length of gun_list.
  int gun_num;
  Ints gun_list;
  int yulei_num;
  float paodan_time;
  float width;
  float height;
  float length;
  float gun_cri;
  float dmg_range2;
  float yulei_dispear_time;
  float detected_distance;
  float be_detected_distance;
  // This and the later lists, up_price_list included, hold five values, one per grade, lowest
  // grade first.
  Ints hp_list;
  Ints gun_mindmg_list;
  Ints gun_maxdmg_list;
  Ints yulei_dmg_list;
  Floats reload_list;
  Floats offset_list;
  Floats attack_distance_list;
  Floats yulei_reload_list;
  Floats speed_list;
  Floats angle_speed_list;
  Ints up_price_list;
  std::string_view ship_info;
};

struct UnitRow {
  std::string_view key;
  std::string_view name;
  int yulei_num;
  float paodan_time;
  std::string_view type;
  float scale;
  std::string_view icon;
  // Text here, unlike the number in ShipRow: "Ship_" plus an unpadded fleet number, or "paota" for
  // turrets.
  std::string_view modelID;
  int hp;
  int gun_mindmg;
  int gun_maxdmg;
  float gun_cri;
  float yulei_dispear_time;
  float reload;
  float offset;
  float attack_distance;
  float yulei_reload;
  int yulei_dmg;
  float dmg_range2;
  float speed;
  float angle_speed;
  float detected_distance;
  float be_detected_distance;
};

struct LevelRow {
  std::string_view key;
  std::string_view name;
  std::string_view changjing;
  int have;
  int part;
  std::string_view title;
  std::string_view level_info;
  int time;
  int cash;
  std::string_view info;
  // Holds one unit key, which must also stand in the last list of enemy_info and in no earlier
  // one.
  Texts target;
  std::string_view teammate;
  std::string_view ship;
  // One list per group: either one-character types, where "3" means the record item_3, or a single
  // empty text for no crate.
  TextLists daoju;
  // One list per wave, each with one to four UnitRow keys.
  TextLists enemy_info;
  std::string_view task_1;
  std::string_view task_2;
  std::string_view task_3;
};

struct TaskRow {
  std::string_view key;
  std::string_view name;
  std::string_view description;
};

struct ItemRow {
  std::string_view item_key;
  std::string_view item_name;
  std::string_view item_info;
};

struct UpgradeRow {
  std::string_view upgrade_key;
  std::string_view upgrade_name;
  std::string_view upgrade_info;
};

struct CoinRow {
  std::string_view key;
  std::string_view dollar;
  std::string_view tips;
  int coin;
};

struct BuckRow {
  std::string_view key;
  std::string_view dollar;
  std::string_view tips;
  int buck;
};

struct DailyRewardRow {
  std::string_view key;
  std::string_view name;
  std::string_view description;
  std::string_view icon;
  // Exactly one of buck and cash is nonzero.
  int buck;
  int cash;
};

struct RankRewardRow {
  std::string_view key;
  std::string_view rank_name;
  int rank_coin_rewards;
  int rank_gold_rewards;
  int battle_coin_reward;
};

struct TipsRow {
  std::string_view key;
  std::string_view text;
};

struct GuidanceRow {
  std::string_view key;
  std::string_view txt;
};

// Rows in the order the table adds them.
std::span<const ShipRow> Ships();
std::span<const UnitRow> Units();
std::span<const LevelRow> Levels();
std::span<const TaskRow> Tasks();
std::span<const ItemRow> Items();
std::span<const UpgradeRow> Upgrades();
std::span<const CoinRow> Coins();
std::span<const BuckRow> Bucks();
std::span<const DailyRewardRow> DailyRewards();
std::span<const RankRewardRow> RankRewards();
std::span<const TipsRow> TipsRows();
std::span<const GuidanceRow> GuidanceRows();

}  // namespace Korvel::Info::rows
