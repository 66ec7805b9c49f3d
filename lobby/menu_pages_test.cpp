// The menu's pages by their rules: the hangar's ship lists and their buttons, the shop's and the
// upgrade page's stat bars, the mission result of a first and a repeated win, and the sign-up's
// name check. Offline, on the menu scene as the game builds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/level_info.h"
#include "content/my_environment.h"
#include "content/ship_info.h"
#include "core/file_utils.h"
#include "lobby/flag_info_panel.h"
#include "lobby/menu_test_fixture.h"
#include "lobby/mission_result.h"
#include "lobby/ship_items.h"
#include "lobby/ship_shop.h"
#include "lobby/ui_table.h"
#include "ui/anchor.h"
#include "ui/harness.h"
#include "ui/keyboard.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;
using Korvel::Info::ShipInfo;

// The single instance that the pages read too, so a test sets up a case by writing ship, mission
// and player records through it.
MyEnvironment& Env() { return MyEnvironment::GetInstance(); }

// Only direct children with an NGUIShipItem count. The names are sorted, so a comparison does not
// depend on the order of the children; expected lists of more than one name must be sorted as
// well.
std::vector<std::string> Buttons(const engine::Ref<UITable>& list) {
  std::vector<std::string> names;
  for (engine::Transform* child : list->transform().children())
    if (child->gameObject().GetComponent<NGUIShipItem>()) names.push_back(child->gameObject().name());
  std::sort(names.begin(), names.end());
  return names;
}

// Needs a launched menu, since the ship's number comes from the live MainButton, and a known key:
// the ship record is used unchecked and at() throws for a key without a number.
std::string Button(const std::string& key) {
  const ShipInfo* s = Env().getShip(key);
  return MainButton::ButtonName(s->level, MainButton::instance->chuans.at(key));
}

// --- Ship lists ---

TEST_F(MenuTest, ANewPlayerOfflineHasTheStartingShipInTheLists) {
  MainButton& menu = Launch();
  EXPECT_EQ(Buttons(menu.ship_list_all), std::vector<std::string>{Button("ship_ca_01")});
  EXPECT_EQ(Buttons(menu.ship_list_ca), std::vector<std::string>{Button("ship_ca_01")});
  EXPECT_TRUE(Buttons(menu.ship_list_dd).empty());
  EXPECT_EQ(FileUtils::getInstance().ReadFile("ship_list"), "ship_ca_01");
}

TEST_F(MenuTest, ShipListsFollowTheKeysByClass) {
  MainButton& menu = Launch();
  // Five keys but four ships. The count matters further down, where a second list of five keys is
  // passed to refresh.
  const std::vector<std::string> keys = {"ship_ca_01", "ship_dd_03", "ship_bb_02", "ship_sp_01", "no_such_ship"};
  menu.refresh(keys);
  StepSeconds(0.2f);
  std::vector<std::string> owned = {Button("ship_ca_01"), Button("ship_dd_03"), Button("ship_bb_02"), Button("ship_sp_01")};
  std::sort(owned.begin(), owned.end());
  // An unknown key is skipped; the "sp" ship goes with the battleships.
  EXPECT_EQ(Buttons(menu.ship_list_all), owned);
  EXPECT_EQ(Buttons(menu.level_ship_list), owned);
  EXPECT_EQ(Buttons(menu.ship_list_ca), std::vector<std::string>{Button("ship_ca_01")});
  EXPECT_EQ(Buttons(menu.ship_list_dd), std::vector<std::string>{Button("ship_dd_03")});
  std::vector<std::string> heavy = {Button("ship_bb_02"), Button("ship_sp_01")};
  std::sort(heavy.begin(), heavy.end());
  EXPECT_EQ(Buttons(menu.ship_list_bb), heavy);
  EXPECT_EQ(Env().getShip("ship_bb_02")->have, 1) << "a listed ship is owned";
  // The file keeps the keys as given, in their order and with the unknown one, while the lists on
  // screen leave it out.
  EXPECT_EQ(FileUtils::getInstance().ReadFile("ship_list"), "ship_ca_01,ship_dd_03,ship_bb_02,ship_sp_01,no_such_ship");

  // The same number of keys again rebuilds nothing, even when the keys differ.
  menu.refresh({"ship_ca_01", "ship_ca_02", "ship_ca_03", "ship_ca_04", "ship_ca_05"});
  // Both refreshes pass five keys, though only four buttons came of the first, so it is the keys
  // that are counted and not the buttons. The lists must still show the first set.
  StepSeconds(0.2f);
  EXPECT_EQ(Buttons(menu.ship_list_all), owned);

  // The tabs: each shows its list alone; the selected tab again changes nothing.
  struct Tab {
    const char* tab;
    // A pointer to member lets a row name its list, and lets the loop below compare it with each
    // of the four lists in turn.
    engine::Ref<UITable> MainButton::*shown;
  };
  // The battleship tab comes twice in a row to click the tab already selected. The cruiser tab
  // comes just before the last one, so its sprite can be checked after the loop as that of a tab
  // that lost the selection.
  const Tab tabs[] = {{"main_filter_bb", &MainButton::ship_list_bb},
                      {"main_filter_bb", &MainButton::ship_list_bb},
                      {"main_filter_ca", &MainButton::ship_list_ca},
                      {"main_filter_all", &MainButton::ship_list_all}};
  for (const Tab& t : tabs) {
    SCOPED_TRACE(t.tab);
    Click(t.tab);
    // It is the list's parent that is switched on and off, so the check goes one level up. Of the
    // four parents exactly one may be active.
    for (auto list : {&MainButton::ship_list_all, &MainButton::ship_list_ca, &MainButton::ship_list_dd, &MainButton::ship_list_bb})
      EXPECT_EQ((menu.*list)->transform().parent()->gameObject().activeSelf(), list == t.shown)
          << (menu.*list)->gameObject().name();
    EXPECT_EQ(ui::harness::SpriteName(t.tab).value_or(""), "guangxiao_all");
    EXPECT_EQ(menu.list_bu->gameObject().name(), t.tab);
  }
  EXPECT_EQ(ui::harness::SpriteName("main_filter_ca").value_or(""), "filter_all");
}

