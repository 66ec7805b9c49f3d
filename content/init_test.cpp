// The content table as a whole: counts, lookups, and cross-checks between rows that catch a
// slipped value without restating the rows.
#include "content/init.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/content_test_fixture.h"
#include "engine/reset.h"

namespace Korvel::Info {
namespace {

using testing::ContentTest;

// The fleet in ship-number order (ship number = index + 1), as the menu lists it.
const char* const kFleet[] = {"ship_ca_01", "ship_ca_02", "ship_ca_03", "ship_ca_04", "ship_ca_05", "ship_ca_06",
                              "ship_dd_01", "ship_dd_02", "ship_dd_03", "ship_dd_04", "ship_dd_05", "ship_bb_01",
                              "ship_bb_02", "ship_bb_03", "ship_bb_04", "ship_sp_01"};

// Numbered("ship", 7, true) gives "ship07" and with false "ship7"; from 10 on both forms agree.
// Longer results than the buffer holds would be cut at 63 characters.
std::string Numbered(const char* prefix, int n, bool two_digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, two_digits ? "%s%02d" : "%s%d", prefix, n);
  return buf;
}

template <class T>
std::vector<T*> All(const Init& init) {
  // Picks the entries whose variant holds a T*. The result follows the hash order, which is
  // unspecified, so callers may count or check each element but not rely on positions.
  std::vector<T*> out;
  for (const auto& [key, record] : init.hash) {
    if (T* const* p = std::get_if<T*>(&record)) out.push_back(*p);
  }
  return out;
}

std::vector<LevelInfo*> Missions(const Init& init) {
  // In mission order, unlike All. A missing key would leave a null entry in the list instead of
  // shortening it.
  std::vector<LevelInfo*> out;
  for (int n = 1; n <= 40; ++n) out.push_back(init.getLevel(Numbered("mission", n, false)));
  return out;
}

// Each colour tag "[rrggbb]" opened minus each "[-]" closed, or -1 for a tag that went negative.
int OpenColours(const std::string& text) {
  // "[fbce1a]First Point" gives 1, and the same text with "[-]" at its end gives 0. Brackets
  // around anything but six hex digits, such as a ship name in "[ ... ]", count as plain text.
  int open = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "[-]") == 0) {
      // Stops at once, because a later opening tag would bring the count back to 0 and hide the
      // misplaced close.
      if (--open < 0) return -1;
    } else if (text[i] == '[' && i + 7 < text.size() && text[i + 7] == ']' &&
               std::all_of(text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(i) + 7,
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      // The length test before text[i + 7] keeps the lookahead inside the text: an opening tag
      // takes eight characters, so its closing bracket sits seven after the opening one.
      ++open;
    }
  }
  return open;
}

// The twelve counts add up to the 198 of the first check, so a record filed under a wrong type
// shows up in two of them even when the total still fits.
TEST_F(ContentTest, HoldsEveryRecordOnceWithTheRightCountPerType) {
  Init& init = table();
  EXPECT_EQ(init.hash.size(), 198u);
  EXPECT_EQ(All<ShipInfo>(init).size(), 16u);
  EXPECT_EQ(All<ShipAlone>(init).size(), 66u);
  EXPECT_EQ(All<LevelInfo>(init).size(), 40u);
  EXPECT_EQ(All<TaskInfo>(init).size(), 23u);
  EXPECT_EQ(All<Item>(init).size(), 4u);
  EXPECT_EQ(All<Upgrade>(init).size(), 4u);
  EXPECT_EQ(All<Coin>(init).size(), 6u);
  EXPECT_EQ(All<Buck>(init).size(), 6u);
  EXPECT_EQ(All<DailyReward>(init).size(), 7u);
  EXPECT_EQ(All<RankReward>(init).size(), 5u);
  EXPECT_EQ(All<Tips>(init).size(), 9u);
  EXPECT_EQ(All<Guidance>(init).size(), 12u);
  // Every record sits under its own key.
  for (const auto& [key, record] : init.hash) {
    // Item and Upgrade name their key field differently from the other types. The requires tests
    // choose the field at compile time for each alternative, and the explicit std::string return
    // type gives std::visit the single result type it needs.
    std::string own = std::visit(
        [](auto* r) -> std::string {
          if constexpr (requires { r->item_key; }) {
            return r->item_key;
          } else if constexpr (requires { r->upgrade_key; }) {
            return r->upgrade_key;
          } else {
            return r->key;
          }
        },
        record);
    EXPECT_EQ(own, key);
  }
}

