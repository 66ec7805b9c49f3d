/*
 * Checks the animation clock, the mouse axes and the hit test of overlay pictures, stepping the
 * fixture's engine to let game time and input move on.
 */
#include "engine/animation.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/gui_texture.h"
#include "engine/input.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace engine;

class AnimationTest : public naval::testing::EngineFixture {};

TEST_F(AnimationTest, DefaultClipPlaysAtEnableAndOnceClipsStopAfterTheirLength) {
  auto go = GameObject::Create("Hero");
  // Inactive while it is set up, so that OnEnable runs only after the default clip has been
  // assigned.
  go->SetActive(false);
  auto animation = go->AddComponent<Animation>();
  auto wave = std::make_shared<AnimationClip>(AnimationClip{"wave", 0.5f, WrapMode::Once});
  auto walk = std::make_shared<AnimationClip>(AnimationClip{"walk", 1.f, WrapMode::Loop});
  animation->AddClip(wave);
  animation->AddClip(walk);
  animation->clip(wave);
  EXPECT_FALSE(animation->isPlaying());
  go->SetActive(true);
  EXPECT_TRUE(animation->IsPlaying("wave"));
  // 0.6 s is past wave's length of 0.5 s.
  StepSeconds(0.6f);
  EXPECT_FALSE(animation->isPlaying());
  EXPECT_TRUE(animation->Play("walk"));
  StepSeconds(5.f);
  EXPECT_TRUE(animation->IsPlaying("walk"));
  animation->Stop();
  EXPECT_FALSE(animation->isPlaying());
  EXPECT_FALSE(animation->Play("run"));
  EXPECT_TRUE(log_.Contains("has no clip 'run'"));
  // Without a name the default clip starts again, although it ran out earlier.
  EXPECT_TRUE(animation->Play());
  EXPECT_TRUE(animation->IsPlaying("wave"));
}

TEST_F(AnimationTest, MouseAxesFollowTheMouseDeltaOfTheFrame) {
  // The first move only gives the next frame a known starting point.
  engine().input().QueueMouseMove(Vector2(100.f, 100.f));
  Step();
  engine().input().QueueMouseMove(Vector2(130.f, 90.f));
  Step();
  // The mouse went from (100, 100) to (130, 90), a delta of 30 and -10; the axes report a tenth of
  // that.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.f);
  Step();  // no movement this frame
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.f);
}

TEST_F(AnimationTest, OverlayPictureHitTestUsesPositionAndInset) {
  auto go = GameObject::Create("Button");
  go->transform().position(Vector3(0.5f, 0.5f, 0.f));
  // With zero scale the picture's size comes from pixelInset alone.
  go->transform().localScale(Vector3(0.f));
  auto picture = go->AddComponent<GUITexture>();
  // Measured from the screen centre, the picture covers x from -50 to 50 and y from -20 to 20. The
  // checks below show that the lower left corner belongs to it and the right edge does not.
  picture->pixelInset(Rect(-50.f, -20.f, 100.f, 40.f));
  const float cx = Screen::width() * 0.5f, cy = Screen::height() * 0.5f;
  EXPECT_TRUE(picture->HitTest(Vector2(cx, cy)));
  EXPECT_TRUE(picture->HitTest(Vector2(cx - 50.f, cy - 20.f)));
  EXPECT_FALSE(picture->HitTest(Vector2(cx + 50.f, cy)));
  EXPECT_FALSE(picture->HitTest(Vector2(cx, cy + 25.f)));
  picture->enabled(false);
  EXPECT_FALSE(picture->HitTest(Vector2(cx, cy)));
}

}  // namespace
