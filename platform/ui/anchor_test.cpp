/*
 * Checks placing and sizing against a screen of known size: a test builds an object, sets the
 * component's fields, calls Step to run a frame and compares the resulting position, size or
 * scale. The fields must be filled in before the first Step, because a component with runOnlyOnce
 * works in its first Update and then goes off. Two tables of cases cover the sides and the styles;
 * the single tests cover offsets, containers, changes of resolution and an object without a
 * widget.
 */
#include "ui/anchor.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using naval::testing::EngineFixture;

// The default screen is 1280 x 720.
class AnchorTest : public EngineFixture {
 protected:
  Ref<ui::Anchor> MakeAnchor(ui::AnchorSide side, Vector2 relative = {0, 0}, Vector2 pixels = {0, 0}) {
    auto go = GameObject::Create("anchored");
    // A z other than zero lets the tests see that placing leaves the depth alone.
    go->transform().position(Vector3(0.f, 0.f, 5.f));
    auto a = go->AddComponent<ui::Anchor>();
    a->side = side;
    a->relativeOffset = relative;
    a->pixelOffset = pixels;
    return a;
  }
  Vector3 Pos(const Ref<ui::Anchor>& a) { return a->transform().position(); }
};

// One row of the side table: the side and the x and y expected with no offsets.
struct SideCase {
  ui::AnchorSide side;
  float x, y;
};

class AnchorSideTest : public AnchorTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(AnchorSideTest, PlacesOnTheSideOfTheScreen) {
  auto a = MakeAnchor(GetParam().side);
  Step();
  EXPECT_EQ(Pos(a), Vector3(GetParam().x, GetParam().y, 5.f));  // z kept
}

// Expected points on 1280 x 720 with y growing upwards, so the bottom sides have y = 0 and the top
// ones 720; a side that leaves an axis free takes its middle, 640 or 360.
INSTANTIATE_TEST_SUITE_P(Sides, AnchorSideTest,
                         ::testing::Values(SideCase{ui::AnchorSide::BottomLeft, 0, 0}, SideCase{ui::AnchorSide::Left, 0, 360},
                                           SideCase{ui::AnchorSide::TopLeft, 0, 720}, SideCase{ui::AnchorSide::Top, 640, 720},
                                           SideCase{ui::AnchorSide::TopRight, 1280, 720},
                                           SideCase{ui::AnchorSide::Right, 1280, 360},
                                           SideCase{ui::AnchorSide::BottomRight, 1280, 0},
                                           SideCase{ui::AnchorSide::Bottom, 640, 0},
                                           SideCase{ui::AnchorSide::Center, 640, 360}));

TEST_F(AnchorTest, OffsetsAreFractionsOfTheRectangleAndPixels) {
  // The minimap mapping: a ship at the map corner sits at relative offset (0.05, -1) from the top-left.
  auto a = MakeAnchor(ui::AnchorSide::TopLeft, {0.05f, -1.f}, {3.f, -2.f});
  Step();
  // The left edge is 0, so x = 0 + 64 + 3 = 67.
  EXPECT_FLOAT_EQ(Pos(a).x, 0.05f * 1280.f + 3.f);
  // A relative offset of -1 moves down by the full height, from the top edge at 720 to 0, and the
  // pixel offset then gives -2.
  EXPECT_FLOAT_EQ(Pos(a).y, 720.f - 720.f - 2.f);
}

TEST_F(AnchorTest, ContainerWidgetIsTheReference) {
  auto icon = GameObject::Create("icon");
  icon->transform().position(Vector3(300.f, 200.f, 0.f));
  // Centred on (300, 200), a 40 x 20 sprite spans x 280 to 320 and y 190 to 210.
  icon->AddComponent<ui::Sprite>()->SetDimensions(40, 20);
  auto a = MakeAnchor(ui::AnchorSide::TopRight, {0.5f, 0.f});
  a->container = icon;
  Step();
  // The top right corner is (320, 210), and half of the container's width adds 20 to x. The offset
  // is a fraction of the container here, not of the screen.
  EXPECT_EQ(Pos(a), Vector3(320.f + 20.f, 210.f, 5.f));
}

