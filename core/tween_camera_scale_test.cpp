/*
 * Checks that the zoom is blended linearly while the camera receives its reciprocal, and that
 * zooms of 0 or below give size 0.
 */
#include "core/tween_camera_scale.h"

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

class TweenCameraScaleTest : public naval::testing::EngineFixture {
 protected:
  // The camera has to be added before the tween, which looks it up once, in Awake.
  Ref<TweenCameraScale> Make(float from, float to) {
    auto go = GameObject::Create("map_camera");
    camera_ = go->AddComponent<engine::Camera>();
    camera_->orthographic(true);
    auto t = go->AddComponent<TweenCameraScale>();
    t->from = from;
    t->to = to;
    return t;
  }
  Ref<engine::Camera> camera_;
};

TEST_F(TweenCameraScaleTest, TheOrthographicSizeIsOneOverTheZoom) {
  auto t = Make(0.5f, 2.f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 2.f);
  Step(0.25f, 2);  // zoom 1.25
  // 0.5 * 0.5 + 2 * 0.5 = 1.25, and 1 / 1.25 = 0.8; blending the sizes instead would give 1.25
  // here.
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 0.8f);
  EXPECT_FLOAT_EQ(t->offset(), 1.25f);
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 0.5f);
}

TEST_F(TweenCameraScaleTest, AZoomOfZeroOrBelowSetsSizeZeroAndReadsZero) {
  auto t = Make(-1.f, 1.f);
  Step(0.25f, 2);  // zoom -0.5
  EXPECT_EQ(camera_->orthographicSize(), 0.f);
  EXPECT_EQ(t->offset(), 0.f);
  Step(0.25f);  // zoom 0
  EXPECT_EQ(camera_->orthographicSize(), 0.f);
  Step(0.25f);  // zoom 0.5
  // The size recovers from 0 because each update computes it from the zoom alone.
  EXPECT_FLOAT_EQ(camera_->orthographicSize(), 2.f);
}

}  // namespace
