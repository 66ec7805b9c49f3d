/*
 * Checks the blended relative size and, through the stretch, the resulting widget size; without a
 * stretch the tween must still run to its end.
 */
#include "core/tween_stretch.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/anchor.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// The default screen is 1280 x 720.
class TweenStretchTest : public naval::testing::EngineFixture {};

TEST_F(TweenStretchTest, TheRelativeSizeFollowsTheFactorAndTheWidgetFollowsIt) {
  auto go = GameObject::Create("bar");
  auto sprite = go->AddComponent<ui::Sprite>();
  auto stretch = go->AddComponent<ui::Stretch>();
  stretch->style = ui::StretchStyle::Both;
  stretch->runOnlyOnce = false;
  auto t = go->AddComponent<TweenStretch>();
  t->from = Vector2(0.5f, 0.5f);
  t->to = Vector2(1.f, 0.25f);
  // The lookup happens in Awake, so the reference is set as soon as the component is added,
  // without a step.
  EXPECT_EQ(t->stretch, stretch);
  Step(0.25f, 3);  // factor 0.5
  // x = 0.5 * 0.5 + 1 * 0.5 = 0.75 and y = 0.5 * 0.5 + 0.25 * 0.5 = 0.375.
  EXPECT_EQ(stretch->relativeSize, Vector2(0.75f, 0.375f));
  EXPECT_EQ(t->offset(), Vector2(0.75f, 0.375f));
  Step(0.25f, 3);  // finished, and the stretch has sized from the end value
  // The end value (1, 0.25) of the screen gives 1280 * 1 and 720 * 0.25 = 180.
  EXPECT_EQ(sprite->width(), 1280);
  EXPECT_EQ(sprite->height(), 180);
}

TEST_F(TweenStretchTest, WithoutAStretchItReadsZero) {
  auto t = GameObject::Create("bare")->AddComponent<TweenStretch>();
  Step(0.25f, 6);
  EXPECT_EQ(t->offset(), Vector2(0.f));
  EXPECT_TRUE(t->finished());
}

}  // namespace
