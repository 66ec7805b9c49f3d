// The menu from launch: the loading screen's hand-over, the start sequence, the state machine's
// transitions and back stack, and the panels each state keeps open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "lobby/menu_test_fixture.h"
#include "ui/harness.h"
#include "ui/label.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;

TEST_F(MenuTest, LaunchWaitsThreeSecondsThenOpensTheMainPage) {
  LoadScene("Loading");
  StepSeconds(2.8f);
  EXPECT_EQ(Scene(), "Loading");
  StepSeconds(0.5f);
  ASSERT_EQ(Scene(), "test");
  MainButton& menu = *MainButton::instance;
  EXPECT_EQ(menu.now, S::Start);
  EXPECT_TRUE(menu.loading_panel->activeInHierarchy());
  StepSeconds(1.1f);
  EXPECT_EQ(menu.now, S::MainPage);
  EXPECT_FALSE(menu.loading_panel->activeInHierarchy());
  EXPECT_TRUE(menu.main_panel->activeInHierarchy());
  EXPECT_FALSE(menu.shop_1_panel->activeInHierarchy());
  EXPECT_EQ(ui::harness::StrippedText("money1_txt").value_or("?"), "100");
  EXPECT_TRUE(ui::harness::IsVisible("main_battle_button"));
}

TEST_F(MenuTest, BackStackAndQuitPopup) {
  MainButton& menu = Launch();
  ASSERT_EQ(menu.now, S::MainPage);
  menu.back();  // an empty stack opens the quit popup
  EXPECT_EQ(menu.now, S::quit);
  EXPECT_TRUE(menu.quit_panel->activeInHierarchy());
  ASSERT_EQ(menu.stack.size(), 1u);
  menu.back();
  EXPECT_EQ(menu.now, S::MainPage);
  EXPECT_TRUE(menu.stack.empty());

  // Entering a state removes its first occurrence from the stack.
  menu.Change(S::Shop_1);
  menu.Change(S::Recharge_1);
  menu.Change(S::Shop_1);
  EXPECT_EQ(menu.stack, (std::vector<S>{S::MainPage, S::Recharge_1}));
  // Leaving pvp_unlock pushes nothing.
  menu.Change(S::pvp_unlock);
  menu.Change(S::level);
  EXPECT_EQ(menu.stack.back(), S::Shop_1);
}

TEST_F(MenuTest, EachPageStateKeepsOnlyItsPanels) {
  MainButton& menu = Launch();
  struct Row {
    S state;
    std::vector<engine::Ref<engine::GameObject> MainButton::*> open;
  };
  const Row rows[] = {
      {S::Shop_1, {&MainButton::shop_1_panel}},
      {S::Recharge_2, {&MainButton::recharge_2_panel}},
      {S::level, {&MainButton::level_panel}},
      {S::Upgrade, {&MainButton::upgrade_panel}},
      {S::DailyBonus, {&MainButton::main_panel, &MainButton::daily_panel}},
      {S::MainPage, {&MainButton::main_panel}},
      // The refill keeps the main page it opens over.
      {S::BuySlot, {&MainButton::main_panel, &MainButton::slot_panel}},
      {S::Recharge_1, {&MainButton::recharge_1_panel}},
      {S::BuySlot, {&MainButton::slot_panel}},
  };
  const std::vector<engine::Ref<engine::GameObject> MainButton::*> pages = {
      &MainButton::main_panel,    &MainButton::daily_panel,      &MainButton::shop_1_panel, &MainButton::shop_2_panel,
      &MainButton::upgrade_panel, &MainButton::statement_panel,  &MainButton::slot_panel,   &MainButton::recharge_1_panel,
      &MainButton::recharge_2_panel, &MainButton::rank_panel,    &MainButton::level_panel,  &MainButton::alone_panel};
  for (const Row& row : rows) {
    menu.Change(row.state);
    for (auto field : pages) {
      const bool want = std::find(row.open.begin(), row.open.end(), field) != row.open.end();
      EXPECT_EQ((menu.*field)->activeSelf(), want) << StatusName(row.state) << " " << (menu.*field)->name();
    }
  }
}

TEST_F(MenuTest, PopupsOpenOverThePage) {
  MainButton& menu = Launch();
  for (S popup : {S::Settings, S::Info, S::ship_info, S::rank_dialog_1}) {
    menu.Change(S::MainPage);
    menu.Change(popup);
    EXPECT_TRUE(menu.main_panel->activeSelf()) << StatusName(popup);
  }
}

}  // namespace
}  // namespace lobby::testing

