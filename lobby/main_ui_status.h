#pragma once
// MainUIStatus: the states of the main menu. Page states replace the visible page; popup states
// open their panel over whatever shows.
#include <optional>
#include <string_view>

enum class MainUIStatus : int {
  VideoReward = 0,
  pvp_unlock = 1,
  quit = 2,
  ship_info = 3,
  level_choose = 4,
  AloneEnd = 5,
  rank_bonus = 6,
  level = 7,
  MainPage = 8,
  Shop_1 = 9,
  Shop_2 = 10,
  Settings = 11,
  DailyBonus = 12,
  Upgrade = 13,
  Statement = 14,
  LimitedOffer = 15,
  BuySlot = 16,
  Start = 17,
  Playing = 18,
  Recharge_1 = 19,
  Recharge_2 = 20,
  Info = 21,
  Rank = 22,
  OthersInfo = 23,
  rank_dialog_1 = 24,
  rank_dialog_2 = 25,
  Register = 26,
};

inline constexpr int kMainUIStatusCount = 27;

// The state's name as written above ("MainPage").
const char* StatusName(MainUIStatus s);
// The state of that name, or none.
std::optional<MainUIStatus> StatusByName(std::string_view name);
// States during which the host's banner (feature) view shows: the bits of 0x3a01800.
bool ShowsFeatureView(MainUIStatus s);