TEST_F(ContentTest, KeysFollowEachFamilysPattern) {
  Init& init = table();
  for (const char* key : kFleet) EXPECT_NE(init.getShip(key), nullptr) << key;
  // Collects the expected unit keys family by family: 16 alone ships, 5 protected ships, 22
  // bosses, 6 turrets, 16 player ships and the test ship make 66. Since the table also holds
  // exactly 66 units, finding each of these means there are no others.
  std::vector<std::string> units;
  for (int n = 1; n <= 16; ++n) units.push_back(Numbered("alone_ship_", n, true));
  for (int n : {5, 12, 13, 14, 16}) units.push_back(Numbered("protect_ship_", n, true));
  // The bosses run in blocks of six starting at 01, 11 and 21, then a shorter block from 31 to 34.
  for (int first : {1, 11, 21}) {
    for (int n = first; n < first + 6; ++n) units.push_back(Numbered("alone_boss_", n, true));
  }
  for (int n = 31; n <= 34; ++n) units.push_back(Numbered("alone_boss_", n, true));
  for (int n : {1, 2, 3, 4, 5, 11}) units.push_back(Numbered("alone_turrets_", n, true));
  for (int n = 1; n <= 16; ++n) units.push_back(Numbered("mine_ship_", n, true));
  units.push_back("test_ship");
  ASSERT_EQ(units.size(), 66u);
  for (const std::string& key : units) EXPECT_NE(init.getAloneShip(key), nullptr) << key;

  // The flag differs by family: tasks, gold packs and daily rewards pad their numbers to two
  // digits, while missions, items, upgrades, silver packs, ranks, tips and guidance lines do not.
  for (int n = 1; n <= 40; ++n) EXPECT_NE(init.getLevel(Numbered("mission", n, false)), nullptr) << n;
  for (int n = 1; n <= 23; ++n) EXPECT_NE(init.getTask(Numbered("TaskInfo_", n, true)), nullptr) << n;
  for (int n = 1; n <= 4; ++n) EXPECT_NE(init.getItem(Numbered("item_", n, false)), nullptr) << n;
  for (int n = 1; n <= 4; ++n) EXPECT_NE(init.getUpgrade(Numbered("upgrade_", n, false)), nullptr) << n;
  for (int n = 1; n <= 6; ++n) EXPECT_NE(init.getCoin(Numbered("coin", n, false)), nullptr) << n;
  for (int n = 1; n <= 6; ++n) EXPECT_NE(init.getBuck(Numbered("buck", n, true)), nullptr) << n;
  for (int n = 1; n <= 7; ++n) EXPECT_NE(init.getDailyReward(Numbered("DailyRewardInfo_", n, true)), nullptr) << n;
  for (int n = 1; n <= 5; ++n) EXPECT_NE(init.getRankReward(Numbered("Rank_", n, false)), nullptr) << n;
  for (int n = 1; n <= 9; ++n) EXPECT_NE(init.getTips(Numbered("Tip_", n, false)), nullptr) << n;
  // Guidance counts from 0, so its twelve lines end at 11.
  for (int n = 0; n <= 11; ++n) EXPECT_NE(init.getGuidance(Numbered("Guidance_", n, false)), nullptr) << n;
}

TEST_F(ContentTest, LookupsGiveNullForMissingKeysAndOtherTypes) {
  Init& init = table();
  // These are near misses: a number just outside the range, padding left out or added, upper case,
  // and an empty key. Lookup compares keys exactly, so each must come back null.
  EXPECT_EQ(init.getLevel("mission41"), nullptr);
  EXPECT_EQ(init.getLevel("mission0"), nullptr);
  EXPECT_EQ(init.getTask("TaskInfo_1"), nullptr);
  EXPECT_EQ(init.getCoin("coin01"), nullptr);
  EXPECT_EQ(init.getBuck("buck1"), nullptr);
  EXPECT_EQ(init.getShip("SHIP_CA_01"), nullptr);
  EXPECT_EQ(init.getShip(""), nullptr);
  // Present, but of another type.
  EXPECT_EQ(init.getAloneShip("ship_ca_01"), nullptr);
  EXPECT_EQ(init.getShip("alone_ship_01"), nullptr);
  EXPECT_EQ(init.getTask("mission1"), nullptr);
  // The key is in the table, but Find also compares the type held by the variant, so only the Tips
  // lookup succeeds.
  EXPECT_EQ(init.Find<Guidance>("Tip_1"), nullptr);
  EXPECT_NE(init.Find<Tips>("Tip_1"), nullptr);
}

