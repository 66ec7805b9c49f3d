/*
 * Checks the blended fill through the widget harness, and that a tween without a sprite reads 0.
 */
#include "core/tween_progress.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"
#include "ui/sprite.h"

namespace {

using engine::GameObject;

class TweenProgressTest : public naval::testing::EngineFixture {};

TEST_F(TweenProgressTest, TheSpritesFillFollowsTheFactor) {
  auto go = GameObject::Create("reload");
  go->AddComponent<ui::Sprite>();
  auto t = go->AddComponent<TweenProgress>();
  t->from = 0.2f;
  t->to = 1.f;
  t->duration = 2.f;
  Step(0.25f);
  EXPECT_FLOAT_EQ(*ui::harness::Fill("reload"), 0.2f);
  // With a duration of 2 each step adds 0.125. The first step sampled factor 0, so four more reach
  // 0.5, and the fill is 0.2 * 0.5 + 1 * 0.5 = 0.6.
  Step(0.25f, 4);  // factor 0.5
  EXPECT_FLOAT_EQ(*ui::harness::Fill("reload"), 0.6f);
  EXPECT_FLOAT_EQ(t->offset(), 0.6f);
  Step(0.25f, 4);
  EXPECT_FLOAT_EQ(*ui::harness::Fill("reload"), 1.f);
}

TEST_F(TweenProgressTest, WithoutASpriteItReadsZero) {
  auto t = GameObject::Create("bare")->AddComponent<TweenProgress>();
  Step(0.25f, 3);
  EXPECT_EQ(t->offset(), 0.f);
}

}  // namespace
