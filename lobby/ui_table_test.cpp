// The menu's list tables on the hangar's ship lists as the game builds them: the delayed
// re-layout (anchor first, then three frames, restarted by a new request), the locked placement,
// the sort by name, and the edge snap of the centring after a layout or a drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/my_environment.h"
#include "lobby/menu_test_fixture.h"
#include "lobby/ship_items.h"
#include "lobby/ui_table.h"
#include "ui/anchor.h"
#include "ui/panel.h"
#include "ui/scroll_view.h"
#include "ui/widget.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;

std::vector<std::string> AllShips() { return std::vector<std::string>(MainButton::ship_names.begin(), MainButton::ship_names.end()); }

engine::GameObject& ScrollOf(const engine::Ref<UITable>& t) { return t->transform().parent()->gameObject(); }

// Along x: the panel's inner edges (half the padding in from its corners) and the items' extent.
struct Edges {
  float start, end;          // the panel's edges moved in by half the padding
  float first, last;         // the items' smallest corner-0 x and largest corner-2 x
  std::vector<float> ends;   // every item's corner-2 x
};

Edges Measure(const engine::Ref<UITable>& t) {
  const ui::Corners c = ScrollOf(t).GetComponent<ui::Panel>()->worldCorners();
  const float pad = t->padding.x * 0.5f * t->transform().lossyScale().x;
  Edges e{c[0].x + pad, c[2].x - pad, 1e9f, -1e9f, {}};
  for (engine::Transform* child : t->transform().children()) {
    const ui::Corners w = child->gameObject().GetComponent<ui::Widget>()->worldCorners();
    e.first = std::min(e.first, w[0].x);
    e.last = std::max(e.last, w[2].x);
    e.ends.push_back(w[2].x);
  }
  return e;
}

bool AnyNear(const std::vector<float>& xs, float x) {
  for (float v : xs)
    if (std::fabs(v - x) < 0.1f) return true;
  return false;
}

TEST_F(MenuTest, ARelayoutWaitsForTheAnchorThenThreeFramesAndARequestRestartsIt) {
  MainButton& menu = Launch();
  StepSeconds(0.2f);
  auto& table = *menu.ship_list_all;
  auto anchor = ScrollOf(menu.ship_list_all).AddComponent<ui::Anchor>();
  anchor->runOnlyOnce = false;
  table.repositionNow(true);
  Step(1.f / 60.f, 5);
  EXPECT_TRUE(table.repositionNow()) << "laid out while the anchor still places the list";
  EXPECT_EQ(table.count, 0);
  anchor->enabled(false);
  Step(1.f / 60.f, 2);
  EXPECT_TRUE(table.repositionNow());
  table.repositionNow(true);  // again: the wait starts over
  EXPECT_EQ(table.count, 0);
  Step(1.f / 60.f, 2);
  EXPECT_TRUE(table.repositionNow());
  Step();
  EXPECT_FALSE(table.repositionNow()) << "not laid out in the third frame";
  EXPECT_FALSE(table.enabled());
}

TEST_F(MenuTest, ALockedRowLinesItsItemsUpAndALockedColumnSpringsIntoPlace) {
  MainButton& menu = Launch();
  menu.refresh({"ship_ca_01", "ship_ca_02", "ship_dd_01"});
  StepSeconds(0.2f);
  // One row: the table at its parent's origin, every item on the first one's height.
  const auto& row = menu.ship_list_all;
  EXPECT_EQ(row->transform().localPosition(), engine::Vector3(0.f));
  const float y = row->transform().GetChild(0).localPosition().y;
  for (engine::Transform* c : row->transform().children()) EXPECT_EQ(c->localPosition().y, y);
  EXPECT_EQ(ScrollOf(row).GetComponent<ui::Panel>()->alpha(), 1.f);

  // A column: the table at (0, 125), items centred, the panel sprung to (0, -33).
  const auto& column = menu.ship_list_ca;
  column->columns = 1;
  column->GetComponent<UICenterOnChild>()->enableMove = false;  // the placement on the ship would move it on
  menu.ShowList("ca");
  column->repositionNow(true);
  StepSeconds(0.1f);
  EXPECT_EQ(column->transform().localPosition(), engine::Vector3(0.f, 125.f, 0.f));
  for (engine::Transform* c : column->transform().children()) EXPECT_EQ(c->localPosition().x, 0.f);
  auto spring = ScrollOf(column).GetComponent<ui::SpringPanel>();
  ASSERT_TRUE(spring);
  EXPECT_EQ(spring->target, engine::Vector3(0.f, -33.f, 0.f));
}

