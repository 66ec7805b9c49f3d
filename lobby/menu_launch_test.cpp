// The menu from launch: the loading screen's hand-over, the start sequence, the state machine's
// transitions and back stack, and the panels each state keeps open.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "lobby/menu_test_fixture.h"
#include "ui/harness.h"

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
