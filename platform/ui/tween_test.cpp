/*
 * Checks tween timing, easing and the stock tweens by stepping the engine frame by frame.
 * ProbeTween records what reaches OnUpdate, so a test can compare the stored factor with the value
 * actually shown. In TweenTest a frame lasts 0.1 s, and as the first one only starts the clock, n
 * frames amount to n - 1 frames of play. The stock tween tests read the widget, panel or transform
 * that the tween writes to.
 */
#include "ui/tween.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/tweens.h"

namespace {

using engine::GameObject;
using engine::Ref;
using naval::testing::EngineFixture;

// A custom tween as the game writes them: it only fills the update slot.
class ProbeTween : public ui::Tweener {
 public:
  // Outside 0..1, so it stands for no sample yet.
  float last = -1.f;
  bool last_finished = false;
  int samples = 0;
  int finished_samples = 0;

 protected:
  void OnUpdate(float factor, bool isFinished) override {
    last = factor;
    last_finished = isFinished;
    ++samples;
    if (isFinished) ++finished_samples;
  }
};

// Frames of 0.1 s make the arithmetic easy to read.
constexpr float kFrame = 0.1f;

class TweenTest : public EngineFixture {
 protected:
  // The tween is enabled from the moment it is added and needs no Play. Its settings are in place
  // before the first Step, which is when the delay is read.
  Ref<ProbeTween> Make(ui::TweenStyle style, float duration = 1.f, float delay = 0.f) {
    auto go = GameObject::Create("tweened");
    auto t = go->AddComponent<ProbeTween>();
    t->style = style;
    t->duration = duration;
    t->delay = delay;
    return t;
  }
  // Steps `frames` frames and returns the factor the tween holds then.
  float After(const Ref<ProbeTween>& t, int frames) {
    // Calls add up within a test: each goes on from the frame where the last one stopped.
    Step(kFrame, frames);
    return t->tweenFactor();
  }
};

TEST_F(TweenTest, OnceRunsOverItsDurationFromItsFirstFrame) {
  auto t = Make(ui::TweenStyle::Once, 1.f);
  EXPECT_FLOAT_EQ(After(t, 1), 0.f);  // the start frame does not count
  // Three frames after the start frame give 3 x 0.1; the tolerance covers rounding in the summed
  // times.
  EXPECT_NEAR(After(t, 3), 0.3f, 1e-5f);
  EXPECT_NEAR(t->last, 0.3f, 1e-5f);
  EXPECT_FALSE(t->finished());
  EXPECT_FLOAT_EQ(After(t, 7), 1.f);
  EXPECT_TRUE(t->finished());
  EXPECT_TRUE(t->last_finished);
  EXPECT_FALSE(t->enabled());
}

TEST_F(TweenTest, OnFinishedRunsOncePerRun) {
  auto t = Make(ui::TweenStyle::Once, 0.5f);
  int finished = 0;
  t->onFinished += [&] { ++finished; };
  // The run needs only about six of these frames; the rest show that the handler is not called
  // again.
  Step(kFrame, 20);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(t->finished_samples, 1);
  // Played forward again without a reset it is already at its end: it finishes again at once.
  t->PlayForward();
  Step(kFrame);
  EXPECT_EQ(finished, 2);
  // Reset and played: a whole new run.
  t->ResetToBeginning();
  t->PlayForward();
  // The start frame plus 0.2 s of play, too short for a duration of 0.5 s, so the count must not
  // move yet.
  Step(kFrame, 3);
  EXPECT_EQ(finished, 2);
  Step(kFrame, 10);
  EXPECT_EQ(finished, 3);
}

TEST_F(TweenTest, AHandlerMayReplayTheTween) {
  auto t = Make(ui::TweenStyle::Once, 0.3f);
  int runs = 0;
  Ref<ProbeTween> self = t;
  t->onFinished += [&] {
    // The third run is not replayed, which is why the tween ends up switched off.
    if (++runs < 3) {
      self->ResetToBeginning();
      self->PlayForward();
    }
  };
  // A run takes about four frames, start frame included, so 30 frames leave room for more than the
  // three expected.
  Step(kFrame, 30);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(t->enabled());
}

TEST_F(TweenTest, ReverseRunsFromOneToZero) {
  auto t = Make(ui::TweenStyle::Once, 1.f);
  // Direction first, then the reset: ResetToBeginning picks factor 1 only if the tween is already
  // in reverse.
  t->PlayReverse();
  t->ResetToBeginning();
  EXPECT_FLOAT_EQ(t->tweenFactor(), 1.f);
  EXPECT_EQ(t->direction(), ui::TweenDirection::Reverse);
  EXPECT_LT(t->amountPerDelta(), 0.f);
  After(t, 1);
  EXPECT_NEAR(After(t, 4), 0.6f, 1e-5f);
  EXPECT_FLOAT_EQ(After(t, 10), 0.f);
  EXPECT_TRUE(t->finished());
}

TEST_F(TweenTest, DelayWaitsBeforeTheFactorMoves) {
  auto t = Make(ui::TweenStyle::Once, 1.f, 0.5f);
  After(t, 1);  // starts
  // 0.4 s of the 0.5 s delay have passed.
  EXPECT_FLOAT_EQ(After(t, 4), 0.f);
  EXPECT_TRUE(t->waiting());
  EXPECT_EQ(t->samples, 0);  // nothing is applied while waiting
  // Now 0.7 s since the start: 0.5 s of delay and 0.2 s of play.
  EXPECT_NEAR(After(t, 3), 0.2f, 1e-5f);
  EXPECT_FALSE(t->waiting());
  // A reset makes the delay count again.
  t->ResetToBeginning();
  After(t, 1);
  EXPECT_FLOAT_EQ(After(t, 4), 0.f);
  EXPECT_NEAR(After(t, 3), 0.2f, 1e-5f);
}

TEST_F(TweenTest, LoopWrapsAround) {
  auto t = Make(ui::TweenStyle::Loop, 1.f);
  After(t, 1);
  // 1.3 s of play wrap once at 1 and leave 0.3.
  EXPECT_NEAR(After(t, 13), 0.3f, 1e-4f);
  EXPECT_TRUE(t->enabled());
  EXPECT_FALSE(t->finished());
}

TEST_F(TweenTest, PingPongTurnsAtBothEnds) {
  auto t = Make(ui::TweenStyle::PingPong, 1.f);
  After(t, 1);
  EXPECT_NEAR(After(t, 7), 0.7f, 1e-4f);
  EXPECT_EQ(t->direction(), ui::TweenDirection::Forward);
  EXPECT_NEAR(After(t, 5), 0.8f, 1e-4f);  // 1.2 s: turned at 1 and on the way back
  EXPECT_EQ(t->direction(), ui::TweenDirection::Reverse);
  EXPECT_NEAR(After(t, 10), 0.2f, 1e-4f);  // 2.2 s: turned at 0 again
  EXPECT_EQ(t->direction(), ui::TweenDirection::Forward);
}

TEST_F(TweenTest, GameTimeStopsAtTimeScaleZeroUnlessTheTweenIgnoresIt) {
  auto game = Make(ui::TweenStyle::Once, 1.f);
  auto real = Make(ui::TweenStyle::Once, 1.f);
  real->ignoreTimeScale = true;
  // Both tweens stand at 0.2 when the time scale drops to 0.
  Step(kFrame, 3);
  engine::Time::timeScale(0.f);
  Step(kFrame, 4);
  EXPECT_NEAR(game->tweenFactor(), 0.2f, 1e-5f);
  // The four frames at scale 0 count in real time only: 0.2 + 0.4.
  EXPECT_NEAR(real->tweenFactor(), 0.6f, 1e-5f);
  engine::Time::timeScale(1.f);
  Step(kFrame, 2);
  EXPECT_NEAR(game->tweenFactor(), 0.4f, 1e-5f);
}

TEST_F(TweenTest, TimeSwitchedOffDoesNotCount) {
  auto t = Make(ui::TweenStyle::Once, 1.f);
  Step(kFrame, 3);  // 0.2
  t->enabled(false);
  Step(kFrame, 5);
  // OnEnable moves the last update time to now, so the five frames switched off are skipped and
  // only the next two add to 0.2.
  t->enabled(true);
  Step(kFrame, 2);
  EXPECT_NEAR(t->tweenFactor(), 0.4f, 1e-5f);
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEnd) {
  auto t = Make(ui::TweenStyle::Once, 0.f);
  // One frame is enough: the start frame calls Advance with no time elapsed, and a duration of 0
  // finishes there.
  Step(kFrame);
  EXPECT_FLOAT_EQ(t->tweenFactor(), 1.f);
  EXPECT_TRUE(t->finished());
}

TEST_F(TweenTest, EasingAndCurveShapeTheSampledFactor) {
  auto t = Make(ui::TweenStyle::Once);
  for (auto m : {ui::TweenMethod::Linear, ui::TweenMethod::EaseIn, ui::TweenMethod::EaseOut, ui::TweenMethod::EaseInOut,
                 ui::TweenMethod::BounceIn, ui::TweenMethod::BounceOut}) {
    // A method that missed an end would leave the target short of from or to.
    EXPECT_NEAR(ui::Ease(m, 0.f), 0.f, 1e-6f);
    EXPECT_NEAR(ui::Ease(m, 1.f), 1.f, 1e-6f);
  }
  // At half time EaseIn is at about 0.29 and EaseOut at about 0.71.
  EXPECT_LT(ui::Ease(ui::TweenMethod::EaseIn, 0.5f), 0.5f);
  EXPECT_GT(ui::Ease(ui::TweenMethod::EaseOut, 0.5f), 0.5f);
  t->animationCurve = [](float f) { return 1.f - f; };
  t->Sample(0.25f, false);
  EXPECT_FLOAT_EQ(t->last, 0.75f);
  // 2 becomes 1, which the curve turns into 0; unclamped it would give -1.
  t->Sample(2.f, false);  // clamped before the curve
  EXPECT_FLOAT_EQ(t->last, 0.f);
}

// --- stock tweens ------------------------------------------------------------------------------

class StockTweenTest : public EngineFixture {};

TEST_F(StockTweenTest, EachStockTweenMixesItsEnds) {
  auto go = GameObject::Create("w");
  auto sprite = go->AddComponent<ui::Sprite>();
  auto alpha = go->AddComponent<ui::TweenAlpha>();
  alpha->from = 1.f;
  alpha->to = 0.f;
  auto fill = go->AddComponent<ui::TweenFill>();
  fill->from = 0.f;
  fill->to = 0.8f;
  auto width = go->AddComponent<ui::TweenWidth>();
  width->from = 100;
  width->to = 201;
  auto pos = go->AddComponent<ui::TweenPosition>();
  pos->from = engine::Vector3(0.f, 0.f, 0.f);
  pos->to = engine::Vector3(100.f, -50.f, 0.f);
  // The colour tween gets an object of its own, so that it and the alpha tween do not write to the
  // same widget.
  auto tinted = GameObject::Create("tinted");
  auto label = tinted->AddComponent<ui::Label>();
  auto color = tinted->AddComponent<ui::TweenColor>();
  color->from = engine::Color::white;
  color->to = engine::Color(0.f, 1.f, 0.f, 1.f);
  // One duration for all five, so the same f holds for every check below.
  for (ui::Tweener* t : std::vector<ui::Tweener*>{alpha.get(), fill.get(), width.get(), pos.get(), color.get()})
    t->duration = 2.f;
  // The start frame, which adds no time.
  Step(0.1f);
  Step(0.1f, 10);  // 1 s of 2: f = 0.5
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-5f);
  EXPECT_NEAR(sprite->fillAmount(), 0.4f, 1e-5f);
  EXPECT_EQ(sprite->width(), 151);  // 150.5 rounded
  EXPECT_NEAR(go->transform().localPosition().x, 50.f, 1e-3f);
  // Red goes from 1 to 0 and is halfway; green is 1 at both ends and must not move.
  EXPECT_NEAR(label->color().r, 0.5f, 1e-5f);
  EXPECT_NEAR(label->color().g, 1.f, 1e-5f);
}

