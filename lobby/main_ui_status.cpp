/*
 * Turns menu states into names and back through one table indexed by the enum's value, and tests a
 * state against a bit mask.
 */
#include "lobby/main_ui_status.h"

#include <array>

namespace {

// The order must follow the enum's values, because both lookups treat an entry's index as the
// state.
constexpr std::array<const char*, kMainUIStatusCount> kNames = {
    "VideoReward", "pvp_unlock", "quit",       "ship_info",   "level_choose",  "AloneEnd",      "rank_bonus",
    "level",       "MainPage",   "Shop_1",     "Shop_2",      "Settings",      "DailyBonus",    "Upgrade",
    "Statement",   "LimitedOffer", "BuySlot",  "Start",       "Playing",       "Recharge_1",    "Recharge_2",
    "Info",        "Rank",       "OthersInfo", "rank_dialog_1", "rank_dialog_2", "Register",
};

// Bits 11, 12, 21, 23, 24 and 25: Settings, DailyBonus, Info, OthersInfo and both rank dialogs.
constexpr unsigned kFeatureViewMask = 0x3a01800u;

}  // namespace

const char* StatusName(MainUIStatus s) {
  const int i = static_cast<int>(s);
  return i >= 0 && i < kMainUIStatusCount ? kNames[static_cast<std::size_t>(i)] : "?";
}

std::optional<MainUIStatus> StatusByName(std::string_view name) {
  for (int i = 0; i < kMainUIStatusCount; ++i)
    if (name == kNames[static_cast<std::size_t>(i)]) return static_cast<MainUIStatus>(i);
  return std::nullopt;
}

bool ShowsFeatureView(MainUIStatus s) {
  const int i = static_cast<int>(s);
  return i >= 0 && i <= 25 && ((kFeatureViewMask >> i) & 1u) != 0;
}
