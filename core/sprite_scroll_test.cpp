/*
 * Puts a scroll component beside a sprite, advances game time in fixed frames and reads the fill
 * back from the sprite itself, so both the arithmetic and the hand-over to the sprite are checked.
 */
#include "core/sprite_scroll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Ref;

// A quarter is exact in binary, so four frames add up to exactly one second.
constexpr float kFrame = 0.25f;

class SpriteScrollTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto go = GameObject::Create("xuetiao");
    go->AddComponent<ui::Sprite>();
    roll_ = go->AddComponent<SpriteScroll>();
  }
  float After(float seconds) {
    // Adding 0.5 before the cast rounds to the nearest frame count: 0.5 s gives 2 frames.
    Step(kFrame, static_cast<int>(seconds / kFrame + 0.5f));
    return ui::harness::Fill("xuetiao").value_or(-1.f);
  }

  Ref<SpriteScroll> roll_;
};

TEST_F(SpriteScrollTest, RollsOverOneSecondAndRestartsFromTheShownFill) {
  roll_->setNum(1.f);
  roll_->changeNum(0.5f);
  EXPECT_FLOAT_EQ(After(0.25f), 0.875f);
  EXPECT_FLOAT_EQ(After(0.25f), 0.75f);
  roll_->changeNum(0.f);  // a fresh second from 0.75
  // Half of the new second is gone: 0.75 * 0.5 = 0.375. A quarter second later it is 0.75 * 0.25 =
  // 0.1875.
  EXPECT_FLOAT_EQ(After(0.5f), 0.375f);
  EXPECT_FLOAT_EQ(After(0.25f), 0.1875f);
  EXPECT_FLOAT_EQ(After(0.25f), 0.f);
  EXPECT_EQ(roll_->time, 0.f);
  EXPECT_EQ(roll_->num, 0.f);
}

TEST_F(SpriteScrollTest, SetNumShowsAtOnceAndTheSameTargetChangesNothing) {
  roll_->changeNum(0.2f);
  EXPECT_FLOAT_EQ(After(0.5f), 0.1f);
  roll_->changeNum(0.2f);
  // The repeated target did not restart the roll; a restart from 0.1 would show 0.15 here.
  EXPECT_FLOAT_EQ(After(0.5f), 0.2f);
  roll_->changeNum(0.8f);
  After(0.25f);
  roll_->setNum(0.6f);
  EXPECT_FLOAT_EQ(After(1.f), 0.6f);
  EXPECT_EQ(roll_->time, 0.f);
}

TEST_F(SpriteScrollTest, ANanFillIsRefusedAndTheRollGoesOn) {
  roll_->setNum(1.f);
  roll_->changeNum(0.5f);
  After(0.5f);
  roll_->changeNum(std::numeric_limits<float>::quiet_NaN());
  // The refusal came before any field changed, so the roll from 1 ends on time.
  EXPECT_FLOAT_EQ(After(0.5f), 0.5f);
  EXPECT_TRUE(log_.Contains("fill NaN refused"));
}

TEST_F(SpriteScrollTest, WithoutASpriteTheComponentRemovesItself) {
  Ref<SpriteScroll> roll = GameObject::Create("bare")->AddComponent<SpriteScroll>();
  Step();
  EXPECT_FALSE(roll);
  EXPECT_TRUE(log_.Contains("'bare' has no sprite"));
}

}  // namespace
