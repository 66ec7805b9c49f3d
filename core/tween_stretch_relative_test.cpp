/*
 * Checks that the tween scales from the size found at Start: when that size is captured, that
 * replaying does not compound it, and that sampling before Start has no effect.
 */
#include "core/tween_stretch_relative.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/anchor.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;

class TweenStretchRelativeTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto go = GameObject::Create("start_button");
    go->AddComponent<ui::Sprite>();
    stretch_ = go->AddComponent<ui::Stretch>();
    stretch_->style = ui::StretchStyle::Both;
    stretch_->runOnlyOnce = false;
    tween_ = go->AddComponent<TweenStretchRelative>();
    tween_->from = Vector2(1.f, 1.f);
    tween_->to = Vector2(2.f, 1.5f);
  }
  Ref<ui::Stretch> stretch_;
  Ref<TweenStretchRelative> tween_;
};

TEST_F(TweenStretchRelativeTest, EndPointsAreMultiplesOfTheSizeAtStart) {
  // Set after creation but before the first frame: the size at start is the unit.
  stretch_->relativeSize = Vector2(0.5f, 0.25f);
  // Start has not run yet; the first step runs it and captures the size set above.
  EXPECT_FALSE(tween_->stretch);
  Step(0.25f);
  EXPECT_EQ(tween_->origRelativeSize, Vector2(0.5f, 0.25f));
  EXPECT_EQ(stretch_->relativeSize, Vector2(0.5f, 0.25f));
  Step(0.25f, 2);  // factor 0.5
  EXPECT_EQ(tween_->result, Vector2(1.5f, 1.25f));
  // The multiples (1.5, 1.25) times the unit (0.5, 0.25) give (0.75, 0.3125).
  EXPECT_EQ(stretch_->relativeSize, Vector2(0.75f, 0.3125f));
  Step(0.25f, 2);
  EXPECT_EQ(stretch_->relativeSize, Vector2(1.f, 0.375f));
}

TEST_F(TweenStretchRelativeTest, PlayedAgainItScalesFromTheSameUnit) {
  stretch_->relativeSize = Vector2(0.5f, 0.5f);
  Step(0.25f, 5);
  EXPECT_EQ(stretch_->relativeSize, Vector2(1.f, 0.75f));
  // Pressed again, as the menu's press-scaling buttons do: reset, then play.
  tween_->ResetToBeginning();
  tween_->PlayForward();
  // Back at the start size before any step has run.
  EXPECT_EQ(stretch_->relativeSize, Vector2(0.5f, 0.5f));
  Step(0.25f, 5);
  // Had the second run taken the enlarged size as its unit, this would be (2, 1.125).
  EXPECT_EQ(stretch_->relativeSize, Vector2(1.f, 0.75f));
}

TEST_F(TweenStretchRelativeTest, SampledBeforeStartItTouchesNothing) {
  stretch_->relativeSize = Vector2(0.5f, 0.5f);
  tween_->ResetToBeginning();
  // stretch is still null before Start, so the sampled value is computed but not written.
  tween_->tweenFactor(1.f);
  EXPECT_EQ(stretch_->relativeSize, Vector2(0.5f, 0.5f));
  EXPECT_EQ(tween_->offset(), Vector2(0.f));
}

}  // namespace
