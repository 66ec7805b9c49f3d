// The main menu's click dispatch, row by row: the guards, the rules every state shares, the rules
// of each state with their messages and host calls, and which rule wins where a name could match
// two. Offline, on the menu scene as the game builds it; a click goes to the controller as the
// scene's click hub hands it over.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/my_environment.h"
#include "core/file_utils.h"
#include "core/ui_event.h"
#include "engine/time.h"
#include "lobby/flag_info_panel.h"
#include "lobby/menu_test_fixture.h"
#include "net/event.h"
#include "ui/harness.h"
#include "ui/label.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;

// The host calls a click may make; a row names the one it expects, every other must stay out.
const char* const kHostCalls[] = {"ShowVideo", "Exit", "moreGames", "showAds", "purchase"};

struct Row {
  const char* what;
  S from;
  const char* widget;
  bool taken;
  S after;
  const char* pop = "";           // the short message shown, "" none
  const char* host = nullptr;     // the host call made, none when null
  bool timed = true;              // the click counts for the 0.1 s guard (and plays the click sound)
  std::function<void(MainButton&, MyEnvironment&)> setup = {};
  std::function<void(MainButton&, MyEnvironment&)> check = {};
};

class MenuDispatch : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    net::Event::registerOut("juhua", {this, "test"}, "juhua", [this](bool on) { spinner += on ? 1 : 0; });
    net::Event::registerOut("move", {this, "test"}, "move", [this] { ++moves; });
  }
  void TearDown() override {
    net::Event::deregisterOut(this);
    MenuTest::TearDown();
  }

  // Ships 1 and 7 owned, the tutorial done: the menu as a player who has played a little.
  MainButton& Start() {
    FileUtils::getInstance().WriteFile("ship_list", "ship_ca_01,ship_dd_01");
    MyEnvironment::GetInstance().NoviceguidanceFinish();
    MainButton& menu = Launch();
    StepSeconds(0.2f);
    return menu;
  }

  void Run(MainButton& menu, const Row& row) {
    SCOPED_TRACE(row.what);
    MyEnvironment& env = MyEnvironment::GetInstance();
    menu.Change(S::MainPage);
    menu.Change(row.from);
    StepSeconds(0.1f);
    if (auto label = ui::harness::Find("pop_text")->GetComponent<ui::Label>()) label->text("");
    Host().ClearCalls();
    spinner = moves = 0;
    menu.button_click_time = -1.f;
    if (row.setup) row.setup(menu, env);
    const float before = menu.button_click_time;

    auto widget = ui::harness::Find(row.widget);
    ASSERT_TRUE(widget) << row.widget;
    auto hub = widget->GetComponent<zB::UI::UIEvent>();
    ASSERT_TRUE(hub) << row.widget << " is not a clickable widget";
    EXPECT_EQ(menu.ButtonClick(*hub), row.taken);
    StepSeconds(0.1f);  // the named events are delivered at the next physics step

    EXPECT_EQ(menu.now, row.after) << StatusName(menu.now);
    EXPECT_EQ(ui::harness::StrippedText("pop_text").value_or(""), row.pop);
    for (const char* call : kHostCalls)
      EXPECT_EQ(Host().CallCount(call), row.host && std::string(row.host) == call ? 1u : 0u) << call;
    EXPECT_EQ(menu.button_click_time != before, row.timed);
    if (row.check) row.check(menu, env);
  }

  int spinner = 0;
  int moves = 0;
};

constexpr const char* kOffline = "Network connection failed!";