TEST_F(ContentTest, BuiltOncePerProcessAndSharedByReference) {
  // first and ship are valid only until Rebuild below, which destroys the table they point into;
  // from there on the test looks the ship up afresh.
  Init& first = Init::GetInstance();
  ShipInfo* ship = first.getShip("ship_dd_03");
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(&Init::GetInstance(), &first);
  EXPECT_EQ(Init::GetInstance().getShip("ship_dd_03"), ship);
  // A change in place is seen by every later reader.
  ship->ship_level[2] = 3;
  EXPECT_EQ(Init::GetInstance().getShip("ship_dd_03")->ship_level[2], 3);
  // After a reset the table is built anew from the store: the unsaved change is gone.
  EXPECT_EQ(Rebuild().getShip("ship_dd_03")->ship_level[2], 0);
  // The engine's one reset point drops it too.
  Init::GetInstance().getShip("ship_dd_03")->have = 1;
  // Reaches Init::Reset through the resetter registered in init.cpp. The 1 written to have was not
  // saved, so the rebuilt record shows the row's 0 again.
  engine::StaticReset::ResetAll();
  EXPECT_EQ(Init::GetInstance().getShip("ship_dd_03")->have, 0);
}

TEST_F(ContentTest, BuildingWritesAndLogsNothing) {
  // The capture has to exist before table(), because the build happens inside that first call. The
  // fixture's store starts empty, so a key found afterwards could only have been written by the
  // build.
  engine::LogCapture log;
  table();
  EXPECT_TRUE(store().Keys().empty());
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ContentTest, FleetRowsFollowTheirNumbering) {
  Init& init = table();
  // Ties the parts of a row to its place in kFleet. For n = 7 the key is ship_dd_01, the modelID
  // 10007 and the icon "ship07".
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(kFleet[n - 1]);
    ShipInfo* s = init.getShip(kFleet[n - 1]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->modelID, 10000 + n);
    EXPECT_EQ(s->icon, Numbered("ship", n, true));
    // The two letters after "ship_" name the class. The one "sp" ship is the exception and has
    // type "bb".
    std::string letters = s->key.substr(5, 2);
    EXPECT_EQ(s->type, letters == "sp" ? "bb" : letters);
    EXPECT_GE(s->level, 1);
    EXPECT_LE(s->level, 6);
    EXPECT_FALSE(s->name.empty());
    EXPECT_FALSE(s->ship_info.empty());
    EXPECT_EQ(s->gun_list.size(), static_cast<std::size_t>(s->gun_num));
    // Compares two conditions, so it fails both when the special ship has another price and when
    // an ordinary ship has this one.
    EXPECT_EQ(s->cost_cash == 999999, s->key == "ship_sp_01");
  }
}