TEST(UITable, NamesSortByTheCollatorNotByBytes) {
  // Byte order puts '1' (0x31) after '_' (0x5f) the other way round.
  EXPECT_LT(CollateNames("main_ship_3_09_button", "main_ship_310_button"), 0);
  EXPECT_GT(std::string("main_ship_3_09_button").compare("main_ship_310_button"), 0);
  EXPECT_LT(CollateNames("main_ship_1_01_button", "main_ship_2_07_button"), 0);
  EXPECT_EQ(CollateNames("same", "same"), 0);
}

// The ship numbers in the order the list shows them (by level, then number).
std::vector<int> ShownOrder() {
  std::vector<std::pair<std::string, int>> order;
  for (int n = 1; n <= 16; ++n) order.emplace_back(MainButton::ButtonName(MyEnvironment::GetInstance().getShip(n)->level, n), n);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return CollateNames(a.first, b.first) < 0; });
  std::vector<int> numbers;
  for (const auto& [name, n] : order) numbers.push_back(n);
  return numbers;
}

TEST_F(MenuTest, AfterALayoutTheListSnapsToAnEdgeOnTheSelectedShip) {
  MainButton& menu = Launch();
  MyEnvironment& env = MyEnvironment::GetInstance();
  const std::vector<int> order = ShownOrder();
  struct Row {
    const char* what;
    std::vector<std::string> keys;
    int selected;
    bool at_start;  // the first item lines up with the start; else an item with the end
  };
  const Row rows[] = {
      {"a list shorter than its view", {"ship_ca_01", "ship_dd_01"}, 7, true},
      {"the first ship of a long list: no gap at the start", AllShips(), order.front(), true},
      {"the last ship of a long list", AllShips(), order.back(), false},
      {"a ship in the middle of a long list", AllShips(), order[8], false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    menu.ship_num = -1;
    env.Ship(row.selected);
    menu.refresh(row.keys);
    StepSeconds(0.2f);
    const Edges e = Measure(menu.ship_list_all);
    // The selected ship shows whole.
    for (engine::Transform* child : menu.ship_list_all->transform().children()) {
      if (child->gameObject().GetComponent<NGUIShipItem>()->num != row.selected) continue;
      const ui::Corners w = child->gameObject().GetComponent<ui::Widget>()->worldCorners();
      EXPECT_GE(w[0].x, e.start - 0.01f);
      EXPECT_LE(w[2].x, e.end + 0.01f);
    }
    if (row.at_start) {
      EXPECT_NEAR(e.first, e.start, 0.01f);
    } else {
      EXPECT_TRUE(AnyNear(e.ends, e.end)) << "no item at the end edge " << e.end;
      EXPECT_LT(e.first, e.start);
    }
  }
}

TEST_F(MenuTest, ADragThatLeavesTheStartInViewSnapsBackToTheStart) {
  MainButton& menu = Launch();
  MyEnvironment::GetInstance().Ship(ShownOrder().front());
  menu.refresh(AllShips());
  StepSeconds(0.2f);
  auto panel = ScrollOf(menu.ship_list_all).GetComponent<ui::Panel>();
  // A short drag to the right: the start of the list comes inside the view.
  panel->Scroll(engine::Vector3(40.f, 0.f, 0.f));
  menu.ship_list_all->GetComponent<UICenterOnChild>()->Recenter();
  StepSeconds(1.f);  // the spring
  EXPECT_NEAR(Measure(menu.ship_list_all).first, Measure(menu.ship_list_all).start, 0.1f);
  // A long drag to the left: an item lines up with the end edge.
  panel->Scroll(engine::Vector3(-700.f, 0.f, 0.f));
  menu.ship_list_all->GetComponent<UICenterOnChild>()->Recenter();
  StepSeconds(1.f);
  const Edges e = Measure(menu.ship_list_all);
  EXPECT_TRUE(AnyNear(e.ends, e.end)) << "no item at the end edge " << e.end;
}

}  // namespace
}  // namespace lobby::testing
