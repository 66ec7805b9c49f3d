/*
 * Finds ships within an account row and compares two rows by value. The lookups are linear scans
 * that return null when nothing matches.
 */
#include "server/account_row.h"

namespace server {

// The pointer leads into the ships vector, so adding or removing ships can leave it dangling.
const ShipRecord* AccountRow::ship(std::uint64_t dbid) const {
  for (const ShipRecord& s : ships)
    if (s.dbid == dbid) return &s;
  return nullptr;
}

ShipRecord* AccountRow::ship(std::uint64_t dbid) {
  for (ShipRecord& s : ships)
    if (s.dbid == dbid) return &s;
  return nullptr;
}

// With several ships of one type, the first in the list is returned.
const ShipRecord* AccountRow::shipOfType(std::string_view type) const {
  for (const ShipRecord& s : ships)
    if (s.ship_type == type) return &s;
  return nullptr;
}

// The members are listed by hand, so a new one must be added here too, or rows that differ only in
// it compare equal.
bool AccountRow::operator==(const AccountRow& o) const {
  return id == o.id && login == o.login && password.salt == o.password.salt && password.hash == o.password.hash &&
         uuid == o.uuid && registered == o.registered && name == o.name && flag == o.flag && cash_1 == o.cash_1 &&
         cash_2 == o.cash_2 && energy == o.energy && energy_time == o.energy_time && pvp_score == o.pvp_score &&
         daily_day == o.daily_day && daily_claim_day == o.daily_claim_day &&
         limited_offer_time == o.limited_offer_time && limited_bought == o.limited_bought &&
         last_video_time == o.last_video_time && last_video_any == o.last_video_any && stats == o.stats &&
         stats_season == o.stats_season && last_ship == o.last_ship && ships == o.ships && missions == o.missions;
}

}  // namespace server