TEST_F(StockTweenTest, AlphaTweenDrivesAPanelWithoutAWidget) {
  auto go = GameObject::Create("panel");
  auto panel = go->AddComponent<ui::Panel>();
  auto t = ui::TweenAlpha::Begin(*go, 1.f, 0.f);
  // Begin read this from the panel, whose alpha has not been set here.
  EXPECT_FLOAT_EQ(t->from, 1.f);
  Step(0.1f);
  Step(0.1f, 5);
  EXPECT_NEAR(panel->alpha(), 0.5f, 1e-5f);
  // Eleven frames of play in all, just past the duration of 1 s.
  Step(0.1f, 6);
  EXPECT_FLOAT_EQ(panel->alpha(), 0.f);
}

TEST_F(StockTweenTest, BeginStartsFromTheCurrentValue) {
  auto go = GameObject::Create("w");
  go->transform().localScale(engine::Vector3(2.f));
  auto t = ui::TweenScale::Begin(*go, 1.f, engine::Vector3(4.f));
  EXPECT_EQ(t->from, engine::Vector3(2.f));
  Step(0.1f);
  Step(0.1f, 5);
  // Halfway from 2 to 4.
  EXPECT_NEAR(go->transform().localScale().x, 3.f, 1e-4f);
}

}  // namespace
