/*
 * Checks the camera components on real scene objects: CameraFollow, FollowerCamera and
 * CameraSwitcher, with CameraDebug merely run for a frame. Tests that depend on work done at
 * enabling build the camera on an inactive object, set its fields and only then activate it. Step
 * advances the frames that per-frame behaviour needs.
 */
#include "library/follower_camera.h"

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "library/camera_debug.h"
#include "library/camera_follow.h"
#include "library/camera_switcher.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// Compares by component with a tolerance, since rotated vectors carry rounding errors.
void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class CameraHelpersTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ship_ = GameObject::Create("ship");
    ship_->transform().position(Vector3(10.f, 0.f, 5.f));
    // A yaw of 90 degrees turns the ship's forward from +z to +x.
    ship_->transform().eulerAngles(Vector3(0.f, 90.f, 0.f));
  }
  Ref<GameObject> ship_;
};

TEST_F(CameraHelpersTest, CameraFollowSitsBehindAndAboveItsTargetOnceAndThenStays) {
  auto go = GameObject::Create("cam");
  // Inactive while it is set up, so the target and distance are already in place when it is
  // enabled.
  go->SetActive(false);
  auto follow = go->AddComponent<CameraFollow>();
  follow->target = ship_;
  follow->distance = 10.f;
  go->SetActive(true);
  const Vector3 placed = go->transform().position();
  // Heading +x, pitched down 20°: behind on -x and above.
  EXPECT_LT(placed.x, 10.f);
  EXPECT_GT(placed.y, 0.f);
  // The camera looks straight at the target from 10 units away, so going back along its forward
  // vector from the ship gives its position.
  ExpectNear(placed, Vector3(10.f, 0.f, 5.f) - go->transform().forward() * 10.f);
  EXPECT_NEAR(go->transform().eulerAngles().x, 20.f, 1e-3f);

  // Neither moving the ship nor enabling the camera again may repeat the placement.
  ship_->transform().position(Vector3(0.f));
  go->SetActive(false);
  go->SetActive(true);
  Step();
  ExpectNear(go->transform().position(), placed);
  EXPECT_EQ(follow->lastHitDistance(), -1.f);
}

TEST_F(CameraHelpersTest, CameraFollowLooksPastLayerEight) {
  auto cam = GameObject::Create("cam")->AddComponent<CameraFollow>();
  auto wall = GameObject::Create("wall");
  wall->transform().position(Vector3(0.f, 0.f, 5.f));
  wall->AddComponent<engine::BoxCollider>()->size(Vector3(4.f, 4.f, 1.f));
  Step();
  // The wall is centred at z = 5 and 1 deep, so its near face is 4.5 from the camera at the
  // origin.
  EXPECT_NEAR(cam->lastHitDistance(), 4.5f, 1e-3f);
  wall->layer(8);
  Step();
  // -1 means that nothing was hit; the wall is still there but now on layer 8.
  EXPECT_EQ(cam->lastHitDistance(), -1.f);
  GameObject::Create("axes")->AddComponent<CameraDebug>();
  Step();  // only draws in the debug view
}

TEST_F(CameraHelpersTest, FollowerCameraMarksItsTargetAndKeepsTheOffsetInTheTargetsFrame) {
  auto go = GameObject::Create("follower");
  go->SetActive(false);
  auto follower = go->AddComponent<FollowerCamera>();
  follower->target = ship_;
  follower->targetPositionOffset = Vector3(0.f, 2.f, -5.f);
  follower->targetRotationOffset = Vector3(10.f, 0.f, 0.f);
  // The first enable marks the target, so the target has to be set before this.
  go->SetActive(true);
  auto mark = ship_->GetComponent<FollowerCameraTarget>();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->followerCamera, follower);
  Step();
  // The target's rotation comes first, so the 10 degree pitch is applied in the target's own
  // frame.
  const engine::Quaternion expected = ship_->transform().rotation() * engine::Euler(10.f, 0.f, 0.f);
  ExpectNear(go->transform().forward(), expected * engine::vec3::forward);
  ExpectNear(go->transform().position(), Vector3(10.f, 0.f, 5.f) + expected * Vector3(0.f, 2.f, -5.f));
  ship_->transform().position(Vector3(0.f));
  Step();
  ExpectNear(go->transform().position(), expected * Vector3(0.f, 2.f, -5.f));

  follower->target = nullptr;
  follower->InitTarget();  // nothing to mark
  Step();
}

TEST_F(CameraHelpersTest, CameraSwitcherShowsOneByNameAndLeavesIgnoredCamerasAlone) {
  auto switcher = GameObject::Create("switcher")->AddComponent<CameraSwitcher>();
  std::vector<Ref<engine::Camera>> cams;
  for (const char* name : {"front", "top", "side", "map"}) {
    auto go = GameObject::Create(name);
    cams.push_back(go->AddComponent<engine::Camera>());
    switcher->cameras.push_back(go);
  }
  switcher->ignoreCameras = {cams[3]};
  // One digit per camera in creation order (front, top, side, map), 1 when its object is active.
  auto shown = [&] {
    std::string s;
    for (auto& c : cams) s += c->gameObject().activeSelf() ? '1' : '0';
    return s;
  };
  switcher->Switch("top");
  // "map" is ignored by Switch and stays on beside the chosen "top".
  EXPECT_EQ(shown(), "0101");
  switcher->Switch("nobody");
  // An unknown name turns off every camera that is not ignored.
  EXPECT_EQ(shown(), "0001");
  // Active does reach an ignored camera when it is named directly.
  switcher->Active("map", false);
  EXPECT_EQ(shown(), "0000");
  switcher->Active(cams[2], true);
  EXPECT_EQ(shown(), "0010");
  // A null camera changes nothing.
  switcher->Active(Ref<engine::Camera>{}, true);
  EXPECT_EQ(shown(), "0010");
}

}  // namespace
