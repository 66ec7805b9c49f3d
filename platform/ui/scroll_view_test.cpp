#include "ui/scroll_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"
#include "ui/center_on_child.h"
#include "ui/sprite.h"
#include "ui/test_util.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using naval::testing::EngineFixture;

// A horizontal list: a clipping panel 300 wide at (400, 300) holding five 100-wide items whose
// centres sit at x = 0, 120, ..., 480 of the panel.
class ScrollViewTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    root_ = ui::testing::MakeRoot();
    view_go_ = GameObject::Create("ship_list", &root_->transform());
    view_go_->transform().localPosition(Vector3(400.f, 300.f, 0.f));
    panel_ = view_go_->AddComponent<ui::Panel>();
    panel_->clipping(ui::Clipping::SoftClip);
    panel_->baseClipRegion(engine::Vector4(100.f, 0.f, 300.f, 100.f));  // x -50..250 of the panel
    view_ = view_go_->AddComponent<ui::ScrollView>();
    view_->movement = ui::Movement::Horizontal;
    table_ = GameObject::Create("table", &view_go_->transform());
    for (int i = 0; i < 5; ++i) {
      auto item = ui::testing::MakeButton(*table_, "item" + std::to_string(i), {120.f * static_cast<float>(i), 0.f},
                                          {100, 80}, 0, false);
      item->AddComponent<ui::DragScrollView>();
      items_.push_back(item);
    }
  }
  float PanelX() { return view_go_->transform().localPosition().x; }

  Ref<GameObject> root_, view_go_, table_;
  Ref<ui::Panel> panel_;
  Ref<ui::ScrollView> view_;
  std::vector<Ref<GameObject>> items_;
};

TEST_F(ScrollViewTest, ScrollingMovesTheContentUnderAFixedClipArea) {
  const engine::Rect before = panel_->screenRect();
  view_->MoveRelative(Vector3(-70.f, 25.f, 0.f));
  EXPECT_FLOAT_EQ(PanelX(), 330.f);
  EXPECT_FLOAT_EQ(view_go_->transform().localPosition().y, 325.f);
  EXPECT_EQ(panel_->screenRect(), before);
  EXPECT_EQ(panel_->clipOffset(), Vector2(70.f, -25.f));
}

TEST_F(ScrollViewTest, DraggingAnItemDragsItsViewAlongItsAxis) {
  auto& input = engine().input();
  input.QueueTouchDown(0, {400.f, 300.f});  // on item0
  Step();
  input.QueueTouchMove(0, {340.f, 310.f});
  Step();
  EXPECT_FLOAT_EQ(PanelX(), 340.f);
  EXPECT_FLOAT_EQ(view_go_->transform().localPosition().y, 300.f);  // horizontal only
  EXPECT_TRUE(view_->isDragging());
  int finished = 0;
  view_->onDragFinished += [&] { ++finished; };
  input.QueueTouchUp(0, {340.f, 310.f});
  Step();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(view_->isDragging());
  // The finger moved: the item got no click.
  EXPECT_TRUE(ui::EventSystem::Get().EventsOf("OnClick").empty());
}

TEST_F(ScrollViewTest, ContentDraggedPastItsStartSpringsBack) {
  view_->Press(true);
  view_->Drag({80.f, 0.f});  // the first item leaves a gap at the start of the clip area
  view_->Press(false);
  auto spring = view_go_->GetComponent<ui::SpringPanel>();
  ASSERT_TRUE(spring);
  EXPECT_TRUE(spring->enabled());
  EXPECT_FLOAT_EQ(spring->target.x, 400.f);  // item0's left edge back on the clip's left edge
  Step(0.1f, 30);
  EXPECT_FLOAT_EQ(PanelX(), 400.f);
  EXPECT_FALSE(spring->enabled());
}

