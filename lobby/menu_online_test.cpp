// The menu against the development server in the same process: balances and ships from the
// account, purchases of ships and packs, the refill, the daily bonus, the rank pages and the
// sign-up that leads into an online battle.
#include <gtest/gtest.h>

#include "content/level_info.h"
#include "content/my_environment.h"
#include "content/ship_info.h"
#include "engine/time.h"
#include "lobby/menu_test_fixture.h"
#include "ui/harness.h"
#include "ui/keyboard.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;

// Plays on until `done` holds, at most `seconds`.
template <class F>
bool Until(naval::testing::EngineFixture& f, F done, float seconds) {
  (void)f;
  // The limit counts simulated steps, not real time: 10 s gives at most 600 steps of 1/60 s. The
  // check comes before the step, so a condition that already holds advances nothing.
  for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
    if (done()) return true;
    engine::Engine::Current().Step(1.f / 60.f);
  }
  // The last step may be the one that met the condition, so it is checked once more.
  return done();
}

// Wait steps the engine between checks, which gives replies and menu updates the chance to arrive.
// Pop turns a missing text into an empty string, so tests can compare it directly.
class MenuOnline : public OnlineMenuTest {
 protected:
  bool Wait(const std::function<bool()>& done, float seconds = 10.f) { return Until(*this, done, seconds); }
  std::string Pop() { return ui::harness::StrippedText("pop_text").value_or(""); }
};

TEST_F(MenuOnline, TheAccountBringsBalancesAndShips) {
  MainButton& menu = LaunchOnline();
  MyEnvironment& env = MyEnvironment::GetInstance();
  EXPECT_TRUE(Wait([&] { return env.Cash_1() == settings.start_cash_1; }));
  // Checked without a further wait: gold has to be there by the time silver is.
  EXPECT_EQ(env.Cash_2(), settings.start_cash_2);
  EXPECT_EQ(menu.ship_num, 1);
  // The label lags behind the balance in MyEnvironment, which already holds the final value here.
  StepSeconds(6.f);  // the title bar rolls to the new balance
  EXPECT_EQ(ui::harness::StrippedText("money1_txt").value_or(""), std::to_string(settings.start_cash_1));
  // Full energy: the refill page does not open.
  Click("energy_bg");
  EXPECT_EQ(menu.now, S::MainPage);
  EXPECT_EQ(Pop(), "Fuel is already filled!");
}

TEST_F(MenuOnline, ABoughtShipJoinsTheListsAndIsSelected) {
  // Set before the launch so that the account starts with enough silver; the price is checked
  // against the balance below.
  settings.start_cash_1 = 50000;
  MainButton& menu = LaunchOnline();
  MyEnvironment& env = MyEnvironment::GetInstance();
  ASSERT_TRUE(Wait([&] { return env.Cash_1() == settings.start_cash_1; }));
  Korvel::Info::ShipInfo* two = env.getShip(2);
  ASSERT_NE(two, nullptr);
  ASSERT_LE(two->cost_cash, env.Cash_1());
  Click("main_shop_button");
  EXPECT_EQ(menu.now, S::Shop_1);
  Click("ship_ca_02");
  EXPECT_EQ(menu.now, S::Shop_2);
  EXPECT_EQ(env.shop_ship, 2);
  Click("ship_yinbi_button");
  EXPECT_TRUE(Wait([&] { return env.Ship() == 2; })) << "the bought ship is not selected";
  // Read as soon as the ship is selected, so the price must be gone from the balance by then.
  EXPECT_EQ(env.Cash_1(), settings.start_cash_1 - two->cost_cash);
  EXPECT_EQ(menu.ship_num, 1) << "add_ship appends without a rebuild";
  // The first step back leaves the detail page for the shop list, the second leaves the shop for
  // the main page.
  Click("back_button");
  Click("back_button");
  EXPECT_EQ(menu.now, S::MainPage);
  // The button name is built from the ship's level and number, and the same name is looked up
  // under each list. Ship 2 belongs in the full list, its own class list and the mission's choice,
  // but not in the dd list.
  const std::string button = MainButton::ButtonName(two->level, 2);
  EXPECT_TRUE(ui::harness::Find("ship_list_all/" + button)) << "no button " << button;
  EXPECT_TRUE(ui::harness::Find("ship_list_ca/" + button));
  EXPECT_TRUE(ui::harness::Find("level_ship_list/" + button));
  EXPECT_FALSE(ui::harness::Find("ship_list_dd/" + button));
}

