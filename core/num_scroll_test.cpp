/*
 * Steps game time in fixed frames and reads the rolling number back from the label's text. The
 * cases cover restarting during a roll, flooring, stopping, paused time, other roll lengths and an
 * object without a label.
 */
#include "core/num_scroll.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"
#include "ui/label.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Frames of 0.25 s: the roll arithmetic stays exact.
constexpr float kFrame = 0.25f;

class NumScrollTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto go = GameObject::Create("kills_txt");
    // The label has to be there first, because NumScroll looks for it in Awake and removes itself
    // without one.
    go->AddComponent<ui::Label>();
    roll_ = go->AddComponent<NumScroll>();
  }
  // Steps `seconds` of game time and returns the label's text.
  std::string After(float seconds) {
    // Adding 0.5 before the cast rounds to the nearest frame count: 1.25 s gives 5 frames.
    Step(kFrame, static_cast<int>(seconds / kFrame + 0.5f));
    return ui::harness::Text("kills_txt").value_or("(none)");
  }

  Ref<NumScroll> roll_;
};

TEST_F(NumScrollTest, RollsLinearlyOverThreeSecondsAndRestartsFromTheShownValue) {
  roll_->setNum(0);
  EXPECT_EQ(ui::harness::Text("kills_txt"), "0");
  roll_->changeNum(100);
  EXPECT_EQ(After(1.5f), "50");
  roll_->changeNum(200);  // a fresh 3 s from 50
  EXPECT_EQ(roll_->num, 50);
  EXPECT_EQ(After(1.5f), "125");
  // 2.75 s into the second roll: 50 + 150 * 2.75 / 3 = 187.5, floored to 187.
  EXPECT_EQ(After(1.25f), "187");
  EXPECT_EQ(After(0.25f), "200");
  EXPECT_EQ(roll_->time, 0.f);
  EXPECT_EQ(roll_->num, 200);
  EXPECT_EQ(roll_->now_num, 200);
}

TEST_F(NumScrollTest, ARollDownShowsFloorValues) {
  roll_->setNum(100);
  roll_->changeNum(0);
  // 0.1 s of 3 s leaves about 96.67; rounding to nearest would show 97.
  Step(0.1f);
  EXPECT_EQ(ui::harness::Text("kills_txt"), "96");
  EXPECT_EQ(roll_->now_num, 96);
}

TEST_F(NumScrollTest, TheSameTargetAgainDoesNotRestartTheRoll) {
  roll_->changeNum(100);
  EXPECT_EQ(After(1.5f), "50");
  // Had this restarted the roll, 1.5 s later the label would show 75 and not 100.
  roll_->changeNum(100);
  EXPECT_EQ(After(1.5f), "100");
  EXPECT_EQ(roll_->time, 0.f);
}

TEST_F(NumScrollTest, SetNumStopsARollAtOnce) {
  roll_->changeNum(100);
  // A third of the way to 100 is 33.3, shown as 33.
  EXPECT_EQ(After(1.f), "33");
  roll_->setNum(7);
  EXPECT_EQ(ui::harness::Text("kills_txt"), "7");
  EXPECT_EQ(After(3.f), "7");
  EXPECT_EQ(roll_->target_num, 7);
}

TEST_F(NumScrollTest, TheRollRunsInGameTime) {
  roll_->changeNum(100);
  EXPECT_EQ(After(0.75f), "25");
  // Frames still run at time scale 0, but no game time passes, so the roll waits at 25 and needs
  // its remaining 2.25 s afterwards.
  engine::Time::timeScale(0.f);
  EXPECT_EQ(After(2.f), "25");
  engine::Time::timeScale(1.f);
  EXPECT_EQ(After(2.25f), "100");
}

TEST_F(NumScrollTest, ASceneIntervalSetsTheLengthAndNoneShowsAtOnce) {
  roll_->interval = 1.f;
  roll_->changeNum(40);
  EXPECT_EQ(After(0.5f), "20");
  EXPECT_EQ(After(0.5f), "40");
  // With no length to roll over, 90 must show without a single frame being stepped.
  roll_->interval = 0.f;
  roll_->changeNum(90);
  EXPECT_EQ(ui::harness::Text("kills_txt"), "90");
  EXPECT_EQ(roll_->time, 0.f);
}

TEST_F(NumScrollTest, WithoutALabelTheComponentRemovesItself) {
  auto go = GameObject::Create("bare");
  Ref<NumScroll> roll = go->AddComponent<NumScroll>();
  // The removal asked for in Awake takes effect during this step; the object itself stays.
  Step();
  EXPECT_FALSE(roll);
  EXPECT_TRUE(go);
  EXPECT_TRUE(log_.Contains("'bare' has no label"));
}

}  // namespace