TEST_F(ScrollViewTest, MomentumCoastsAndStops) {
  view_->Press(true);
  view_->Drag({-20.f, 0.f});
  view_->Drag({-20.f, 0.f});
  view_->Press(false);
  const float released = PanelX();
  EXPECT_GT(engine::Magnitude(view_->currentMomentum), 0.f);
  Step(0.05f, 60);
  EXPECT_LT(PanelX(), released);
  EXPECT_FLOAT_EQ(view_->currentMomentum.x, 0.f);
}

TEST_F(ScrollViewTest, SpringUsesGameTime) {
  auto spring = ui::SpringPanel::Begin(*view_go_, Vector3(100.f, 300.f, 0.f), 8.f);
  int done = 0;
  spring->onFinished += [&] { ++done; };
  engine::Time::timeScale(0.f);
  Step(0.1f, 10);
  EXPECT_FLOAT_EQ(PanelX(), 400.f);
  engine::Time::timeScale(1.f);
  Step(0.1f);
  EXPECT_NEAR(PanelX(), 400.f - 300.f * (1.f - std::exp(-0.8f)), 0.01f);
  Step(0.1f, 50);
  EXPECT_FLOAT_EQ(PanelX(), 100.f);
  EXPECT_EQ(done, 1);
  // The clip area stayed where it was.
  EXPECT_FLOAT_EQ(panel_->screenRect().x, 350.f);
}

TEST_F(ScrollViewTest, CentringSpringsTheNearestItemToTheMiddle) {
  view_->MoveRelative(Vector3(-130.f, 0.f, 0.f));  // clip centre (x 500 on screen) now over panel x 230
  auto centre = table_->AddComponent<ui::CenterOnChild>();
  std::vector<std::string> centred;
  centre->onCenter += [&](GameObject& g) { centred.push_back(g.name()); };
  centre->Recenter();
  ASSERT_TRUE(centre->centeredObject());
  EXPECT_EQ(centre->centeredObject()->name(), "item2");
  EXPECT_EQ(centred, (std::vector<std::string>{"item2"}));
  Step(0.1f, 60);
  // item2 (panel x 240) sits on the clip centre (panel x 100 before scrolling).
  EXPECT_NEAR(items_[2]->transform().position().x, 500.f, 0.05f);
}

TEST_F(ScrollViewTest, CentringRecentersWhenADragEnds) {
  auto centre = table_->AddComponent<ui::CenterOnChild>();
  Step(0.1f, 40);
  view_->Press(true);
  view_->Drag({-50.f, 0.f});  // items now at 330, 450, 570 on screen: item1 is nearest to 500
  view_->Press(false);
  EXPECT_EQ(centre->centeredObject()->name(), "item1");
  Step(0.1f, 60);
  EXPECT_NEAR(items_[1]->transform().position().x, 500.f, 0.05f);
}

TEST_F(ScrollViewTest, CentringWithoutAScrollViewWarnsAndSwitchesOff) {
  auto loose = GameObject::Create("loose");
  auto centre = loose->AddComponent<ui::CenterOnChild>();
  EXPECT_FALSE(centre->enabled());
  EXPECT_TRUE(log_.Contains("CenterOnChild requires ScrollView on a parent object in order to work"));
}

TEST_F(ScrollViewTest, ScrollBarFollowsTheContent) {
  auto bar_go = GameObject::Create("bar", &root_->transform());
  auto bar = bar_go->AddComponent<ui::ScrollBar>();
  view_->horizontalScrollBar = bar;
  Step();
  EXPECT_FLOAT_EQ(bar->value(), 0.f);
  // Content 580 wide (x -50..530) in a 300-wide area: 280 to scroll.
  EXPECT_NEAR(bar->barSize, 300.f / 580.f, 1e-5f);
  view_->MoveRelative(Vector3(-140.f, 0.f, 0.f));
  EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);
  bar->value(1.f);  // dragging the bar scrolls the view
  EXPECT_NEAR(PanelX(), 400.f - 280.f, 1e-3f);
}

}  // namespace
