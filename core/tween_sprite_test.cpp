/*
 * Records the picture shown after each step, forward and then in reverse, to pin down where the
 * switch happens and what a finished tween shows.
 */
#include "core/tween_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;

class TweenSpriteTest : public naval::testing::EngineFixture {
 protected:
  // Reads the name through the harness, not through the tween, so it shows what really reached the
  // other object's sprite.
  std::string Shown() { return ui::harness::SpriteName("light").value_or("(none)"); }
};

TEST_F(TweenSpriteTest, ToFromTheMiddleOnAndAlwaysOnceFinished) {
  auto light = GameObject::Create("light")->AddComponent<ui::Sprite>();
  auto t = GameObject::Create("switch")->AddComponent<TweenSprite>();
  t->target = light;
  t->from = "lamp_off";
  t->to = "lamp_on";
  std::vector<std::string> forward;
  for (int i = 0; i < 5; ++i) {
    Step(0.25f);
    forward.push_back(Shown());
  }
  // Factors 0, 0.25, 0.5, 0.75, 1 (finished).
  EXPECT_EQ(forward, (std::vector<std::string>{"lamp_off", "lamp_off", "lamp_on", "lamp_on", "lamp_on"}));
  // Reverse play continues from factor 1, so its first step already samples 0.75 and four steps
  // are enough to finish.
  t->PlayReverse();
  std::vector<std::string> back;
  for (int i = 0; i < 4; ++i) {
    Step(0.25f);
    back.push_back(Shown());
  }
  // Factors 0.75, 0.5, 0.25, 0 (finished).
  EXPECT_EQ(back, (std::vector<std::string>{"lamp_on", "lamp_on", "lamp_off", "lamp_on"}));
  // The last picture back is "lamp_on" although factor 0 alone would choose from: isFinished
  // overrides the factor.
  EXPECT_TRUE(t->finished());
}

TEST_F(TweenSpriteTest, WithoutATargetNothingHappens) {
  auto t = GameObject::Create("switch")->AddComponent<TweenSprite>();
  t->to = "lamp_on";
  Step(0.25f, 6);
  EXPECT_EQ(t->offset(), "");
  EXPECT_TRUE(t->finished());
}

}  // namespace