TEST_F(ContentTest, EveryGradeListHasFiveValuesThatImproveWithTheGrade) {
  for (ShipInfo* s : All<ShipInfo>(table())) {
    SCOPED_TRACE(s->key);
    // Sizes are asserted before anything else because the loop further down indexes the damage
    // lists up to 4.
    for (const auto* list : {&s->hp_list, &s->gun_mindmg_list, &s->gun_maxdmg_list, &s->yulei_dmg_list,
                             &s->up_price_list}) {
      ASSERT_EQ(list->size(), 5u);
    }
    for (const auto* list : {&s->reload_list, &s->offset_list, &s->attack_distance_list, &s->yulei_reload_list,
                             &s->speed_list, &s->angle_speed_list}) {
      ASSERT_EQ(list->size(), 5u);
    }
    // is_sorted fails as soon as the comparison holds for an element and the one before it. With
    // less_equal that includes equal neighbours, so the test is strict: 10, 20, 30 passes and 10,
    // 20, 20 does not. falling works the same way downwards.
    auto rising = [](const auto& l) { return std::is_sorted(l.begin(), l.end(), std::less_equal<>()); };
    auto falling = [](const auto& l) { return std::is_sorted(l.begin(), l.end(), std::greater_equal<>()); };
    EXPECT_TRUE(rising(s->hp_list));
    EXPECT_TRUE(rising(s->gun_mindmg_list));
    EXPECT_TRUE(rising(s->gun_maxdmg_list));
    EXPECT_TRUE(rising(s->attack_distance_list));
    EXPECT_TRUE(rising(s->speed_list));
    EXPECT_TRUE(rising(s->angle_speed_list));
    EXPECT_TRUE(rising(s->up_price_list));
    EXPECT_TRUE(falling(s->reload_list));
    EXPECT_TRUE(falling(s->offset_list));
    for (int g = 0; g < 5; ++g) EXPECT_LE(s->gun_mindmg_list[g], s->gun_maxdmg_list[g]) << g;
    // A ship with no yulei must have zeros in all the related fields, and still five values in
    // each list. Otherwise it must be of type "dd" with damage rising and reload falling by grade.
    if (s->yulei_num == 0) {
      EXPECT_EQ(std::count(s->yulei_dmg_list.begin(), s->yulei_dmg_list.end(), 0), 5);
      EXPECT_EQ(std::count(s->yulei_reload_list.begin(), s->yulei_reload_list.end(), 0.f), 5);
      EXPECT_EQ(s->dmg_range2, 0.f);
      EXPECT_EQ(s->yulei_dispear_time, 0.f);
    } else {
      EXPECT_EQ(s->type, "dd");
      EXPECT_TRUE(rising(s->yulei_dmg_list));
      EXPECT_TRUE(falling(s->yulei_reload_list));
      EXPECT_GT(s->yulei_dispear_time, 0.f);
    }
  }
}

TEST_F(ContentTest, ShipsAreSoldAlongTheirPurchaseChain) {
  Init& init = table();
  // The starting entries are the links that do not follow from the numbering: two ships without a
  // prerequisite, and the first dd and bb ships, which hang off the second and third ca ship.
  std::map<std::string, std::string> expected = {{"ship_ca_01", ""}, {"ship_sp_01", ""},
                                                 {"ship_dd_01", "ship_ca_02"}, {"ship_bb_01", "ship_ca_03"}};
  for (const char* cls : {"ca", "dd", "bb"}) {
    for (int n = 2; n <= 6; ++n) {
      // Within a class each ship depends on the one numbered before it, for example ship_dd_03 on
      // ship_dd_02. The lookup skips numbers that do not exist, since dd ends at 05 and bb at 04,
      // which leaves 16 entries in all.
      std::string key = std::string("ship_") + cls + Numbered("_", n, true);
      if (init.getShip(key)) expected[key] = std::string("ship_") + cls + Numbered("_", n - 1, true);
    }
  }
  ASSERT_EQ(expected.size(), 16u);
  for (const auto& [key, depend_on] : expected) EXPECT_EQ(init.getShip(key)->depend_on, depend_on) << key;
  // Every chain ends at a ship with no prerequisite, and prices rise along it.
  for (ShipInfo* s : All<ShipInfo>(init)) {
    int steps = 0;
    // Follows depend_on back to a ship without one. From ship_bb_02 the path is ship_bb_01,
    // ship_ca_03, ship_ca_02, ship_ca_01, four steps. Cash prices must differ at every step, while
    // neighbouring ships may share a level.
    for (ShipInfo* at = s; !at->depend_on.empty(); ++steps) {
      ShipInfo* before = init.getShip(at->depend_on);
      ASSERT_NE(before, nullptr) << at->depend_on;
      EXPECT_LT(before->cost_cash, at->cost_cash) << at->key;
      EXPECT_LE(before->level, at->level) << at->key;
      // Sixteen ships allow at most fifteen steps without a repeat, so reaching sixteen means a
      // loop. Asserting here ends the test, which would otherwise not terminate.
      ASSERT_LT(steps, 16) << "cycle through " << s->key;
      at = before;
    }
  }
}

