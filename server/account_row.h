#pragma once
// An account as the store keeps it.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "server/catalog.h"
#include "server/password.h"

namespace server {

struct ShipRecord {
  std::uint64_t dbid = 0;
  std::string ship_type;
  Grades grades{};
  bool operator==(const ShipRecord&) const = default;
};

// The ten statistics of a season, in the order the client reads them.
struct SeasonStats {
  std::int32_t season = 0, win_season = 0, death = 0, max_damage = 0, mvp_time = 0, kills = 0, hit_time = 0,
               shoot_time = 0, damage = 0;
  bool operator==(const SeasonStats&) const = default;
};

struct AccountRow {
  std::int64_t id = 0;
  std::string login;
  PasswordHash password;
  std::uint64_t uuid = 0;
  bool registered = false;
  std::string name;
  std::int32_t flag = 0;
  std::int32_t cash_1 = 0, cash_2 = 0, energy = 0;
  double energy_time = 0;
  std::int32_t pvp_score = 0;
  std::int32_t daily_day = 1;
  std::int64_t daily_claim_day = -1;  // day number of the last claim
  double limited_offer_time = 0;
  bool limited_bought = false;
  double last_video_time = 0;  // the last gold video; 0 while a gold video is due
  double last_video_any = 0;
  SeasonStats stats;
  std::int64_t stats_season = 0;  // the season the statistics belong to
  std::string last_ship;
  std::vector<ShipRecord> ships;
  std::set<std::int32_t> missions;

  const ShipRecord* ship(std::uint64_t dbid) const;
  ShipRecord* ship(std::uint64_t dbid);
  const ShipRecord* shipOfType(std::string_view type) const;
  bool operator==(const AccountRow&) const;
};

}  // namespace server