namespace lobby::testing {
namespace {

// Every widget of a menu scene that takes touches (shown or not).
std::vector<std::string> ClickableNames() {
  std::vector<std::string> names;
  for (engine::GameObject* go : engine::Engine::Current().Objects())
    if (go->GetComponent<engine::BoxCollider>()) names.push_back(go->name());
  return names;
}

// The dispatch tests names by these parts: a clickable name that carries two of them would be
// taken by a rule it is not meant for.
TEST_F(MenuTest, NoClickableNameTripsASecondDispatchRule) {
  const char* parts[] = {"back", "close", "video", "more", "setting", "pvp", "battle", "upgrade", "buy", "show", "left", "right"};
  for (const char* scene : {"test", "low_main"}) {
    LoadScene(scene);
    const std::vector<std::string> names = ClickableNames();
    EXPECT_GE(names.size(), 5u) << scene;
    for (const std::string& name : names) {
      std::vector<std::string> hits;
      for (const char* p : parts)
        if (name.find(p) != std::string::npos) hits.push_back(p);
      EXPECT_LE(hits.size(), 1u) << scene << ": " << name << " carries " << hits.size() << " dispatch words";
    }
  }
}

}  // namespace
}  // namespace lobby::testing

namespace lobby::testing {
namespace {

float Signed(float degrees) { return degrees > 180.f ? degrees - 360.f : degrees; }

// The preview turns with the spin speed, slows down by itself, and its pitch stays in -8..50.
TEST_F(MenuTest, ThePreviewSpinSlowsDownAndKeepsItsPitch) {
  MainButton& menu = Launch();
  struct Row {
    const char* what;
    engine::Vector3 velocity;
    float pitch;  // where the pitch comes to rest
    bool turns;   // the yaw moves
  };
  const Row rows[] = {
      {"tilted up to the limit", {-90.f, 0.f, 0.f}, 50.f, false},
      {"tilted down to the limit", {90.f, 0.f, 0.f}, -8.f, false},
      {"turned about", {0.f, 90.f, 0.f}, 0.f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    menu.Change(S::Shop_1);
    menu.Change(S::MainPage);  // the pivot back at (0, 124, 0)
    ASSERT_NEAR(Signed(menu.cm->eulerAngles().x), 0.f, 1e-3f);
    const float yaw = menu.cm->eulerAngles().y;
    menu.velocity = row.velocity;
    StepSeconds(8.f);
    EXPECT_LE(engine::SqrMagnitude(menu.velocity), 1.f) << "the spin did not slow down";
    EXPECT_NEAR(Signed(menu.cm->eulerAngles().x), row.pitch, 1e-3f);
    const float turned = std::fabs(Signed(menu.cm->eulerAngles().y - yaw));
    if (row.turns)
      EXPECT_GT(turned, 45.f);
    else
      EXPECT_NEAR(turned, 0.f, 1e-3f);
  }
}

// What opens by itself after the start: the rank reward only on the main page, the lost
// connection's message on any page; a result's wait holds both back.
TEST_F(MenuTest, PopupsThatOpenByThemselves) {
  MainButton& menu = Launch();
  MyEnvironment& env = MyEnvironment::GetInstance();
  struct Row {
    const char* what;
    S state;
    bool rank_bonus, lost;
    float wait;
    S after;
    const char* pop;
  };
  const Row rows[] = {
      {"a rank reward on the shop page waits", S::Shop_1, true, false, 0.f, S::Shop_1, ""},
      {"a rank reward on the main page", S::MainPage, true, false, 0.f, S::rank_bonus, ""},
      {"a lost connection on any page", S::Shop_1, false, true, 0.f, S::Shop_1, "Network connection failed!"},
      {"a result's wait holds the reward back", S::MainPage, true, false, 5.f, S::MainPage, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    menu.Change(S::MainPage);
    menu.Change(row.state);
    env.RankBonus(row.rank_bonus);
    env.DisableConnect = row.lost;
    menu.wait_time = row.wait;
    ui::harness::Find("pop_text")->GetComponent<ui::Label>()->text("");
    StepSeconds(0.5f);
    EXPECT_EQ(menu.now, row.after) << StatusName(menu.now);
    EXPECT_EQ(ui::harness::StrippedText("pop_text").value_or(""), row.pop);
    EXPECT_EQ(env.RankBonus(), row.rank_bonus && row.after != S::rank_bonus) << "the reward is taken once";
    EXPECT_FALSE(env.DisableConnect && row.wait == 0.f);
    env.RankBonus(false);
    menu.wait_time = 0.f;
  }
}

}  // namespace
}  // namespace lobby::testing
