/*
 * Steps real engine objects frame by frame to check the pan in collider units, the kept depth and
 * the tween without a camera.
 */
#include "core/tween_camera_position.h"

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class TweenCameraPositionTest : public naval::testing::EngineFixture {};

TEST_F(TweenCameraPositionTest, PansInUnitsOfTheColliderKeepingTheDepth) {
  auto go = GameObject::Create("pan_camera");
  go->transform().localPosition(Vector3(9.f, 9.f, -7.f));
  go->AddComponent<engine::Camera>();
  go->AddComponent<engine::BoxCollider>()->size(Vector3(200.f, 100.f, 1.f));
  auto t = go->AddComponent<TweenCameraPosition>();
  t->from = Vector3(0.f, 0.f, 5.f);
  t->to = Vector3(1.f, -1.f, 5.f);
  Step(0.25f);
  // The first step samples factor 0 and already writes from, so the starting x and y of 9 are
  // gone.
  EXPECT_EQ(go->transform().localPosition(), Vector3(0.f, 0.f, -7.f));
  Step(0.25f, 2);
  // Factor 0.5 mixes to (0.5, -0.5): x = -0.5 * 200 = -100 and y = 0.5 * 100 = 50. The z of 5 is
  // ignored.
  EXPECT_EQ(go->transform().localPosition(), Vector3(-100.f, 50.f, -7.f));
  EXPECT_EQ(t->offset(), Vector3(0.5f, -0.5f, -7.f));
}

TEST_F(TweenCameraPositionTest, WithoutACameraItReadsZeroAndMovesNothing) {
  auto go = GameObject::Create("no_camera");
  go->transform().localPosition(Vector3(1.f, 2.f, 3.f));
  auto t = go->AddComponent<TweenCameraPosition>();
  t->to = Vector3(1.f, 1.f, 0.f);
  Step(0.25f, 6);
  EXPECT_EQ(t->offset(), Vector3(0.f));
  EXPECT_EQ(go->transform().localPosition(), Vector3(1.f, 2.f, 3.f));
}

}  // namespace
