/*
 * Checks how ui::Table and ui::Grid place the children of a list object. Each test builds a list,
 * adds children through Item at a deliberately odd local position, calls Reposition or steps
 * frames, and compares the local positions that result. Table cells take their size from the
 * widgets in them, while Grid cells have a fixed size. GridTest inherits the helpers of TableTest
 * and runs once for each GridCase listed at the end.
 */
#include "ui/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using naval::testing::EngineFixture;

class TableTest : public EngineFixture {
 protected:
  // A child of the list with a widget of that size (centre pivot) on it.
  Ref<GameObject> Item(GameObject& list, const std::string& name, int w, int h) {
    auto go = GameObject::Create(name, &list.transform());
    // None of the layouts here yields x = 999, so a child still there was not placed. The z of 7
    // must survive, as a layout sets x and y only.
    go->transform().localPosition(Vector3(999.f, 999.f, 7.f));
    go->AddComponent<ui::Sprite>()->SetDimensions(w, h);
    return go;
  }
  Vector3 At(const Ref<GameObject>& go) { return go->transform().localPosition(); }
};

TEST_F(TableTest, ColumnsAndRowsAreSizedByTheWidestAndHighest) {
  auto list = GameObject::Create("list");
  auto table = list->AddComponent<ui::Table>();
  table->columns = 2;
  table->padding = {5.f, 2.f};
  auto a = Item(*list, "a", 100, 40);
  auto b = Item(*list, "b", 60, 20);
  auto c = Item(*list, "c", 80, 30);
  auto d = Item(*list, "d", 120, 50);
  table->Reposition();
  // Column 0 is 100 wide, column 1 120; row 0 is 40 high, row 1 50. Each cell has 5 / 2 of padding.
  EXPECT_EQ(At(a), Vector3(5.f + 50.f, -22.f, 7.f));         // left edge at 5, centre of row 0 at -(2 + 20)
  EXPECT_EQ(At(b), Vector3(115.f + 30.f, -22.f, 7.f));       // column 1 starts at 100 + 10
  // Row 1 starts 40 + 2 x 2 = 44 below the top; padding of 2 and half of its height of 50 give 71.
  // The 80-wide c keeps to the left edge of its 100-wide column.
  EXPECT_EQ(At(c), Vector3(5.f + 40.f, -(44.f + 2.f + 25.f), 7.f));
  EXPECT_EQ(At(d), Vector3(115.f + 60.f, -71.f, 7.f));
}

TEST_F(TableTest, OneRowUpwardsAndPivotsCount) {
  auto list = GameObject::Create("list");
  auto table = list->AddComponent<ui::Table>();
  // Upwards the row's centre lies at +20 instead of below the origin. The default columns value
  // keeps both children in one row.
  table->direction = ui::TableDirection::Up;
  auto a = Item(*list, "a", 40, 40);
  auto b = Item(*list, "b", 20, 10);
  // The position is now the rectangle's corner, so y is (40 - 10) / 2 = 15 and not the centre's
  // 20.
  b->GetComponent<ui::Sprite>()->pivot(ui::Pivot::BottomLeft);
  table->Reposition();
  EXPECT_EQ(At(a), Vector3(20.f, 20.f, 7.f));
  // b's rectangle starts at its position: left edge at 40, centred in the 40-high row.
  EXPECT_EQ(At(b), Vector3(40.f, 15.f, 7.f));
}

TEST_F(TableTest, InactiveChildrenAreLeftOutAndSortingIsByName) {
  auto list = GameObject::Create("list");
  auto table = list->AddComponent<ui::Table>();
  table->sorted = true;
  // Created out of name order, so the order expected below can only come from sorting.
  auto b = Item(*list, "main_ship_3_03_button", 10, 10);
  auto hidden = Item(*list, "main_ship_1_02_button", 10, 10);
  auto a = Item(*list, "main_ship_1_01_button", 10, 10);
  hidden->SetActive(false);
  std::vector<std::string> names;
  for (auto* t : table->GetChildList()) names.push_back(t->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"main_ship_1_01_button", "main_ship_3_03_button"}));
  table->Reposition();
  EXPECT_FLOAT_EQ(At(a).x, 5.f);
  EXPECT_FLOAT_EQ(At(b).x, 15.f);
  EXPECT_FLOAT_EQ(At(hidden).x, 999.f);  // untouched
  // The inactive child now gets a cell too: second by name, it spans 10 to 20 and has its centre
  // at 15.
  table->hideInactive = false;
  table->Reposition();
  EXPECT_FLOAT_EQ(At(hidden).x, 15.f);
}

TEST_F(TableTest, LaysOutAtStartThenOnlyOnRequest) {
  auto list = GameObject::Create("list");
  auto table = list->AddComponent<ui::Table>();
  int layouts = 0;
  table->onReposition += [&] { ++layouts; };
  auto a = Item(*list, "a", 10, 10);
  Step();
  EXPECT_EQ(layouts, 1);
  EXPECT_FLOAT_EQ(At(a).x, 5.f);
  EXPECT_FALSE(table->enabled());
  auto b = Item(*list, "b", 10, 10);
  // b arrived after the table had switched itself off, so three frames leave it where it was.
  Step(1.f / 60.f, 3);
  EXPECT_FLOAT_EQ(At(b).x, 999.f);
  // Setting the flag enables the table again, but the layout waits for the next step, which clears
  // both.
  table->repositionNow(true);
  EXPECT_TRUE(table->enabled());
  EXPECT_TRUE(table->repositionNow());
  Step();
  EXPECT_EQ(layouts, 2);
  EXPECT_FLOAT_EQ(At(b).x, 15.f);
  EXPECT_FALSE(table->repositionNow());
  EXPECT_FALSE(table->enabled());
}

struct GridCase {
  ui::GridArrangement arrangement;
  // Cells per row when Horizontal, per column when Vertical; 0 sets no limit, so all five children
  // form one line.
  int maxPerLine;
  std::vector<Vector3> positions;  // of five children, cells 50 x 40
};

class GridTest : public TableTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridTest, ChildrenFillFixedCells) {
  auto list = GameObject::Create("grid");
  auto grid = list->AddComponent<ui::Grid>();
  grid->arrangement = GetParam().arrangement;
  grid->maxPerLine = GetParam().maxPerLine;
  grid->cellWidth = 50.f;
  grid->cellHeight = 40.f;
  std::vector<Ref<GameObject>> items;
  for (int i = 0; i < 5; ++i) items.push_back(Item(*list, "i" + std::to_string(i), 10, 10));
  grid->Reposition();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(items[static_cast<std::size_t>(i)]), GetParam().positions[static_cast<std::size_t>(i)]) << i;
}

// Child 2 shows the difference: with two per line, Horizontal starts a second row at (0, -40) and
// Vertical a second column at (50, 0).
INSTANTIATE_TEST_SUITE_P(
    Arrangements, GridTest,
    ::testing::Values(GridCase{ui::GridArrangement::Horizontal, 2,
                               {{0, 0, 7}, {50, 0, 7}, {0, -40, 7}, {50, -40, 7}, {0, -80, 7}}},
                      GridCase{ui::GridArrangement::Vertical, 2,
                               {{0, 0, 7}, {0, -40, 7}, {50, 0, 7}, {50, -40, 7}, {100, 0, 7}}},
                      GridCase{ui::GridArrangement::Horizontal, 0,
                               {{0, 0, 7}, {50, 0, 7}, {100, 0, 7}, {150, 0, 7}, {200, 0, 7}}}));

}  // namespace
