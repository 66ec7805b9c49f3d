// The daily bonus ladder: which day glows and takes the claim, which show the claimed cover.
#include "lobby/daily_bonus.h"

#include <gtest/gtest.h>

#include "content/daily_reward.h"
#include "content/my_environment.h"
#include "content/ship_info.h"
#include "engine/physics.h"
#include "lobby/menu_test_fixture.h"
#include "net/event.h"
#include "ui/harness.h"

namespace lobby::testing {
namespace {

using Korvel::Constant::MyEnvironment;

class DailyLadder : public MenuTest {
 protected:
  // Per day 1..7: glow shown, claim button takes touches, claimed cover shown.
  std::string Ladder() {
    std::string out;
    for (int d = 1; d <= 7; ++d) {
      const std::string day = "bonus_day_" + std::to_string(d);
      auto button = ui::harness::Find(day + "/get_daily_bonus");
      const bool click = button && button->GetComponent<engine::Collider>()->enabled();
      out += std::string(ui::harness::Find(day + "/meiritexiao")->activeSelf() ? "G" : "-") + (click ? "C" : "-") +
             (ui::harness::Find(day + "/zhedang")->activeSelf() ? "D" : "-") + " ";
    }
    return out;
  }
};

TEST_F(DailyLadder, ClaimableDayThenClaimedThenANewWeek) {
  MainButton& menu = Launch();
  MyEnvironment& env = MyEnvironment::GetInstance();
  env.daily = true;
  env.daily_day = 3;
  menu.Change(MainUIStatus::DailyBonus);
  Step();
  EXPECT_EQ(Ladder(), "--D --D GC- --- --- --- --- ");
  // A touch on "get_daily_bonus" reaches the claimable day's button.
  EXPECT_EQ(ui::harness::Touchable("get_daily_bonus")->transform().parent()->gameObject().name(), "bonus_day_3");

  // Claimed: the server takes the claim and announces day 4 for tomorrow.
  env.daily = false;
  env.daily_day = 4;
  net::Event::fireOut("onGetDaily");
  Step(0.02f, 2);
  EXPECT_EQ(Ladder(), "--D --D --D --- --- --- --- ");
  EXPECT_FALSE(ui::harness::Touchable("get_daily_bonus"));

  // After day 7 the week starts again: every item shows the claimed cover until day 1 opens.
  menu.Change(MainUIStatus::MainPage);
  env.daily_day = 1;
  menu.Change(MainUIStatus::DailyBonus);
  Step();
  EXPECT_EQ(Ladder(), "--D --D --D --D --D --D --D ");
}

TEST_F(DailyLadder, DaySevenShowsTheShipUntilItIsOwned) {
  MainButton& menu = Launch();
  menu.Change(MainUIStatus::DailyBonus);
  Step();
  EXPECT_TRUE(ui::harness::Find("ship_bonus")->activeSelf());
  EXPECT_FALSE(ui::harness::Find("gold_bonus")->activeSelf());
  MyEnvironment& env = MyEnvironment::GetInstance();
  Korvel::Info::ShipInfo* ship = env.getShip("ship_dd_01");
  ship->have = 1;
  menu.Change(MainUIStatus::MainPage);
  menu.Change(MainUIStatus::DailyBonus);
  Step();
  EXPECT_FALSE(ui::harness::Find("ship_bonus")->activeSelf());
  EXPECT_TRUE(ui::harness::Find("gold_bonus")->activeSelf());
  // A gold day shows its gold, a day without gold its silver.
  for (int d = 1; d <= 7; ++d) {
    Korvel::Info::DailyReward* r = env.getDailyReward(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ui::harness::Text("bonus_day_" + std::to_string(d) + "/count_txt").value_or(""),
              std::to_string(r->buck != 0 ? r->buck : r->cash));
  }
}

}  // namespace
}  // namespace lobby::testing
