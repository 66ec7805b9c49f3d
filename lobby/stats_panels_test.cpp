// The statistics panels: quotients, tier band and badges, the offline first start.
#include "lobby/stats_panels.h"

#include <gtest/gtest.h>

#include "lobby/menu_test_fixture.h"
#include "net/event.h"
#include "ui/harness.h"

namespace lobby::testing {
namespace {

// Needs no scene: the record and the static ToString work on their own.
TEST(OnlineStats, QuotientsAreFlooredOnShow) {
  struct Row {
    std::int32_t shots, hits, battles, damage;
    const char* accuracy;
    const char* average_damage;
  };
  // 45 * 100 / 60 is 75 and 100 / 7 is 14.28, shown as 14; 2 of 3 shots is 66.67, shown as 66. The
  // zeros in battles and shots check that an empty divisor gives 0.
  const Row rows[] = {{60, 45, 7, 100, "75", "14"}, {3, 2, 0, 100, "66", "0"}, {0, 0, 1, 5, "0", "5"}};
  for (const Row& r : rows) {
    OnlineStats s;
    s.shoot_time = r.shots;
    s.hit_time = r.hits;
    s.season = r.battles;
    s.damage = r.damage;
    s.Quotients();
    EXPECT_EQ(NGUIStatsPanel::ToString(s.accuracy), r.accuracy);
    EXPECT_EQ(NGUIStatsPanel::ToString(s.average_damage), r.average_damage);
  }
}

// With neither an account nor a stored record the panel shows the record's defaults. The score
// starts at 1000 rather than 0, which is why a fresh player already has tier 3 and a named badge,
// while the accuracy is 0% for want of shots.
TEST_F(MenuTest, OwnStatisticsOfAFirstStartOffline) {
  MainButton& menu = Launch();
  menu.Change(MainUIStatus::Info);
  Step();
  EXPECT_EQ(ui::harness::Text("info_panel/pvp_score_txt").value_or(""), "1000/1999");
  EXPECT_EQ(ui::harness::Text("info_panel/badge_txt").value_or(""), "Commander");
  EXPECT_EQ(ui::harness::SpriteName("info_panel/honor_rank_0").value_or(""), "bg_rank_icon03");
  EXPECT_EQ(ui::harness::SpriteName("info_panel/honor_rank_1").value_or(""), "bg_rank_icon04");
  EXPECT_EQ(ui::harness::Text("info_panel/accuracy_txt").value_or(""), "0%");
  EXPECT_EQ(ui::harness::Text("info_panel/season_txt").value_or(""), "0");
}

TEST_F(MenuTest, AnotherPlayersReplyWithItsTierShipAndFlag) {
  MainButton& menu = Launch();
  menu.Change(MainUIStatus::OthersInfo);
  engine::ValueMap reply;
  // pvp_score is left out here and set below, so all ten integer keys are present.
  for (const char* k : {"season", "win_season", "death", "max_damage", "mvp_time", "kills", "hit_time", "shoot_time", "damage"})
    reply.Set(k, engine::Value(std::int32_t{0}));
  reply.Set("pvp_score", engine::Value(std::int32_t{2500}));
  reply.Set("flag", engine::Value(std::int32_t{99}));  // outside the 64 flags
  reply.Set("name", engine::Value(std::string("[ff0000]Bad[-]")));
  reply.Set("last_ship", engine::Value(std::string("ship_bb_01")));
  net::Event::fireOut("OthersInfo", {engine::Value(reply)});
  Step(0.02f, 2);
  EXPECT_EQ(ui::harness::Text("others_info_panel/pvp_score_txt").value_or(""), "2500/3000");
  EXPECT_EQ(ui::harness::Text("others_info_panel/badge_txt").value_or(""), "Captain");
  EXPECT_EQ(ui::harness::SpriteName("others_info_panel/ship_icon").value_or(""), "ship12");
  EXPECT_EQ(ui::harness::SpriteName("others_info_panel/flag_icon").value_or(""), "flag0");
  // The server's name keeps its brackets as text: its colour markup is not applied.
  const std::string shown = ui::harness::StrippedText("others_info_panel/name_txt").value_or("");
  // Applied markup would leave just "Bad". The search leaves out the opening bracket, so it holds
  // however that bracket is escaped.
  EXPECT_NE(shown, "Bad");
  EXPECT_NE(shown.find("ff0000]Bad"), std::string::npos) << shown;
  // An unknown ship key shows the first ship's picture.
  reply.Set("last_ship", engine::Value(std::string("ship_xx_99")));
  // The page is already open, so this reply has to redraw it without another enable. Only the ship
  // differs from the first reply.
  net::Event::fireOut("OthersInfo", {engine::Value(reply)});
  Step(0.02f, 2);
  EXPECT_EQ(ui::harness::SpriteName("others_info_panel/ship_icon").value_or(""), "ship01");
}

}  // namespace
}  // namespace lobby::testing
