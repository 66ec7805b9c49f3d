// The rank page on the menu scene as the game builds it: the ladder's rows as the account's
// events fill and empty them, their place marks, the own position, the season's time left and
// the season reward popup. Offline; the events are fired as the lobby account fires them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lobby/menu_test_fixture.h"
#include "lobby/rank_list.h"
#include "net/event.h"
#include "ui/harness.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;

// Zero-pads the row number to three digits, so Row(9, "name_txt") gives "rank_item_009/name_txt".
// With its terminator the longest prefix used here takes 15 of the 16 characters.
std::string Row(int i, const std::string& part) {
  char name[16];
  std::snprintf(name, sizeof name, "rank_item_%03d/", i);
  return name + part;
}

class RankPage : public MenuTest {
 protected:
  void Open() {
    Launch().Change(S::Rank);
    StepSeconds(0.1f);  // the rows are built in the page's first frame
  }
  // A ladder reply of `n` entries, fired as the account fires it.
  void Reply(int n) {
    // The values of entry i derive from i, so a row filled from the wrong event shows up: entry 3
    // carries id "103", "captain 3", score 2997 and flag 3.
    for (int i = 1; i <= n; ++i)
      net::Event::fireOut("rankRefresh" + std::to_string(i),
                          {engine::Value(std::to_string(100 + i)), engine::Value("captain " + std::to_string(i)),
                           engine::Value(3000 - i), engine::Value(i)});
    // The rows past the reply are closed up to 50, whether or not they were filled before.
    // Reply(3) after Reply(5) thus closes rows 4 and 5, which showed a player, and rows 6 to 50,
    // which did not.
    for (int i = n + 1; i <= 50; ++i) net::Event::fireOut("rankClose" + std::to_string(i));
    StepSeconds(0.1f);
  }
};

// Sends a long reply and then a shorter one, so that one run covers rows that stay filled, rows
// that are emptied and rows that get a close without ever being filled.
TEST_F(RankPage, RowsFillAndOnlyRowsThatShowedAPlayerAreEmptied) {
  Open();
  // Read before the first reply, so the later comparison doesn't depend on what text the row
  // template holds.
  const std::string untouched = ui::harness::Text(Row(9, "name_txt")).value_or("?");
  Reply(5);
  Reply(3);
  struct Expect {
    int row;
    std::string name, score, flag;
  };
  const Expect rows[] = {
      {1, "captain 1", "2999", "Algeria.jpg"},
      {3, "captain 3", "2997", "Australia.jpg"},
      {4, "Player", "0", "flag0"},  // showed a player before this reply
      {5, "Player", "0", "flag0"},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(ui::harness::Text(Row(e.row, "name_txt")).value_or(""), e.name);
    EXPECT_EQ(ui::harness::Text(Row(e.row, "pvp_score_txt")).value_or(""), e.score);
    EXPECT_EQ(ui::harness::SpriteName(Row(e.row, "rank_flag_icon")).value_or(""), e.flag);
  }
  EXPECT_EQ(ui::harness::Text(Row(9, "name_txt")).value_or("?"), untouched) << "a row that never showed a player";
  // The row number comes from the object's name, so it must be there even in a row that has only
  // been closed.
  EXPECT_EQ(ui::harness::Text(Row(42, "num_txt")).value_or(""), "42");
}

// Runs the same checks twice, with a change to the main page and back in between, since marks set
// up on the first show could be lost or doubled when the rows are enabled again.
TEST_F(RankPage, RowsKeepTheirPlaceMarkWhenThePageShowsAgain) {
  Open();
  MainButton& menu = *MainButton::instance;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first show" : "shown again");
    for (int row : {1, 2, 3, 4, 50}) {
      // Rows 1 to 3 have a mark of their own and the later ones share the fourth: row 2 expects
      // mark 2, row 50 expects mark 4.
      const int mark = row <= 3 ? row : 4;
      for (int m = 1; m <= 4; ++m) {
        auto go = ui::harness::Find(Row(row, "place_marks/rank_icon_" + std::to_string(m)));
        ASSERT_TRUE(go) << Row(row, "place_marks") << " " << m;
        // activeInHierarchy also depends on the parents, so this holds only while the rank page is
        // open; the page change therefore comes after the checks.
        EXPECT_EQ(go->activeInHierarchy(), m == mark) << "row " << row << " mark " << m;
      }
    }
    menu.Change(S::MainPage);
    menu.Change(S::Rank);
    StepSeconds(0.1f);
  }
}

