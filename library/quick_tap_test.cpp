/*
 * Drives a meter by taps and fixed frame steps and checks its target, its shown score and how
 * often the full and empty events are raised. The fixture subscribes a counter to each event and
 * never stops the meter from them, so a state that holds is counted again in the next frame.
 */
#include "library/quick_tap.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

class QuickTapTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    tap_ = engine::GameObject::Create("tap")->AddComponent<QuickTap>();
    tap_->onFullScore += [this] { ++full_; };
    tap_->onEmptyScore += [this] { ++empty_; };
  }
  engine::Ref<QuickTap> tap_;
  int full_ = 0, empty_ = 0;
};

TEST_F(QuickTapTest, IdleUntilStartedAndStartingKeepsTheShownScore) {
  tap_->currentScore = 30.f;
  tap_->OnTap();
  // Five frames without a start: a running meter would have pulled the shown 30 down towards the
  // target of 0.
  Step(0.1f, 5);
  EXPECT_EQ(tap_->targetScore, 0.f);
  EXPECT_EQ(tap_->currentScore, 30.f);
  tap_->StartTap();
  EXPECT_EQ(tap_->targetScore, 50.f);
  EXPECT_EQ(tap_->currentScore, 30.f);
  tap_->OnTap();
  EXPECT_EQ(tap_->targetScore, 60.f);
  tap_->StopTap();
  tap_->OnTap();
  EXPECT_EQ(tap_->targetScore, 60.f);
}

TEST_F(QuickTapTest, WithoutTapsTheTargetFallsFivePerSecondAndEmptyFiresEachFrameAtTheBottom) {
  tap_->StartTap();
  struct Mark {
    float seconds;  // since the start
    float target;
  };
  const Mark marks[] = {{1.f, 45.f}, {2.f, 40.f}, {5.f, 25.f}, {10.f, 0.f}, {12.f, 0.f}};
  float at = 0.f;
  for (const Mark& m : marks) {
    // The small margin absorbs the rounding error of adding 0.1f repeatedly, which could otherwise
    // run one frame too many.
    for (; at < m.seconds - 1e-4f; at += 0.1f) Step(0.1f);
    EXPECT_NEAR(tap_->targetScore, m.target, 1e-3f) << m.seconds;
    // The shown score trails the target, so it gets a wider tolerance; at the bottom it must be
    // within 1, the limit for the empty event.
    EXPECT_NEAR(tap_->currentScore, m.target, m.target == 0.f ? 1.f : 6.f) << m.seconds;
  }
  EXPECT_EQ(full_, 0);
  EXPECT_GT(empty_, 0);
  const int before = empty_;
  Step(0.1f, 4);
  EXPECT_EQ(empty_, before + 4);
  EXPECT_LE(tap_->Progress(), 0.01f);
}

TEST_F(QuickTapTest, TheTargetStaysWithinZeroAndTheFullScoreAndFullFiresNearTheTop) {
  tap_->StartTap();
  for (int i = 0; i < 10; ++i) tap_->Increase();
  // Ten steps of 10 from 50 would give 150, but the target stops at 100.
  EXPECT_EQ(tap_->targetScore, 100.f);
  tap_->Decrease(500.f);
  EXPECT_EQ(tap_->targetScore, 0.f);
  tap_->Init();
  EXPECT_EQ(tap_->targetScore, 50.f);

  tap_->currentScore = 99.5f;
  tap_->targetScore = 100.f;
  // The factor is 0.01 * 5 * 2 = 0.1, so the shown score goes from 99.5 to about 99.55, above the
  // limit of 99.
  Step(0.01f);
  EXPECT_EQ(full_, 1);
  EXPECT_LE(tap_->currentScore, 100.f);
}

}  // namespace