TEST_F(ContentTest, UnitRowsFollowTheirFamilyRules) {
  Init& init = table();
  for (ShipAlone* u : All<ShipAlone>(init)) {
    SCOPED_TRACE(u->key);
    bool turret = u->type == "turrets";
    if (turret) {
      // Turrets have no fleet number behind them, so their model and icon are fixed texts and both
      // speeds are zero.
      EXPECT_EQ(u->modelID, "paota");
      EXPECT_EQ(u->icon, "ship16");
      EXPECT_EQ(u->speed, 0.f);
      EXPECT_EQ(u->angle_speed, 0.f);
    } else {
      // rfind with position 0 can match only at the start, so it serves as a prefix test here and
      // below.
      ASSERT_EQ(u->modelID.rfind("Ship_", 0), 0u);
      // The model number is unpadded but the icon's is padded: "Ship_7" goes with "ship07", and
      // its type must be that of kFleet[6], a dd.
      int model = std::stoi(u->modelID.substr(5));
      ASSERT_GE(model, 1);
      ASSERT_LE(model, 16);
      EXPECT_EQ(u->icon, Numbered("ship", model, true));
      // The model's class is the fleet ship's of the same number.
      EXPECT_EQ(u->type, init.getShip(kFleet[model - 1])->type);
      EXPECT_GT(u->speed, 0.f);
      EXPECT_GT(u->angle_speed, 0.f);
    }
    // Units meant for the player see farther, 30 against 20 for all the others.
    bool player_side = u->key.rfind("mine_ship_", 0) == 0 || u->key == "test_ship";
    EXPECT_EQ(u->detected_distance, player_side ? 30.f : 20.f);
    EXPECT_LE(u->gun_mindmg, u->gun_maxdmg);
    EXPECT_GT(u->hp, 0);
    EXPECT_GT(u->scale, 0.f);
    // Both zero or both nonzero; a count without damage, or damage without a count, is a slipped
    // value.
    EXPECT_EQ(u->yulei_num == 0, u->yulei_dmg == 0);
    if (u->yulei_num == 0) {
      EXPECT_EQ(u->yulei_reload, 0.f);
      EXPECT_EQ(u->yulei_dispear_time, 0.f);
      EXPECT_EQ(u->dmg_range2, 0.f);
    }

    const std::string& k = u->key;
    if (k.rfind("alone_ship_", 0) == 0) {
      // stoi reads the padded digits as decimal, so "alone_ship_08" gives 8 and the expected model
      // is "Ship_8".
      EXPECT_EQ(u->modelID, "Ship_" + std::to_string(std::stoi(k.substr(11))));
    } else if (k.rfind("protect_ship_", 0) == 0) {
      EXPECT_EQ(u->name, "Protect");
      EXPECT_EQ(u->modelID, "Ship_" + std::to_string(std::stoi(k.substr(13))));
    } else if (k.rfind("alone_boss_", 0) == 0) {
      EXPECT_EQ(u->name, "Target");
      int n = std::stoi(k.substr(11));
      // The number's block decides the class: 01 to 06 are ca, 11 to 16 dd, 21 to 26 bb, and 31 to
      // 34 turrets.
      const char* cls = n < 10 ? "ca" : n < 20 ? "dd" : n < 30 ? "bb" : "turrets";
      EXPECT_EQ(u->type, cls);
    } else if (k.rfind("alone_turrets_", 0) == 0) {
      EXPECT_TRUE(turret);
      EXPECT_EQ(u->name, "");
    } else if (k.rfind("mine_ship_", 0) == 0) {
      int n = std::stoi(k.substr(10));
      // Player units repeat the name and number of the fleet ship at the same place, so
      // mine_ship_07 carries the name of ship_dd_01.
      EXPECT_EQ(u->name, init.getShip(kFleet[n - 1])->name);
      EXPECT_EQ(u->modelID, "Ship_" + std::to_string(n));
    } else {
      // The last branch is a catch-all, so a unit whose key fits no known family fails here.
      ASSERT_EQ(k, "test_ship");
      EXPECT_EQ(u->name, "Diao");
      EXPECT_EQ(u->type, "dd");
      EXPECT_EQ(u->hp, 500000);
    }
  }
}