TEST_F(MenuDispatch, GuardsAndTheRulesOfEveryState) {
  MainButton& menu = Start();
  const std::string seven = MainButton::ButtonName(MyEnvironment::GetInstance().getShip(7)->level, 7);
  const Row rows[] = {
      // The guards ignore a click but take it.
      {"the busy spinner shows", S::MainPage, "main_shop_button", true, S::MainPage, "", nullptr, false,
       [](MainButton& m, MyEnvironment&) { m.juhua->SetActive(true); },
       [](MainButton& m, MyEnvironment&) { m.juhua->SetActive(false); }},
      {"a battle result is arriving", S::MainPage, "main_shop_button", true, S::MainPage, "", nullptr, false,
       [](MainButton& m, MyEnvironment&) { m.wait_time = 1.f; },
       [](MainButton& m, MyEnvironment&) { m.wait_time = 0.f; }},
      {"the start cover shows", S::MainPage, "main_shop_button", true, S::MainPage, "", nullptr, false,
       [](MainButton& m, MyEnvironment&) { m.loading_panel->SetActive(true); },
       [](MainButton& m, MyEnvironment&) { m.loading_panel->SetActive(false); }},
      {"0.05 s after the last click", S::MainPage, "main_shop_button", true, S::MainPage, "", nullptr, false,
       [](MainButton& m, MyEnvironment&) { m.button_click_time = engine::Time::time() - 0.05f; }},
      // Video, quit and more games act before the click sound, without the click time.
      {"a video on the main page", S::MainPage, "main_video_button", true, S::MainPage, "", "ShowVideo", false, {},
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.VideoType, 0); }},
      {"a video on the refill page is for fuel", S::BuySlot, "slot_video_button", true, S::BuySlot, "", "ShowVideo",
       false, {}, [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.VideoType, 1); }},
      {"quit", S::quit, "quit_yes", true, S::quit, "", "Exit", false},
      {"more games", S::MainPage, "more_games_button", true, S::MainPage, "", "moreGames", false},
      // The full-screen ad goes on through the dispatch, which the main page does not take.
      {"the ad button", S::MainPage, "main_ads", false, S::MainPage, "", "showAds", true},
      // The rules every state shares.
      {"back", S::Shop_1, "back_button", true, S::MainPage},
      {"silver packs", S::MainPage, "main_money_1_button", true, S::Recharge_1},
      {"gold packs from the shop", S::Shop_1, "main_money_2_button", true, S::Recharge_2},
      {"fuel offline", S::MainPage, "energy_bg", true, S::MainPage, kOffline},
      {"own statistics", S::MainPage, "info_button", true, S::Info},
      {"settings", S::MainPage, "main_setting_button", true, S::Settings},
      {"the shop", S::MainPage, "main_shop_button", true, S::Shop_1},
      {"the shop from its own detail page", S::Shop_2, "main_shop_button", true, S::Shop_2},
      // The online guidance's popup starts online play, here refused for the missions missing.
      {"the online guidance", S::pvp_unlock, "unlock_pvp_button", true, S::pvp_unlock, "COMPLETE LEVEL 1-4 TO UNLOCK",
       nullptr, true, {}, [](MainButton& m, MyEnvironment&) { EXPECT_FALSE(m.pvp_unlock_panel->activeSelf()); }},
      // The main page.
      {"the offer offline", S::MainPage, "limited_offer_button_bg", true, S::MainPage, kOffline},
      {"the ranks offline", S::MainPage, "main_rank_button", true, S::MainPage, kOffline},
      {"the daily bonus offline", S::MainPage, "main_daily_button", true, S::MainPage, kOffline},
      {"online play before mission 4", S::MainPage, "main_pvp_button", true, S::MainPage,
       "COMPLETE LEVEL 1-4 TO UNLOCK"},
      {"a ship button selects it", S::MainPage, seven.c_str(), true, S::MainPage, "", nullptr, true, {},
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.Ship(), 7); }},
      {"the upgrade page", S::MainPage, "main_upgrade_button", true, S::Upgrade},
      {"the missions", S::MainPage, "main_battle_button", true, S::level},
      {"a tab", S::MainPage, "main_filter_dd", true, S::MainPage, "", nullptr, true, {},
       [](MainButton& m, MyEnvironment&) { EXPECT_EQ(m.list_bu->gameObject().name(), "main_filter_dd"); }},
      {"a main-page widget without a rule", S::MainPage, "ship_ca_02", false, S::MainPage},
      // Missions: the chapter arrows stop at 0 and 9 and pick the chapter's first mission.
      {"left at chapter 0", S::level, "left_arrow", true, S::level, "", nullptr, true,
       [](MainButton&, MyEnvironment& e) { e.scene = 0; e.Level(2); },
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.scene, 0); EXPECT_EQ(e.Level(), 2); }},
      {"left at chapter 3", S::level, "left_arrow", true, S::level, "", nullptr, true,
       [](MainButton&, MyEnvironment& e) { e.scene = 3; },
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.scene, 2); EXPECT_EQ(e.Level(), 9); }},
      {"right at chapter 8", S::level, "right_arrow", true, S::level, "", nullptr, true,
       [](MainButton&, MyEnvironment& e) { e.scene = 8; },
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.scene, 9); EXPECT_EQ(e.Level(), 37); }},
      {"right at chapter 9", S::level, "right_arrow", true, S::level, "", nullptr, true,
       [](MainButton&, MyEnvironment& e) { e.scene = 9; e.Level(38); },
       [](MainButton&, MyEnvironment& e) {
         EXPECT_EQ(e.scene, 9);
         EXPECT_EQ(e.Level(), 38);
         e.scene = 0;
         e.Level(1);
       }},
      // The ship choice of a mission selects and goes back.
      {"a ship of the mission's choice", S::level, seven.c_str(), true, S::level, "", nullptr, true,
       [](MainButton& m, MyEnvironment& e) {
         e.Ship(1);
         m.Change(S::level_choose);
       },
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.Ship(), 7); }},
      // The shop: an item opens its detail page; the panorama eats the next click, a buy too.
      {"a shop item", S::Shop_1, "ship_ca_02", true, S::Shop_2, "", nullptr, true, {},
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.shop_ship, 2); }},
      {"the panorama on", S::Shop_2, "shipinfo_quanjing", true, S::Shop_2, "", nullptr, true, {},
       [this](MainButton& m, MyEnvironment&) { EXPECT_TRUE(m.quanjing); EXPECT_EQ(moves, 1); }},
      {"a buy with the panorama on only ends it", S::Shop_2, "ship_jinbi_button", true, S::Shop_2, "", nullptr, true,
       [](MainButton& m, MyEnvironment&) { m.quanjing = true; },
       [this](MainButton& m, MyEnvironment&) { EXPECT_FALSE(m.quanjing); EXPECT_EQ(moves, 1); }},
      {"gold buy offline", S::Shop_2, "ship_jinbi_button", true, S::Shop_2, kOffline},
      {"silver buy offline says nothing", S::Shop_2, "ship_yinbi_button", true, S::Shop_2},
      // The daily bonus page: no call and no spinner without a connection.
      {"the bonus offline", S::DailyBonus, "get_daily_bonus", true, S::DailyBonus, kOffline, nullptr, true, {},
       [this](MainButton&, MyEnvironment&) { EXPECT_EQ(spinner, 0); }},
      {"the bonus ship", S::DailyBonus, "chakan_Ship", true, S::Shop_2, "", nullptr, true, {},
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.shop_ship, 7); }},
      // Upgrades: a tab chooses its system; offline the button says so at any grade.
      {"a system tab", S::Upgrade, "system_tab_2", true, S::Upgrade, "", nullptr, true, {},
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.ChosedSystem(), 2); }},
      {"upgrade offline at the last grade", S::Upgrade, "upgrade_button", true, S::Upgrade, kOffline, nullptr, true,
       [](MainButton&, MyEnvironment& e) { e.getShip()->ship_level = {4, 4, 4, 4}; }},
      // The offer's page.
      {"the offer's ship", S::LimitedOffer, "limited_show_ship", true, S::Shop_2, "", nullptr, true, {},
       [](MainButton&, MyEnvironment& e) { EXPECT_EQ(e.shop_ship, 16); }},
      {"the offer bought", S::LimitedOffer, "limited_buy", true, S::LimitedOffer, "", "purchase", true, {},
       [this](MainButton& m, MyEnvironment&) {
         EXPECT_EQ(Host().LastCall("purchase")->args.at(0).ToString(), "12");
         EXPECT_EQ(spinner, 1);
         m.juhua->SetActive(false);
       }},
      // The refill: too little gold opens the gold packs; enough gold offline sends nothing.
      {"a refill without the gold", S::BuySlot, "refill_button", true, S::Recharge_2, "Don't have enough gold.",
       nullptr, true, [](MainButton&, MyEnvironment& e) { e.Energy(4); e.Cash_2(5); }},
      {"a refill offline", S::BuySlot, "refill_button", true, S::BuySlot, kOffline, nullptr, true,
       [](MainButton&, MyEnvironment& e) { e.Energy(4); e.Cash_2(6); },
       [this](MainButton&, MyEnvironment&) { EXPECT_EQ(spinner, 0); }},
      // A pack goes to the host's store only while connected.
      {"a gold pack offline", S::Recharge_2, "gold_pack_3/purchase_bg", true, S::Recharge_2},
      // The rank page's dialogs.
      {"the current rank", S::Rank, "current_rank_button", true, S::rank_dialog_1},
      {"the rank tips", S::Rank, "rank_tishi_button", true, S::rank_dialog_2},
      // The sign-up: the flag pages and the name check.
      {"the flag pages", S::Register, "flag_select_button", true, S::Register, "", nullptr, true, {},
       [](MainButton& m, MyEnvironment&) { EXPECT_TRUE(m.flag_info_panel->flag_page->activeSelf()); }},
      {"a page to the left", S::Register, "flag_left_button", true, S::Register, "", nullptr, true, {},
       [](MainButton& m, MyEnvironment&) { EXPECT_EQ(m.flag_info_panel->flag_page_num % 5, 4); }},
      {"a page to the right", S::Register, "flag_right_button", true, S::Register, "", nullptr, true, {},
       [](MainButton& m, MyEnvironment&) { EXPECT_EQ(m.flag_info_panel->flag_page_num % 5, 0); }},
      {"a sign-up without a name", S::Register, "confirm_button", true, S::Register, "name is wrong."},
      // A popup state without rules does not take a click of its own widgets.
      {"the settings' own widget", S::Settings, "ship_ca_02", false, S::Settings},
  };
  for (const Row& row : rows) Run(menu, row);
}

// While the tutorial is due, online play and the missions both lead into it.
TEST_F(MenuDispatch, ANewcomerGoesIntoTheTutorial) {
  Launch();
  ASSERT_TRUE(MyEnvironment::GetInstance().Freshman());
  Click("main_pvp_button");
  for (int i = 0; i < 300 && Scene() != "freshman"; ++i) Step();
  EXPECT_EQ(Scene(), "freshman");
}

}  // namespace
}  // namespace lobby::testing
