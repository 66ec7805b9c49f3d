/*
 * Tests the timer by stepping the engine in fixed frames and comparing the events of a frame or
 * call, as well as the reading. Expected times follow from frame counts: four frames make one
 * second.
 */
#include "library/timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using E = Timer::TimerEvent;
using Events = std::vector<E>;

// Quarter-second frames keep the sums exact.
constexpr float kDt = 0.25f;

// Holds a timer found by name and records its events; each test starts after one frame, at 0.25 s
// of game time.
class TimerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    timer_ = Timer::GetInstance("clock");
    timer_->onTimerEvent += [this](E e) { events_.push_back(e); };
    Frame();  // the timer's first frame
  }
  // Runs `n` frames and gives the events of the last one.
  Events Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Cleared before each step, so only the last frame's events remain.
      events_.clear();
      Step(kDt);
    }
    return events_;
  }
  Events Call(void (Timer::*op)()) {
    events_.clear();
    ((*timer_).*op)();
    return events_;
  }

  engine::Ref<Timer> timer_;
  Events events_;
};

TEST_F(TimerTest, GetInstanceFindsOrMakesTheTimerOfAName) {
  EXPECT_EQ(timer_->gameObject().name(), "clock");
  EXPECT_EQ(Timer::GetInstance("clock"), timer_);
  EXPECT_NE(Timer::GetInstance("other"), timer_);
}

// With start and pause times at 0, every frame adds its full length to the paused total, so the
// reading stays 0.
TEST_F(TimerTest, ANeverStartedTimerReadsZeroAndStillUpdatesEveryFrame) {
  EXPECT_EQ(Frame(3), Events{E::OnUpdate});
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 0.f);
}

TEST_F(TimerTest, CountsGameTimeAndStopsAtItsTargetInOrder) {
  events_.clear();
  timer_->StartTimer(2.f);
  EXPECT_EQ(events_, Events{E::OnStart});
  // Seven frames give 1.75 s, one frame short of the target of 2.
  EXPECT_EQ(Frame(7), Events{E::OnUpdate});
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 1.75f);
  // Reaching the target adds two events ahead of the usual update, all in the same frame.
  EXPECT_EQ(Frame(), (Events{E::OnStop, E::OnTimeUp, E::OnUpdate}));
  EXPECT_FALSE(timer_->isRunning);
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 0.f);
  EXPECT_EQ(Frame(), Events{E::OnUpdate});
}

// One second counts before the pause, so another four frames are needed after it, however long the
// pause was.
TEST_F(TimerTest, APauseMovesTheTargetByItsLength) {
  timer_->StartTimer(2.f);
  Frame(4);
  EXPECT_EQ(Call(&Timer::Pause), Events{E::OnPause});
  Frame(12);  // 3 s paused
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 1.f);
  EXPECT_EQ(Call(&Timer::Continue), Events{E::OnContinue});
  EXPECT_EQ(Frame(3), Events{E::OnUpdate});
  EXPECT_EQ(Frame(), (Events{E::OnStop, E::OnTimeUp, E::OnUpdate}));
  EXPECT_FLOAT_EQ(engine::Time::time(), 5.25f);  // started at 0.25, then 2 s counting and 3 s paused
}

TEST_F(TimerTest, ToggleAndContinueWhileRunning) {
  timer_->StartTimer();
  Frame(4);
  EXPECT_EQ(Call(&Timer::Continue), Events{E::OnContinue});  // no pause pending: nothing added
  Frame();
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 1.25f);
  EXPECT_EQ(Call(&Timer::Toggle), Events{E::OnPause});
  Frame(2);
  // The two paused frames add 0.5 s to both the clock and the paused total, so the reading holds.
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 1.25f);
  EXPECT_EQ(Call(&Timer::Toggle), Events{E::OnContinue});
  Frame();
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 1.5f);
}

TEST_F(TimerTest, AfterStopTheReadingIsMinusThePausedTotalAndStartTimerRestarts) {
  timer_->StartTimer();
  Frame(2);
  timer_->Pause();
  Frame(2);  // 0.5 s paused
  timer_->Continue();
  Frame(2);
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 1.f);
  EXPECT_EQ(Call(&Timer::Stop), Events{E::OnStop});
  Frame(3);
  // The first frame after Stop adds the whole span since the start to the 0.5 s already paused,
  // which leaves minus 0.5.
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), -0.5f);
  timer_->Continue();  // counts on from there, with no OnStart
  Frame(4);
  // Four frames add 1 s to minus 0.5.
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 0.5f);
  timer_->StartTimer();
  Frame(1);
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 0.25f);
}

TEST_F(TimerTest, TimeScaleZeroFreezesTheCount) {
  timer_->StartTimer();
  Frame(2);
  engine::Time::timeScale(0.f);
  // Frames still run, but game time stands still, so the reading stays at the 0.5 s of the first
  // two.
  Frame(4);
  EXPECT_FLOAT_EQ(timer_->CurrentTime(), 0.5f);
}

// Raising events with no subscriber must be harmless, both on start and when the target is
// reached.
TEST(TimerWithoutSubscribersTest, StartTimerChangesTheStateSilently) {
  naval::testing::EngineHarness harness;
  auto timer = Timer::GetInstance("quiet");
  timer->StartTimer(1.f);
  EXPECT_TRUE(timer->isRunning);
  EXPECT_FLOAT_EQ(timer->targetTime, 1.f);
  // Four frames of 0.25 s reach the 1 s target, so the timer stops itself.
  harness.Step(0.25f, 4);
  EXPECT_FALSE(timer->isRunning);
}

}  // namespace