TEST_F(ContentTest, MissionsFollowTheirNumbering) {
  Init& init = table();
  // Every fifth mission from 7 on has a teammate, and every third one prescribes the ship.
  // Missions 12 and 27 are in both sets.
  const std::set<int> escorted = {7, 12, 17, 22, 27, 32, 37};
  const std::set<int> fixed_ship = {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39};
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    LevelInfo* m = init.getLevel(Numbered("mission", n, false));
    ASSERT_NE(m, nullptr);
    // Four missions make a chapter. Mission 7 gives 6 / 4 + 1 = 2 and 6 % 4 + 1 = 3, so its name
    // is "MISSION 2 - 3", its part 2 and its cash 500 + 50 * 6 = 800. Mission 40 ends chapter 10
    // with 2450.
    int chapter = (n - 1) / 4 + 1;
    EXPECT_EQ(m->name, "MISSION " + std::to_string(chapter) + " - " + std::to_string((n - 1) % 4 + 1));
    EXPECT_EQ(m->part, chapter);
    EXPECT_EQ(m->time, 240);
    EXPECT_EQ(m->cash, 500 + 50 * (n - 1));
    EXPECT_TRUE(m->changjing == "1" || m->changjing == "2" || m->changjing == "3" || m->changjing == "4")
        << m->changjing;
    EXPECT_FALSE(m->title.empty());
    EXPECT_FALSE(m->level_info.empty());
    // Zero means that the tags balance and that no close comes before its opening, as that would
    // return -1.
    EXPECT_EQ(OpenColours(m->info), 0) << m->info;
    EXPECT_EQ(m->teammate.empty(), !escorted.contains(n));
    EXPECT_EQ(m->ship.empty(), !fixed_ship.contains(n));
    if (!m->teammate.empty()) {
      EXPECT_EQ(m->teammate.rfind("protect_ship_", 0), 0u) << m->teammate;
    }
    if (!m->ship.empty()) {
      EXPECT_EQ(m->ship.rfind("mine_ship_", 0), 0u) << m->ship;
    }
    // Leaves out missions 12 and 27, which prescribe a ship but also have a teammate.
    if (!m->ship.empty() && m->teammate.empty()) {
      // The briefing of a ship test names the ship the player is given.
      EXPECT_NE(m->info.find("[ " + init.getAloneShip(m->ship)->name + " ]"), std::string::npos) << m->info;
    }
  }
}

TEST_F(ContentTest, EveryUnitKeyOfAMissionNamesAUnit) {
  Init& init = table();
  // Gathers each unit key that some mission refers to, for the comparison at the end of the test.
  std::set<std::string> used;
  for (LevelInfo* m : Missions(init)) {
    SCOPED_TRACE(m->key);
    ASSERT_FALSE(m->enemy_info.empty());
    for (const auto& wave : m->enemy_info) {
      EXPECT_GE(wave.size(), 1u);
      EXPECT_LE(wave.size(), 4u);
      for (const std::string& key : wave) {
        EXPECT_NE(init.getAloneShip(key), nullptr) << key;
        used.insert(key);
      }
    }
    ASSERT_EQ(m->target.size(), 1u);
    // Only the teammate and the ship may be empty in a mission; an empty target would already fail
    // the search of the last wave below.
    for (const std::string* key : {&m->target[0], &m->teammate, &m->ship}) {
      if (key->empty()) continue;
      EXPECT_NE(init.getAloneShip(*key), nullptr) << *key;
      used.insert(*key);
    }
    // The target arrives with the last wave, and only there.
    const auto& last = m->enemy_info.back();
    EXPECT_NE(std::find(last.begin(), last.end(), m->target[0]), last.end());
    // Writing the bound as w + 1 < size stops before the last wave without subtracting from an
    // unsigned size.
    for (std::size_t w = 0; w + 1 < m->enemy_info.size(); ++w) {
      const auto& wave = m->enemy_info[w];
      EXPECT_EQ(std::find(wave.begin(), wave.end(), m->target[0]), wave.end()) << "wave " << w;
    }
  }
  // A key mistyped into another existing key passes the lookups above, but it can leave the
  // intended unit without a mission or bring an unused one into play. Pinning the twelve unused
  // units catches such slips.
  std::set<std::string> unused;
  for (ShipAlone* u : All<ShipAlone>(init)) {
    if (!used.contains(u->key)) unused.insert(u->key);
  }
  const std::set<std::string> expected_unused = {
      "alone_ship_06",   "alone_ship_11",    "alone_ship_15", "alone_boss_16", "alone_boss_26", "alone_boss_33",
      "alone_boss_34",   "alone_turrets_11", "mine_ship_01",  "mine_ship_11",  "mine_ship_15",  "test_ship"};
  EXPECT_EQ(unused, expected_unused);
}

