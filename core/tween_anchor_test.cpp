/*
 * Runs the tween frame by frame on an object with an anchor and on one without, checking the
 * offset written and where the object ends up.
 */
#include "core/tween_anchor.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/anchor.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// The default screen is 1280 x 720.
class TweenAnchorTest : public naval::testing::EngineFixture {};

TEST_F(TweenAnchorTest, TheAnchorsRelativeOffsetFollowsTheFactor) {
  auto go = GameObject::Create("tips");
  auto anchor = go->AddComponent<ui::Anchor>();
  anchor->side = ui::AnchorSide::BottomLeft;
  anchor->runOnlyOnce = false;
  // Added after the anchor, because Awake looks for it once, during this call.
  auto t = go->AddComponent<TweenAnchor>();
  t->from = Vector2(0.f, -0.5f);
  t->to = Vector2(0.5f, 0.5f);
  EXPECT_EQ(t->anchor, anchor);
  Step(0.25f);
  // The first frame does not advance the tween, so the offset is still the start value.
  EXPECT_EQ(t->offset(), Vector2(0.f, -0.5f));
  Step(0.25f, 2);
  // Two steps cover 0.5 s of a 1 s run, half the way.
  EXPECT_EQ(anchor->relativeOffset, Vector2(0.25f, 0.f));
  Step(0.25f, 2);
  EXPECT_TRUE(t->finished());
  Step(0.25f);  // the anchor places from the last offset
  // Half of 1280 and half of 720, measured from the bottom left corner.
  EXPECT_EQ(go->transform().position(), Vector3(640.f, 360.f, 0.f));

  // Restarted as the HUD's slide-in does: back to the start, then enabled.
  t->ResetToBeginning();
  t->enabled(true);
  // Holds with no Step in between, so the reset itself writes the start offset.
  EXPECT_EQ(anchor->relativeOffset, Vector2(0.f, -0.5f));
}

TEST_F(TweenAnchorTest, WithoutAnAnchorItReadsZeroAndWritesNothing) {
  auto go = GameObject::Create("loose");
  go->transform().position(Vector3(5.f, 6.f, 0.f));
  auto t = go->AddComponent<TweenAnchor>();
  t->to = Vector2(1.f, 1.f);
  // Long enough for the whole run, so updates up to the end have met the missing anchor.
  Step(0.25f, 6);
  EXPECT_EQ(t->offset(), Vector2(0.f, 0.f));
  EXPECT_EQ(go->transform().position(), Vector3(5.f, 6.f, 0.f));
}

}  // namespace