TEST_F(MenuOnline, AGoldPackGoesThroughTheHostAndTheServer) {
  MainButton& menu = LaunchOnline();
  MyEnvironment& env = MyEnvironment::GetInstance();
  ASSERT_TRUE(Wait([&] { return env.Cash_2() == settings.start_cash_2; }));
  Click("main_money_2_button");
  ASSERT_EQ(menu.now, S::Recharge_2);
  // Earlier host calls are dropped, so the purchase found below can only come from this click.
  Host().ClearCalls();
  const int gold = env.Cash_2();
  ASSERT_TRUE(ui::harness::Click("gold_pack_1/purchase_bg"));
  const host::CallRecord* call = Host().LastCall("purchase");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->args.at(0).ToString(), "6");
  // The host's answer is queued for the server, then confirmed and credited by it.
  EXPECT_TRUE(Wait([&] { return !env.chongzhi_list.empty(); }, 1.f));
  // The pack's id stays in this list until the server confirms it, which makes an empty list the
  // sign of completion below.
  EXPECT_EQ(env.chongzhi_list, std::vector<std::string>{"buck01"});
  EXPECT_EQ(env.Cash_2(), gold) << "nothing is credited locally";
  ASSERT_TRUE(Wait([&] { return env.chongzhi_list.empty(); }, 12.f)) << "the server never confirmed the pack";
  EXPECT_EQ(env.Cash_2(), gold + env.getBuck(1)->buck);
}

TEST_F(MenuOnline, RankPagesAndTheDailyBonus) {
  MainButton& menu = LaunchOnline();
  Click("main_rank_button");
  EXPECT_EQ(menu.now, S::Rank);
  Click("current_rank_button");
  EXPECT_EQ(menu.now, S::rank_dialog_1);
  // Closing a dialog returns to the rank page it was opened from, so the second dialog can be
  // opened from there.
  Click("rank_dialog_1_close");
  EXPECT_EQ(menu.now, S::Rank);
  Click("rank_tishi_button");
  EXPECT_EQ(menu.now, S::rank_dialog_2);
  Click("rank_dialog_2_close");
  Click("back_button");
  EXPECT_EQ(menu.now, S::MainPage);
  Click("main_daily_button");
  EXPECT_EQ(menu.now, S::DailyBonus);
  MyEnvironment& env = MyEnvironment::GetInstance();
  // Both balances are noted before the claim, and a change in either one counts, so the test does
  // not depend on which currency the bonus pays.
  const int gold = env.Cash_2(), silver = env.Cash_1();
  StepSeconds(0.5f);
  Click("get_daily_bonus");
  EXPECT_TRUE(Wait([&] { return env.Cash_2() != gold || env.Cash_1() != silver; })) << "no daily bonus arrived";
}

TEST_F(MenuOnline, SignUpLeadsIntoTheOnlineBattle) {
  MyEnvironment& env = MyEnvironment::GetInstance();
  // With the tutorial still due, the online button would lead into it instead of the sign-up.
  env.NoviceguidanceFinish();
  MainButton& menu = LaunchOnline();
  // Online play is refused until missions 1 to 4 are complete.
  for (int n = 1; n <= 4; ++n) {
    Korvel::Info::LevelInfo* l = env.getLevel(n);
    ASSERT_NE(l, nullptr);
    l->have = l->complete = 1;
    l->save();
  }
  ASSERT_TRUE(Wait([&] { return env.Energy() >= 2; }));
  // Not a newcomer any more: the day's bonus opens by itself first.
  ASSERT_TRUE(Wait([&] { return menu.now == S::DailyBonus; }, 3.f));
  // Clicks are dispatched by the current state, so the bonus page has to close before the main
  // page's online button can work.
  Click("daily_close");
  ASSERT_EQ(menu.now, S::MainPage);
  Click("main_pvp_button");
  ASSERT_EQ(menu.now, S::Register);
  // Clicking the field opens the keyboard, which the next lines need to exist before they clear
  // and type the text. An empty name would be refused on confirming.
  Click("name_input");
  ASSERT_TRUE(ui::Keyboard::Current());
  ui::Keyboard::Current()->text({});  // the field's own text is selected and typed over
  ASSERT_TRUE(ui::harness::Type("Nelson"));
  ui::harness::KeyboardDone();
  Click("confirm_button");
  // The scene change is the proof of success; on failure the state, message and name show how far
  // the sign-up got.
  EXPECT_TRUE(Wait([&] { return Scene() == "ri"; }, 10.f))
      << "the online battle did not load; state " << StatusName(menu.now) << ", pop " << Pop() << ", name "
      << ui::harness::Text("name_input").value_or("?");
}

}  // namespace
}  // namespace lobby::testing