TEST_F(ContentTest, CrateGroupsHoldCrateTypesOrOneEmptyText) {
  Init& init = table();
  // These missions have four waves but only three crate groups. In the others the two counts
  // match.
  const std::set<int> fewer_groups = {4, 5, 6, 36};
  for (int n = 1; n <= 40; ++n) {
    LevelInfo* m = init.getLevel(Numbered("mission", n, false));
    SCOPED_TRACE(m->key);
    std::size_t waves = m->enemy_info.size();
    EXPECT_EQ(m->daoju.size(), fewer_groups.contains(n) ? waves - 1 : waves);
    if (fewer_groups.contains(n)) {
      EXPECT_EQ(waves, 4u);
    }
    for (const auto& group : m->daoju) {
      ASSERT_FALSE(group.empty());
      // A lone empty text stands for no crate. An empty text beside other entries is not accepted
      // and fails the length check below.
      if (group.size() == 1 && group[0].empty()) continue;
      for (const std::string& type : group) {
        ASSERT_EQ(type.size(), 1u) << type;
        // The type is the number in the item's key, so "3" must lead to item_3.
        EXPECT_NE(init.getItem("item_" + type), nullptr) << type;
      }
    }
  }
  // Mission 16 places a crate with every group.
  for (const auto& group : init.getLevel("mission16")->daoju) EXPECT_FALSE(group[0].empty());
}

TEST_F(ContentTest, MissionTasksMatchWhereEachTaskIsUsed) {
  // The missions that set each task.
  const std::map<std::string, std::set<int>> used_by = {
      {"TaskInfo_02", {1, 5, 13, 16, 23, 29, 35}},
      {"TaskInfo_03", {2, 4, 7, 12, 17, 20, 25, 30, 37}},
      {"TaskInfo_04", {3, 15}},
      {"TaskInfo_05", {}},
      {"TaskInfo_06", {11, 22, 32}},
      {"TaskInfo_07", {23, 27}},
      {"TaskInfo_08", {36}},
      {"TaskInfo_09", {}},
      {"TaskInfo_10", {8, 16, 21}},
      {"TaskInfo_11", {10, 32, 39}},
      {"TaskInfo_12", {12, 19, 37}},
      {"TaskInfo_13", {14, 24, 31, 40}},
      {"TaskInfo_14", {1, 8}},
      {"TaskInfo_15", {9, 15}},
      {"TaskInfo_16", {5, 10, 26, 28, 35}},
      {"TaskInfo_17", {6, 17, 19, 25, 29, 33, 36, 38}},
      {"TaskInfo_18", {3, 9, 18}},
      {"TaskInfo_19", {6, 13, 20, 24, 27, 30}},
      {"TaskInfo_20", {21, 33, 34, 38, 40}},
      {"TaskInfo_21", {2, 4}},
      {"TaskInfo_22", {7, 11, 14, 18, 26, 31}},
      {"TaskInfo_23", {22, 28, 34, 39}},
  };
  Init& init = table();
  std::map<std::string, std::set<int>> found;
  // Gives each listed task an empty set first. Without this, TaskInfo_05 and TaskInfo_09, which no
  // mission sets, would be absent from found and the maps could not be equal.
  for (const auto& [task, missions] : used_by) found[task];
  for (int n = 1; n <= 40; ++n) {
    LevelInfo* m = init.getLevel(Numbered("mission", n, false));
    // The first task is the same for all missions, which is why TaskInfo_01 has no entry in the
    // map above.
    EXPECT_EQ(m->task_1, "TaskInfo_01") << n;
    for (const std::string* task : {&m->task_2, &m->task_3}) {
      EXPECT_NE(init.getTask(*task), nullptr) << *task;
      // A task outside the map would create a new entry here and fail the final comparison. The
      // expected sets hold 80 numbers, two for each of the 40 missions.
      found[*task].insert(n);
    }
    EXPECT_NE(m->task_2, m->task_3) << n;
  }
  EXPECT_EQ(found, used_by);
}

