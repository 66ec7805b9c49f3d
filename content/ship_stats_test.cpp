// The values a battle takes from a fleet ship at its grades, and from a unit: distances and
// speeds are tenths and are multiplied by 10 in single precision.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "content/content_test_fixture.h"
#include "content/init.h"
#include "core/file_utils.h"

namespace Korvel::Info {
namespace {

using testing::ContentTest;

// `Apply` and the expected values below fill this struct by position, so a new or moved member
// must be changed in all those places. Neighbours of the same type would otherwise swap without a
// compile error.
struct Stats {
  int hp;
  int gun_mindmg;
  int gun_maxdmg;
  int yulei_dmg;
  float speed;
  float angle_speed;
  float attack_distance;
  float reload;
  float yulei_reload;
  float offset;
  float detected_distance;
  float be_detected_distance;
};

// Entry n of `ship_level` is the grade of system n: weapon, armor, engine, fire control.
Stats Apply(const ShipInfo& s) {
  const auto& g = s.ship_level;
  // `at` throws when a grade has no entry in its list, so a list that is too short fails the test
  // instead of reading past its end.
  return {s.hp_list.at(g[1]),
          s.gun_mindmg_list.at(g[0]),
          s.gun_maxdmg_list.at(g[0]),
          s.yulei_dmg_list.at(g[0]),
          s.speed_list.at(g[2]) * 10.f,
          s.angle_speed_list.at(g[2]),
          s.attack_distance_list.at(g[3]) * 10.f,
          s.reload_list.at(g[3]),
          s.yulei_reload_list.at(g[3]),
          s.offset_list.at(g[3]),
          s.detected_distance * 10.f,
          s.be_detected_distance * 10.f};
}

// The tolerance grows with the expected value, because the products are rounded floats. The small
// fixed part is what is left when 0 is expected. For 92 the allowance is about 0.00092.
void ExpectNear(float actual, float expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-5f * std::fabs(expected) + 1e-6f) << what;
}

// Whole numbers are copied straight from the lists and must match exactly; floats go through the
// tolerance.
void ExpectStats(const Stats& a, const Stats& e) {
  EXPECT_EQ(a.hp, e.hp);
  EXPECT_EQ(a.gun_mindmg, e.gun_mindmg);
  EXPECT_EQ(a.gun_maxdmg, e.gun_maxdmg);
  EXPECT_EQ(a.yulei_dmg, e.yulei_dmg);
  ExpectNear(a.speed, e.speed, "speed");
  ExpectNear(a.angle_speed, e.angle_speed, "angle_speed");
  ExpectNear(a.attack_distance, e.attack_distance, "attack_distance");
  ExpectNear(a.reload, e.reload, "reload");
  ExpectNear(a.yulei_reload, e.yulei_reload, "yulei_reload");
  ExpectNear(a.offset, e.offset, "offset");
  ExpectNear(a.detected_distance, e.detected_distance, "detected_distance");
  ExpectNear(a.be_detected_distance, e.be_detected_distance, "be_detected_distance");
}

TEST_F(ContentTest, FleetShipFightsWithTheValuesOfItsGrades) {
  struct Case {
    const char* key;
    std::array<int, 4> grades;
    Stats expected;
  };
  // The grades differ within most cases, so a list read with the wrong system's grade shows up.
  // For "ship_dd_03" at 4, 0, 2, 1, hit points come from armor grade 0 (5000), damage from weapon
  // grade 4 (288 to 372), speed from engine grade 2 (2.3) and range from fire control grade 1 (92,
  // listed as 9.2).
  const Case cases[] = {
      {"ship_dd_03", {4, 0, 2, 1}, {5000, 288, 372, 1320, 2.3f, 12.7f, 92.f, 3.7f, 11.8f, 0.13f, 68.f, 20.f}},
      {"ship_ca_01", {0, 0, 0, 0}, {3800, 240, 300, 0, 1.8f, 10.f, 85.f, 4.8f, 0.f, 0.3f, 50.f, 50.f}},
      {"ship_bb_04", {4, 4, 4, 4}, {21080, 832, 1260, 0, 1.72f, 6.2f, 126.f, 9.2f, 0.f, 0.45f, 45.f, 72.f}},
      {"ship_sp_01", {1, 2, 3, 0}, {9750, 321, 495, 0, 1.72f, 6.1f, 90.f, 8.f, 0.f, 0.44f, 50.f, 65.f}},
      {"ship_dd_05", {2, 3, 1, 4}, {9680, 288, 394, 1200, 2.1f, 11.2f, 116.f, 3.3f, 12.5f, 0.07f, 74.f, 12.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ShipInfo* ship = table().getShip(c.key);
    ASSERT_NE(ship, nullptr);
    // The grades are set on the record only. Without `save` nothing reaches the store.
    ship->ship_level = c.grades;
    ExpectStats(Apply(*ship), c.expected);
  }
}

// The same ship and grades as the first case above, but coming from stored text, so the expected
// numbers are the same. The write must precede the first `table()`, which reads the progress.
TEST_F(ContentTest, StoredGradesAreTheOnesTheBattleApplies) {
  FileUtils::getInstance().WriteFile("ship_dd_03ship_level", "4,0,2,1");
  Stats stats = Apply(*table().getShip("ship_dd_03"));
  EXPECT_EQ(stats.hp, 5000);
  EXPECT_EQ(stats.gun_mindmg, 288);
  EXPECT_EQ(stats.gun_maxdmg, 372);
  EXPECT_EQ(stats.yulei_dmg, 1320);
  ExpectNear(stats.speed, 2.3f, "speed");
  ExpectNear(stats.attack_distance, 92.f, "attack_distance");
}

// Units have one value per stat and no grades, so the record is read directly; just the tenths are
// scaled.
TEST_F(ContentTest, UnitsFightWithTheirFixedValues) {
  struct Case {
    const char* key;
    int hp;
    float speed;
    float attack_distance;
    float engagement;  // 0.7 of the gun range
    float detected_distance;
  };
  const Case cases[] = {
      {"alone_turrets_03", 2000, 0.f, 90.f, 63.f, 200.f},
      {"alone_boss_21", 4500, 1.6f, 101.f, 70.7f, 200.f},
      {"mine_ship_07", 2800, 2.5f, 83.f, 58.1f, 300.f},
      {"test_ship", 500000, 2.5f, 100.f, 70.f, 300.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ShipAlone* unit = table().getAloneShip(c.key);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->hp, c.hp);
    // The scaled range is used twice: as the gun range itself and, times 0.7, as the engagement
    // distance. For "alone_boss_21" that is 101 and 70.7.
    float range = unit->attack_distance * 10.f;
    ExpectNear(unit->speed * 10.f, c.speed, "speed");
    ExpectNear(range, c.attack_distance, "attack_distance");
    ExpectNear(range * 0.7f, c.engagement, "engagement");
    ExpectNear(unit->detected_distance * 10.f, c.detected_distance, "detected_distance");
  }
}

// The key does not tell the model or the type: "ship_sp_01" uses model 10016 and icon "ship16" and
// is of type "bb". The cash price 999999 marks it as sold for gold.
TEST_F(ContentTest, ShipNumberSixteenIsTheSpecialBattleship) {
  ShipInfo* ship = table().getShip("ship_sp_01");
  EXPECT_EQ(ship->modelID, 10016);
  EXPECT_EQ(ship->icon, "ship16");
  EXPECT_EQ(ship->type, "bb");
  EXPECT_EQ(ship->cost_cash, 999999);
  EXPECT_EQ(ship->name, "New York");
}

}  // namespace
}  // namespace Korvel::Info