TEST_F(RankPage, ARowsPlayerNameAndFlagAreShownSafely) {
  Open();
  // Flag number 64 is expected to end in "flag0", the same sprite an emptied row shows.
  net::Event::fireOut("rankRefresh1", {engine::Value("7"), engine::Value("[ff0000]Red"), engine::Value(1000), engine::Value(64)});
  StepSeconds(0.1f);
  EXPECT_EQ(ui::harness::SpriteName(Row(1, "rank_flag_icon")).value_or(""), "flag0");
  // The two name checks belong together: the label must not hold the raw markup, yet "Red" must
  // still be readable. How the markup is neutralised is left open.
  EXPECT_NE(ui::harness::Text(Row(1, "name_txt")).value_or(""), "[ff0000]Red") << "the colour markup was taken";
  EXPECT_NE(ui::harness::Text(Row(1, "name_txt")).value_or("").find("Red"), std::string::npos);
  // Offline a filled row asks nothing.
  auto row = ui::harness::Find("rank_item_001")->GetComponent<NGUIRankItem>();
  row->click();
  StepSeconds(0.1f);
  EXPECT_FALSE(ui::harness::IsVisible("juhua"));
}

TEST_F(RankPage, OwnPositionSeasonTimeAndTheSeasonReward) {
  Open();
  struct Position {
    int rank;
    const char* shown;
  };
  // 9999 is the largest position shown as it is; 10000 tests the cap just above it, and 12 that a
  // small position replaces the capped one.
  for (const Position& p : {Position{9999, "9999"}, Position{10000, "9999"}, Position{12, "12"}}) {
    net::Event::fireOut("MyRank", {engine::Value(p.rank)});
    StepSeconds(0.05f);
    EXPECT_EQ(ui::harness::Text("my_rank_row/num_txt").value_or(""), p.shown) << p.rank;
  }
  struct Season {
    int seconds;
    const char* shown;
  };
  // Whole days and hours, rounded down: 90061 s is 86400 + 3600 + 61, so "1d 1h"; 3599 s is one
  // second short of an hour, so "0d 0h"; thirty days stay days.
  for (const Season& s : {Season{90061, "1d 1h"}, Season{3599, "0d 0h"}, Season{86400 * 30, "30d 0h"}}) {
    net::Event::fireOut("onGetNextTime", {engine::Value(s.seconds)});
    StepSeconds(0.05f);
    EXPECT_EQ(ui::harness::Text("rank_time_txt").value_or(""), s.shown) << s.seconds;
  }
  auto bonus = MainButton::instance->rank_bonus_panel->GetComponent<NGUIRankBonusPanel>();
  ASSERT_TRUE(bonus);
  struct Reward {
    int num, rank;
    const char *icon, *amount, *place;
  };
  // The rank passed in counts from 0 and the text from 1, so 4 reads "Rank 5". The sign of num
  // picks the icon and the amount is shown without it; 0 falls on the gold side.
  const Reward rewards[] = {{3000, 4, "yinbi03", "x3000", "[ Rank 5 ]"},
                            {-250, 0, "jinbi03", "x250", "[ Rank 1 ]"},
                            {0, 2, "jinbi03", "x0", "[ Rank 3 ]"}};
  for (const Reward& r : rewards) {
    SCOPED_TRACE(r.num);
    bonus->On(r.num, r.rank);
    EXPECT_EQ(bonus->cash_icon->spriteName(), r.icon);
    EXPECT_EQ(bonus->cash_txt->text(), r.amount);
    EXPECT_NE(bonus->info_txt->text().find(r.place), std::string::npos) << bonus->info_txt->text();
  }
}

}  // namespace
}  // namespace lobby::testing