TEST_F(ContentTest, TaskNamesAreStoredDamaged) {
  for (TaskInfo* t : All<TaskInfo>(table())) {
    // Each task name must contain the Unicode replacement character, while the description next to
    // it only has to be non-empty.
    EXPECT_NE(t->name.find("\uFFFD"), std::string::npos) << t->key;
    EXPECT_FALSE(t->description.empty()) << t->key;
  }
}

TEST_F(ContentTest, SmallTablesFollowTheirRules) {
  Init& init = table();
  for (int n = 1; n <= 6; ++n) {
    Coin* c = init.getCoin(Numbered("coin", n, false));
    Buck* b = init.getBuck(Numbered("buck", n, true));
    // The text shown must be the amount in decimal digits. This relies on the fixture's empty
    // store, as stored progress would replace the amount but not the text.
    EXPECT_EQ(c->tips, std::to_string(c->coin)) << c->key;
    EXPECT_EQ(b->tips, std::to_string(b->buck)) << b->key;
    // The silver and gold packs with the same number cost the same, though one key is padded and
    // the other is not.
    EXPECT_EQ(c->dollar, b->dollar) << n;
    if (n > 1) {
      EXPECT_GT(c->coin, init.getCoin(Numbered("coin", n - 1, false))->coin);
      EXPECT_GT(b->buck, init.getBuck(Numbered("buck", n - 1, true))->buck);
    }
  }
  for (int n = 1; n <= 7; ++n) {
    DailyReward* d = init.getDailyReward(Numbered("DailyRewardInfo_", n, true));
    EXPECT_EQ(d->name, "Day " + std::to_string(n));
    EXPECT_EQ(d->description, d->key);
    // Compares the two zero tests, so a day with both amounts fails, and so does a day with
    // neither.
    EXPECT_NE(d->buck == 0, d->cash == 0) << d->key << ": gold or silver, never both";
  }
  for (int n = 1; n <= 5; ++n) {
    RankReward* r = init.getRankReward(Numbered("Rank_", n, false));
    // Rises by 100 a rank, from 400 at Rank_1 to 800 at Rank_5.
    EXPECT_EQ(r->battle_coin_reward, 300 + 100 * n) << r->key;
  }
  for (Guidance* g : All<Guidance>(init)) {
    // The second line leaves its colour open on purpose of this check; all the others must
    // balance.
    EXPECT_EQ(OpenColours(g->txt), g->key == "Guidance_2" ? 1 : 0) << g->key << ": " << g->txt;
  }
}

// The quirks that are content and must survive.
TEST_F(ContentTest, TextsKeepTheirOddities) {
  // These texts are compared as they stand, with their spellings, doubled or leading blanks and
  // line breaks, so tidying a row's wording makes this test fail.
  Init& init = table();
  EXPECT_EQ(init.getItem("item_4")->item_info, "   +500");
  EXPECT_EQ(init.getItem("item_4")->item_name, "sliver");
  EXPECT_EQ(init.getLevel("mission4")->title, " Destory Aurora");
  EXPECT_EQ(init.getGuidance("Guidance_2")->txt, "Drive to the [fbce1a]First Point");
  EXPECT_EQ(init.getGuidance("Guidance_11")->txt, "Congratulations,Captain!");
  // Checks only the last character: the line break that ends this ship's description is part of
  // the content.
  EXPECT_EQ(init.getShip("ship_dd_01")->ship_info.back(), '\n');
  EXPECT_EQ(init.getShip("ship_ca_01")->ship_info.rfind("A  patrol", 0), 0u);
  EXPECT_EQ(init.getTips("Tip_4")->text, "Congratulation!\nTutorial Complete!");
  EXPECT_EQ(init.getUpgrade("upgrade_4")->upgrade_name, "Fire Control System");
  EXPECT_EQ(init.getTask("TaskInfo_01")->name, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(init.getTask("TaskInfo_21")->description, "Remaining Time > 01:00");
}

}  // namespace
}  // namespace Korvel::Info
