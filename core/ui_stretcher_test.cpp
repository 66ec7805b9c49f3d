/*
 * Checks the relative sizes UIStretcher computes and the pixel sizes the sprite ends up with after
 * a frame. Make wakes a stretcher with its values already set, so the result of Awake can be
 * checked at once, while sprite sizes need a Step first. The parameterized cases cover each scale
 * type, and the single tests cover the kept Min choice, the container mode, the one-time run and a
 * zero design size.
 */
#include "core/ui_stretcher.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/anchor.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using Type = UIStretcher::ScaleType;

class UIStretcherTest : public naval::testing::EngineFixture {
 protected:
  // A 400 x 240 widget at the 800 x 480 design size, with the scene's values set before it wakes.
  Ref<UIStretcher> Make(Type type, bool run_only_once = false) {
    auto go = GameObject::Create("banner");
    // The object stays inactive while the fields are filled in, because Awake sizes the widget at
    // once and would otherwise see a width and height of 0.
    go->SetActive(false);
    sprite_ = go->AddComponent<ui::Sprite>();
    auto s = go->AddComponent<UIStretcher>();
    s->scaleType = type;
    s->width = 400;
    s->height = 240;
    s->runOnlyOnce = run_only_once;
    go->SetActive(true);
    return s;
  }
  Ref<ui::Sprite> sprite_;
};

struct SizeCase {
  const char* label;
  Type type;
  int screen_w, screen_h;
  // The type expected after Awake, which differs from the type above it only for Min.
  Type chosen;
  float x, y;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

class UIStretcherSizeTest : public UIStretcherTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UIStretcherSizeTest, RelativeSizeOfTheScreen) {
  const SizeCase& c = GetParam();
  engine::Screen::SetResolution(c.screen_w, c.screen_h);
  auto s = Make(c.type);
  EXPECT_EQ(s->scaleType, c.chosen);
  ASSERT_TRUE(s->uiStretch);
  EXPECT_FLOAT_EQ(s->uiStretch->relativeSize.x, c.x);
  EXPECT_FLOAT_EQ(s->uiStretch->relativeSize.y, c.y);
  EXPECT_EQ(s->uiStretch->style, ui::StretchStyle::Both);
  EXPECT_FALSE(s->uiStretch->container);
  Step();
  // Adding 0.5 before the cast rounds to the nearest pixel: 0.4 of 1200 gives 480.
  EXPECT_EQ(sprite_->width(), static_cast<int>(c.x * static_cast<float>(c.screen_w) + 0.5f));
  EXPECT_EQ(sprite_->height(), static_cast<int>(c.y * static_cast<float>(c.screen_h) + 0.5f));
}

// In the last case the width grows 3 times and the height 2 times, so Height is chosen and x is
// 2*400/2400 = 1/3.
INSTANTIATE_TEST_SUITE_P(
    Screens, UIStretcherSizeTest,
    ::testing::Values(SizeCase{"width", Type::Width, 1600, 1200, Type::Width, 0.5f, 0.4f},
                      SizeCase{"height", Type::Height, 1600, 1200, Type::Height, 0.625f, 0.5f},
                      SizeCase{"both", Type::Both, 1600, 1200, Type::Both, 0.5f, 0.5f},
                      SizeCase{"min_equal_growth_takes_height", Type::Min, 1600, 960, Type::Height, 0.5f, 0.5f},
                      SizeCase{"min_taller_screen_takes_width", Type::Min, 1600, 1200, Type::Width, 0.5f, 0.4f},
                      SizeCase{"min_wider_screen_takes_height", Type::Min, 2400, 960, Type::Height, 1.f / 3.f, 0.5f}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UIStretcherTest, TheMinChoiceIsKeptWhenTheScreenChanges) {
  engine::Screen::SetResolution(1600, 1200);
  auto s = Make(Type::Min);
  EXPECT_EQ(s->scaleType, Type::Width);
  engine::Screen::SetResolution(2400, 960);  // Min would take Height now
  s->Scale(true);
  EXPECT_EQ(s->scaleType, Type::Width);
  EXPECT_FLOAT_EQ(s->uiStretch->relativeSize.x, 0.5f);
  // The width factor is now 2400/800 = 3, so y is 0.75. Height would have given 0.5.
  EXPECT_FLOAT_EQ(s->uiStretch->relativeSize.y, 3.f * 240.f / 960.f);
}

TEST_F(UIStretcherTest, WithoutScaleTheContainerAndTheGivenSizeDecide) {
  auto s = Make(Type::Min);
  auto box = GameObject::Create("box");
  s->container = box;
  s->relativeSize = Vector2(0.3f, 0.7f);
  s->Scale(false);
  EXPECT_FALSE(s->Scale());
  EXPECT_EQ(s->uiStretch->relativeSize, Vector2(0.3f, 0.7f));
  EXPECT_EQ(s->uiStretch->container, box);
  // Going back to screen scaling must clear the container, or the share would still be measured
  // against the box.
  s->Scale(true);
  EXPECT_FALSE(s->uiStretch->container);
}

TEST_F(UIStretcherTest, RunOnlyOnceSwitchesItselfAndTheStretchOffAfterOneSizing) {
  auto s = Make(Type::Both, true);
  EXPECT_FALSE(s->enabled());
  EXPECT_TRUE(s->uiStretch->runOnlyOnce);
  // Set reuses a stretch it finds, so the object must hold exactly one.
  EXPECT_EQ(s->gameObject().GetComponents<ui::Stretch>().size(), 1u);
  Step();
  EXPECT_EQ(sprite_->width(), 640);  // half the 1280 x 720 screen
  EXPECT_FALSE(s->uiStretch->enabled());
}

TEST_F(UIStretcherTest, AZeroDesignSizeIsLoggedAndGivesTheWholeSize) {
  auto go = GameObject::Create("broken");
  go->SetActive(false);
  auto s = go->AddComponent<UIStretcher>();
  // Only the width is broken. The height keeps its default of 480, which is why the log reads
  // 0x480.
  s->origScreenWidth = 0;
  go->SetActive(true);
  EXPECT_EQ(s->uiStretch->relativeSize, Vector2(1.f, 1.f));
  EXPECT_TRUE(log_.Contains("design size 0x480 is not positive"));
}

}  // namespace