TEST_F(MenuTest, AShipButtonDrawsItsShipAndTheSelection) {
  MainButton& menu = Launch();
  // Three keys against the one ship a new player starts with: the count differs, so the lists are
  // rebuilt.
  menu.refresh({"ship_ca_01", "ship_dd_03", "ship_dd_04"});
  StepSeconds(0.2f);
  struct Row {
    const char* key;
    std::array<int, 4> grades;
    const char* icon;
    bool upgrade_mark;
  };
  // The mark is off only when all four systems are at grade 4. A single 3 among them turns it on.
  const Row rows[] = {
      {"ship_dd_03", {4, 4, 4, 4}, "ship09", false},  // every system at the last grade
      {"ship_dd_04", {4, 4, 3, 4}, "ship10", true},   // one system still to go
      {"ship_ca_01", {0, 0, 0, 0}, "ship01", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // The grades go straight into the record, so Redraw is called by hand below to bring them to
    // the button.
    Env().getShip(row.key)->ship_level = row.grades;
    // The list's name is part of the path because the same ship has a button of the same name in
    // its class list.
    auto go = ui::harness::Find("ship_list_all/" + Button(row.key));
    ASSERT_TRUE(go);
    auto item = go->GetComponent<NGUIShipItem>();
    item->Redraw();
    EXPECT_EQ(item->icon->spriteName(), row.icon);
    EXPECT_EQ(item->upgrade->activeSelf(), row.upgrade_mark);
    EXPECT_FLOAT_EQ(go->transform().localPosition().y, -40.f);
  }
  // The selection: the frame follows the selected ship; a ship changed while the item is
  // inactive hides its frame.
  auto nine = ui::harness::Find("ship_list_all/" + Button("ship_dd_03"))->GetComponent<NGUIShipItem>();
  auto one = ui::harness::Find("ship_list_all/" + Button("ship_ca_01"))->GetComponent<NGUIShipItem>();
  Click(Button("ship_dd_03"));
  EXPECT_EQ(Env().Ship(), 9);
  EXPECT_TRUE(nine->chosed->activeSelf());
  EXPECT_FALSE(one->chosed->activeSelf());
  // The item goes inactive before the ship changes; in the other order the test would only
  // exercise an active item.
  one->gameObject().SetActive(false);
  Env().Ship(1);
  EXPECT_FALSE(one->chosed->activeSelf());
  // An item without a ship number draws nothing.
  auto blank = engine::Instantiate(*menu.button);
  auto unassigned = blank->GetComponent<NGUIShipItem>();
  // A marker no ship uses: if Redraw wrote any sprite at all, the marker would be gone.
  unassigned->icon->spriteName("untouched");
  unassigned->Redraw();
  EXPECT_EQ(unassigned->icon->spriteName(), "untouched");
}

// --- Stat bars ---

struct StatRow {
  const char* what;
  PogressType kind;
  float value;     // the record's value at the grade shown
  const char* number;
  float width;     // relative width of the bar
};

// Writes the value at one grade of the list behind the bar. Grades count from 0 and at() throws
// past the end of the list. Guns, torpedo and HP are whole numbers, so a fraction is cut off
// there; the others keep it.
void SetStat(ShipInfo& s, PogressType kind, int grade, float value) {
  const auto g = static_cast<std::size_t>(grade);
  switch (kind) {
    case PogressType::Guns: s.gun_maxdmg_list.at(g) = static_cast<int>(value); break;
    case PogressType::Torpedo: s.yulei_dmg_list.at(g) = static_cast<int>(value); break;
    case PogressType::HP: s.hp_list.at(g) = static_cast<int>(value); break;
    case PogressType::Accuracy: s.offset_list.at(g) = value; break;
    case PogressType::Reload: s.reload_list.at(g) = value; break;
    case PogressType::FireRange: s.attack_distance_list.at(g) = value; break;
    case PogressType::Speed: s.speed_list.at(g) = value; break;
    case PogressType::Steering: s.angle_speed_list.at(g) = value; break;
  }
}

// The order must match the values of PogressType, since the tests turn a kind into an index here
// and an index back into a kind. A new kind needs its name at the same place.
const char* const kStatNames[] = {"guns", "torpedo", "hp", "accuracy", "reload", "firerange", "speed", "steering"};

// A bar that is not found gives -1, which no expected width equals, so the check fails with a
// message instead of using a null reference.
float Width(const std::string& bar) {
  auto go = ui::harness::Find(bar);
  return go ? go->GetComponent<ui::Stretch>()->relativeSize.x : -1.f;
}

TEST_F(MenuTest, ShopStatBarsArePercentagesOfFixedMaxima) {
  MainButton& menu = Launch();
  // The rows imply the maxima: guns 13 / 1300 = 1%, torpedo 1250 / 2500 = 50%, HP 30000 / 25000 =
  // 120%. For accuracy and reload smaller is better, so the division is turned round: 0.05 /
  // 0.0625 = 80% and 1 / 0.5 = 200%. Nothing is clamped at 100.
  const StatRow rows[] = {
      {"full guns", PogressType::Guns, 1300, "100", 1.f},
      {"integer guns", PogressType::Guns, 13, "1", 0.01f},
      {"half the torpedo", PogressType::Torpedo, 1250, "50", 0.5f},
      {"armour past the maximum is not held", PogressType::HP, 30000, "120", 1.2f},
      {"accuracy is inverse", PogressType::Accuracy, 0.0625f, "80", 0.8f},
      {"half the reload time is twice the bar", PogressType::Reload, 0.5f, "200", 2.f},
      {"fire range", PogressType::FireRange, 7, "50", 0.5f},
      {"speed", PogressType::Speed, 0.15f, "50", 0.5f},
      {"steering", PogressType::Steering, 4, "25", 0.25f},
  };
  ShipInfo& ship = *Env().getShip(5);
  // Four different grades, so a bar that read the grade of the wrong system would take another
  // entry of its list and miss the value written for the row.
  ship.ship_level = {1, 2, 3, 0};  // weapons 1, armour 2, engine 3, fire control 0
  Env().shop_ship = 5;
  for (const StatRow& row : rows) {
    SCOPED_TRACE(row.what);
    const int system = StatSystem(row.kind);
    // The value goes to the grade that the kind's own system has. HP belongs to armour, system 1,
    // which is at grade 2, so 30000 is written to hp_list[2].
    SetStat(ship, row.kind, ship.ship_level[static_cast<std::size_t>(system)], row.value);
    // From the second row on the menu is already at Shop_2; stepping back to Shop_1 makes the page
    // show again with the new value.
    menu.Change(S::Shop_1);
    menu.Change(S::Shop_2);  // the bars draw when the page shows
    const std::string bar = std::string("stat_") + kStatNames[static_cast<int>(row.kind)];
    EXPECT_EQ(ui::harness::Text(bar + "/num_txt").value_or(""), row.number);
    EXPECT_NEAR(Width(bar + "/progress_1"), row.width, 1e-5f);
  }
}

TEST_F(MenuTest, UpgradeBarsPreviewTheNextGradeOfTheChosenSystemOnly) {
  MainButton& menu = Launch();
  ShipInfo& ship = *Env().getShip();
  struct Row {
    const char* what;
    int system;
    std::array<int, 4> grades;
    std::vector<PogressType> previewed;
  };
  // Next grades that gain 0.4, 10 and 50 points.
  ship.hp_list = {10000, 10100, 12500, 15000, 17500};
  // Against the maximum of 1300, 650 is 50 and 780 is 60: a gain of 10.
  ship.gun_maxdmg_list = {650, 780, 910, 1040, 1170};
  // Inverse, against 0.05: 0.1 gives 50 and 0.0625 gives 80, a gain of 30.
  ship.offset_list = {0.1f, 0.0625f, 0.05f, 0.05f, 0.05f};
  ship.yulei_dmg_list = {500, 600, 700, 800, 900};
  ship.reload_list = {4.f, 3.5f, 3.f, 2.5f, 2.f};
  ship.attack_distance_list = {8.f, 9.f, 10.f, 11.f, 12.f};
  // The lists have five entries, so grade 4 is the last and has no next one to preview; that row
  // expects no preview even on the chosen system's bars.
  const Row rows[] = {
      {"armour", 1, {0, 0, 0, 0}, {PogressType::HP}},
      {"fire control", 3, {0, 0, 0, 0}, {PogressType::Accuracy, PogressType::Reload, PogressType::FireRange}},
      {"weapons", 0, {0, 0, 0, 0}, {PogressType::Guns, PogressType::Torpedo}},
      {"weapons at the last grade", 0, {4, 0, 0, 0}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ship.ship_level = row.grades;
    Env().ChosedSystem(row.system);
    menu.Change(S::MainPage);
    menu.Change(S::Upgrade);
    // All eight bars are checked, not just the expected ones, so a preview left on by the row
    // before is caught as well.
    for (int k = 0; k < 8; ++k) {
      const auto kind = static_cast<PogressType>(k);
      const std::string bar = std::string("ustat_") + kStatNames[k];
      const bool want = std::find(row.previewed.begin(), row.previewed.end(), kind) != row.previewed.end();
      EXPECT_EQ(ui::harness::Find(bar + "/preview/shengji")->activeSelf(), want) << bar;
    }
  }
  // The gains: less than a point still shows 1; the bars at their values.
  ship.ship_level = {0, 0, 0, 0};
  // No page change follows: with the upgrade page open, choosing a system must by itself redraw
  // the bars from the grades just reset.
  Env().ChosedSystem(1);
  EXPECT_EQ(ui::harness::Text("ustat_hp/num_txt").value_or(""), "40");
  EXPECT_EQ(ui::harness::Text("ustat_hp/preview/shengji/zengfu_txt").value_or(""), "1");
  EXPECT_NEAR(Width("ustat_hp/progress_1"), 0.4f, 1e-5f);
  // 10000 of 25000 is 40 and 10100 is 40.4. The text raises the gain of 0.4 to 1, but the bar
  // keeps the exact 0.404.
  EXPECT_NEAR(Width("ustat_hp/preview/shengji/progress_2"), 0.404f, 1e-5f);
  Env().ChosedSystem(3);
  EXPECT_EQ(ui::harness::Text("ustat_accuracy/num_txt").value_or(""), "50");
  EXPECT_EQ(ui::harness::Text("ustat_accuracy/preview/shengji/zengfu_txt").value_or(""), "30");
  Env().ChosedSystem(0);
  EXPECT_EQ(ui::harness::Text("ustat_guns/preview/shengji/zengfu_txt").value_or(""), "10");
}

// --- Mission result ---

TEST_F(MenuTest, MissionResultsRecordFirstAndRepeatedWins) {
  MainButton& menu = Launch();
  auto page = menu.alone_panel->GetComponent<NGUIAlonePanel>();
  ASSERT_TRUE(page);
  struct Row {
    const char* what;
    int mission;
    bool complete_before;
    int stars_before;
    std::array<int, 3> flags_before;
    // Values and not bools, because one row passes a string as the outcome.
    engine::Value won, second, third;
    bool queued;  // the mission is reported to the server now
    // Covers the silver, the one diamond and the unlocking of the next mission, which come
    // together or not at all.
    bool first_rewards;
    int stars_after;
    std::array<int, 3> flags_after;
    const char* button;
  };
  const engine::Value yes(true), no(false);
  // Stars and flags are merged separately. In the second row 3 stars stand against 2 won now, and
  // 3 stays; the flags {1, 0, 1} and {1, 1, 0} join to {1, 1, 1}. A loss leaves both alone even
  // when the tasks are met.
  const Row rows[] = {
      {"a first win with every task", 5, false, 0, {0, 0, 0}, yes, yes, yes, true, true, 3, {1, 1, 1}, "NEXT BATTLE"},
      {"a repeated win with fewer stars keeps the best", 6, true, 3, {1, 0, 1}, yes, yes, no, false, false, 3, {1, 1, 1},
       "NEXT BATTLE"},
      {"a repeated win with more stars", 7, true, 1, {1, 0, 0}, yes, no, yes, false, false, 2, {1, 0, 1}, "NEXT BATTLE"},
      {"a loss stores nothing", 8, false, 0, {0, 0, 0}, no, yes, yes, false, false, 0, {0, 0, 0}, "RESTART"},
      {"a result that is not a boolean is a loss", 9, false, 0, {0, 0, 0}, engine::Value(std::string("yes")), yes, yes,
       false, false, 0, {0, 0, 0}, "RESTART"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MyEnvironment& env = Env();
    // The list outlives a row, so a mission queued by the row before would spoil the exact
    // comparison below.
    env.wait_list.clear();
    Korvel::Info::LevelInfo& l = *env.getLevel(row.mission);
    l.have = 1;
    l.complete = row.complete_before ? 1 : 0;
    l.stars = row.stars_before;
    l.star_1 = row.flags_before[0];
    l.star_2 = row.flags_before[1];
    l.star_3 = row.flags_before[2];
    // Locked by hand, so that finding it open afterwards can only come from this result. The
    // missions are consecutive, and each row sets its own mission's fields again.
    env.getLevel(row.mission + 1)->have = 0;
    // Must precede setInfo: the result carries the outcome and the tasks but no mission number.
    env.Level(row.mission);
    engine::ValueMap result;
    result.Set("1", row.won);
    result.Set("2", row.second);
    result.Set("3", row.third);
    result.Set("alone", yes);
    page->star = 0;  // a new menu scene for each result
    page->setInfo(result);
    menu.Change(S::MainPage);
    menu.Change(S::AloneEnd);

    EXPECT_EQ(env.wait_list, row.queued ? std::vector<std::string>{std::to_string(row.mission)} : std::vector<std::string>{});
    EXPECT_EQ(ui::harness::Text("cash_count_txt").value_or(""), row.first_rewards ? std::to_string(l.cash) : "0");
    EXPECT_EQ(ui::harness::Text("diiamond_count_txt").value_or(""), row.first_rewards ? "1" : "0");
    EXPECT_EQ(l.stars, row.stars_after);
    EXPECT_EQ((std::array<int, 3>{l.star_1, l.star_2, l.star_3}), row.flags_after);
    EXPECT_EQ(env.getLevel(row.mission + 1)->have, row.first_rewards ? 1 : 0) << "the next mission";
    EXPECT_EQ(ui::harness::Text("battle_button_label").value_or(""), row.button);
    // Taken from the expected button and not from row.won, which is a string in the last row.
    const bool won = row.button == std::string("NEXT BATTLE");
    EXPECT_EQ(ui::harness::IsVisible("winlose_logo_win"), won);
    EXPECT_EQ(ui::harness::IsVisible("winlose_logo_lose"), !won);
    // The stars won now: the first with the mission, the others with their tasks.
    EXPECT_EQ(ui::harness::IsVisible("result_stars/level_star1_on"), won);
    EXPECT_EQ(ui::harness::IsVisible("result_stars/level_star2_on"), won && row.second.AsBool());
    EXPECT_EQ(ui::harness::IsVisible("result_stars/level_star3_on"), won && row.third.AsBool());
  }
}

TEST_F(MenuTest, AWinPlaysOneStarBurstEveryHalfSecond) {
  MainButton& menu = Launch();
  auto page = menu.alone_panel->GetComponent<NGUIAlonePanel>();
  Env().Level(5);
  engine::ValueMap result;
  for (const char* k : {"1", "2", "3", "alone"}) result.Set(k, engine::Value(true));
  page->setInfo(result);
  menu.Change(S::AloneEnd);
  ASSERT_GE(page->zhaxingxing.size(), 3u);
  for (const auto& burst : page->zhaxingxing) EXPECT_EQ(burst->alpha(), 0.f);
  // Just past the first half second: one burst has played and the second is still hidden.
  StepSeconds(0.55f);
  EXPECT_EQ(page->p, 1);
  EXPECT_EQ(page->zhaxingxing[1]->alpha(), 0.f);
  // 1.55 seconds in all, past the marks at 1.0 and 1.5, so the other two have played too.
  StepSeconds(1.f);
  EXPECT_EQ(page->p, 3);
  EXPECT_FALSE(page->zha);
  for (const auto& burst : page->zhaxingxing) EXPECT_EQ(burst->alpha(), 1.f);
}

// --- Sign-up ---

TEST(FlagInfoPanel, NameChecks) {
  struct Row {
    const char* name;
    bool ok;
  };
  // Two to ten characters pass, spaces included. "PlayerName" has ten and is still refused, as
  // that exact spelling is barred; in small letters it passes.
  const Row rows[] = {{"", false},           {"A", false},          {"Al", true},          {"  ", true},
                      {"Ten chars!", true},  {"Eleven char", false}, {"PlayerName", false}, {"playername", true}};
  for (const Row& row : rows) EXPECT_EQ(NGUIFlagInfoPanel::hefa(row.name), row.ok) << '"' << row.name << '"';
}

TEST_F(MenuTest, TheTypedNameIsCutToTenThenFiltered) {
  MainButton& menu = Launch();
  menu.Change(S::Register);
  Click("name_input");
  ASSERT_TRUE(ui::Keyboard::Current());
  // Cutting comes first: the ten characters "ab!cd?efgh" lose two marks and leave eight letters.
  // Filtering first would leave "abcdefghij".
  ui::Keyboard::Current()->text("ab!cd?efghijkl");
  StepSeconds(0.1f);
  // The first ten characters without the two marks among them.
  EXPECT_EQ(menu.flag_info_panel->name_txt->text(), "abcdefgh");
  // A flag picture's name gives its number.
  EXPECT_EQ(menu.flag_info_panel->dict.at("Japan.jpg"), 29);
}

}  // namespace
}  // namespace lobby::testing

namespace lobby::testing {
namespace {

// --- Mission choice ---

// The chapter's items show the best stars and the lock; the detail shows the current mission's
// three objectives. Shown afresh each time the page opens.
TEST_F(MenuTest, MissionItemsShowTheBestStarsAndTheDetailTheTasksMet) {
  MainButton& menu = Launch();
  MyEnvironment& env = Env();
  Korvel::Info::LevelInfo& one = *env.getLevel(1);
  one.have = one.complete = 1;
  // Two stars, but for the first and third objectives, so the two displays differ: the item lights
  // stars 1 and 2 by the count, the detail lights 1 and 3 by the flags.
  one.stars = 2;
  one.star_1 = 1;
  one.star_2 = 0;
  one.star_3 = 1;
  env.getLevel(2)->have = 0;
  // The chapter, counted from 0, while the label checked at the end counts it from 1.
  env.scene = 0;
  env.Level(1);
  // The second pass leaves the page and opens it again; the same marks must come out.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    menu.Change(S::MainPage);
    menu.Change(S::level);
    StepSeconds(0.1f);
    const char* item = "level_item_1/item_marks/";
    // activeInHierarchy is true only if every parent is active too, so this tests what can be seen
    // and not just the mark's own switch.
    EXPECT_FALSE(ui::harness::Find(std::string(item) + "lock_panel")->activeInHierarchy());
    EXPECT_TRUE(ui::harness::Find(std::string(item) + "level_star1_on")->activeInHierarchy());
    EXPECT_TRUE(ui::harness::Find(std::string(item) + "level_star2_on")->activeInHierarchy());
    EXPECT_FALSE(ui::harness::Find(std::string(item) + "level_star3_on")->activeInHierarchy());
    EXPECT_TRUE(ui::harness::Find(std::string(item) + "level_chosen")->activeInHierarchy());
    EXPECT_TRUE(ui::harness::Find("level_item_2/item_marks/lock_panel")->activeInHierarchy()) << "mission 2 is locked";
    EXPECT_FALSE(ui::harness::Find("level_item_2/item_marks/level_chosen")->activeInHierarchy());
    const char* detail = "level_detail/detail_marks/";
    EXPECT_TRUE(ui::harness::Find(std::string(detail) + "level_star1_on")->activeInHierarchy());
    EXPECT_FALSE(ui::harness::Find(std::string(detail) + "level_star2_on")->activeInHierarchy());
    EXPECT_TRUE(ui::harness::Find(std::string(detail) + "level_star3_on")->activeInHierarchy());
    EXPECT_EQ(ui::harness::Text("level_item_1/level_id").value_or(""), "MISSION 1 - 1");
  }
}

}  // namespace
}  // namespace lobby::testing