TEST_F(AnchorTest, RunOnlyOncePlacesOnceAndSwitchesOff) {
  auto once = MakeAnchor(ui::AnchorSide::TopRight);
  auto always = MakeAnchor(ui::AnchorSide::TopRight);
  always->runOnlyOnce = false;
  Step();
  EXPECT_FALSE(once->enabled());
  EXPECT_TRUE(always->enabled());
  // The resolution changes after the first frame, so the anchor that is already off must keep its
  // old corner while the other one follows.
  engine::Screen::SetResolution(800, 480);
  Step();
  EXPECT_EQ(Pos(once), Vector3(1280.f, 720.f, 5.f));
  EXPECT_EQ(Pos(always), Vector3(800.f, 480.f, 5.f));
  // Enabling it again places it once more.
  once->enabled(true);
  Step();
  EXPECT_EQ(Pos(once), Vector3(800.f, 480.f, 5.f));
  // A changed offset moves a following anchor in the next frame.
  always->relativeOffset = {-0.5f, -0.5f};
  Step();
  // From the corner (800, 480), minus half of 800 and half of 480.
  EXPECT_EQ(Pos(always), Vector3(400.f, 240.f, 5.f));
}

class StretchTest : public EngineFixture {
 protected:
  Ref<ui::Stretch> MakeStretch(ui::StretchStyle style, Vector2 relative) {
    auto go = GameObject::Create("stretched");
    // The sprite is kept in the fixture so that a test can read the size that Stretch gives it.
    widget_ = go->AddComponent<ui::Sprite>();
    auto s = go->AddComponent<ui::Stretch>();
    s->style = style;
    s->relativeSize = relative;
    // Stays on after the first frame, which the test that changes the resolution relies on.
    s->runOnlyOnce = false;
    return s;
  }
  Ref<ui::Sprite> widget_;
};

struct StretchCase {
  ui::StretchStyle style;
  Vector2 relative;
  int w, h;  // on 1280 x 720, starting from 100 x 100
};

class StretchStyleTest : public StretchTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StretchStyleTest, SizesTheWidget) {
  auto s = MakeStretch(GetParam().style, GetParam().relative);
  // Only the ratio styles read this; its 4:3 shape differs from the 16:9 screen, so filling and
  // fitting give different results.
  s->initialSize = {400.f, 300.f};
  Step();
  EXPECT_EQ(widget_->width(), GetParam().w);
  EXPECT_EQ(widget_->height(), GetParam().h);
}

// Axes that a style does not drive stay at 100. The Both row also checks rounding: 1280 x 0.04 =
// 51.2 becomes 51 and 720 x 0.04 = 28.8 becomes 29.
INSTANTIATE_TEST_SUITE_P(
    Styles, StretchStyleTest,
    ::testing::Values(StretchCase{ui::StretchStyle::None, {0.5f, 0.5f}, 100, 100},
                      StretchCase{ui::StretchStyle::Horizontal, {0.5f, 0.5f}, 640, 100},
                      StretchCase{ui::StretchStyle::Vertical, {0.5f, 0.5f}, 100, 360},
                      StretchCase{ui::StretchStyle::Both, {0.04f, 0.04f}, 51, 29},
                      StretchCase{ui::StretchStyle::BasedOnHeight, {0.5f, 0.25f}, 360, 180},
                      // 400 x 300 scaled to fill 1280 x 720: by 3.2 -> 1280 x 960.
                      StretchCase{ui::StretchStyle::FillKeepingRatio, {1.f, 1.f}, 1280, 960},
                      // ... and to fit inside: by 2.4 -> 960 x 720.
                      StretchCase{ui::StretchStyle::FitInternalKeepingRatio, {1.f, 1.f}, 960, 720}));

TEST_F(StretchTest, FollowsTheScreenAndKeepsBorderPadding) {
  auto s = MakeStretch(ui::StretchStyle::Both, {0.5f, 1.f});
  s->borderPadding = {10.f, 20.f};
  Step();
  // Padding counts on both sides: 1280 x 0.5 - 2 x 10 = 620, and 720 - 2 x 20 = 680 for the
  // height.
  EXPECT_EQ(widget_->width(), 620);
  EXPECT_EQ(widget_->height(), 680);
  engine::Screen::SetResolution(1600, 960);
  Step();
  // The padding is in pixels and does not grow with the screen: 800 - 20 = 780 and 960 - 40 = 920.
  EXPECT_EQ(widget_->width(), 780);
  EXPECT_EQ(widget_->height(), 920);
}

TEST_F(StretchTest, WithoutAWidgetItScalesTheObject) {
  auto go = GameObject::Create("plain");
  auto s = go->AddComponent<ui::Stretch>();
  s->style = ui::StretchStyle::Horizontal;
  s->relativeSize = {0.25f, 1.f};
  Step();
  // A quarter of 1280 goes straight into the x scale, while y keeps its 1 because the style is
  // horizontal.
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 320.f);
  EXPECT_FLOAT_EQ(go->transform().localScale().y, 1.f);
  EXPECT_FALSE(s->enabled());  // runOnlyOnce by default
}

}  // namespace
