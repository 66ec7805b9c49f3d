/*
 * Checks the camera components of a battle, chiefly by stepping the engine a known number of
 * frames and reading back transforms, public fields and the log. The fixtures build their scene
 * objects on top of EngineFixture, and Step(dt, n) runs n frames of dt seconds, so expected values
 * follow from dt, n and a rate. Tests write public fields directly to force a time, speed or
 * state, and where a value is drawn at random they check its range. The LookAtCm tests borrow the
 * shake fixture for its rig and camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/cam_freshman.h"
#include "battle/camer_simulate.h"
#include "battle/camera_shake.h"
#include "battle/follow.h"
#include "battle/game_controller.h"
#include "battle/look_at_cm.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// Angles read back in [0, 360); compare them the short way round.
void ExpectAngles(const Vector3& actual, const Vector3& expected, float eps = 1e-2f) {
  // An angle of 359.995 against an expected 0 differs by 0.005 here and passes, where plain
  // subtraction would give almost 360.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(engine::Mathf::DeltaAngle(actual[i], expected[i]), 0.f, eps) << "axis " << i;
}

// Compares by the angle between the two rotations, so the tolerance is in degrees and not in
// quaternion numbers.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float degrees = 1e-2f) {
  EXPECT_LT(engine::Angle(a, b), degrees);
}

// ---------------------------------------------------------------------------------------------
// cameraShake

class CameraShakeTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    rig_ = GameObject::Create("rig");
    cam_ = GameObject::Create("Main Camera", &rig_->transform());
    // The pose has to be set before AddComponent, because cameraShake::Awake stores it as the rest
    // pose at that moment.
    cam_->transform().localPosition(rest_position_);
    cam_->transform().localRotation(rest_rotation_);
    shake_ = cam_->AddComponent<cameraShake>();
  }

  // Steps until the component switches itself off; returns the frames that carried a jolt.
  int RunJolt(int limit = 20) {
    // Counts a frame by the intensity before the step, since Update lowers it. The closing frame,
    // which restores the pose and disables the component, starts at zero or below and is not
    // counted.
    int jolted = 0;
    while (shake_->enabled() && jolted <= limit) {
      const bool had = shake_->shake_intensity > 0.f;
      Step();
      if (had) ++jolted;
    }
    return jolted;
  }

  Vector3 rest_position_{0.f, 3.f, -8.f};
  Quaternion rest_rotation_ = engine::Euler(12.f, 30.f, 0.f);
  Ref<GameObject> rig_, cam_;
  Ref<cameraShake> shake_;
};

// With no Shake yet the intensity is 0, so the first Update goes straight to its restore branch,
// writes back the pose taken in Awake and disables the component.
TEST_F(CameraShakeTest, IdleUntilShakeThenDisablesItself) {
  ExpectNear(shake_->originPosition, rest_position_);
  Step();
  EXPECT_FALSE(shake_->enabled());
  ExpectSameRotation(cam_->transform().localRotation(), rest_rotation_);
}

TEST_F(CameraShakeTest, JoltDisturbsOnlyTheXNumberAndRestoresThePose) {
  // Lets the component go idle first, so the test also shows that Shake enables it again.
  Step();
  shake_->Shake(1.f);
  EXPECT_TRUE(shake_->enabled());
  EXPECT_FLOAT_EQ(shake_->shake_intensity, 0.03f);
  EXPECT_FLOAT_EQ(shake_->shake_decay, 0.005f);

  int jolted = 0;
  while (shake_->shake_intensity > 0.f && jolted < 20) {
    // Read before the step because Update draws from the current intensity and lowers it
    // afterwards; the bound below needs the value that was used.
    const float intensity = shake_->shake_intensity;
    Step();
    ++jolted;
    // The engine keeps rotations unit length: compare the numbers relative to w.
    const Quaternion q = cam_->transform().localRotation();
    const Quaternion o = rest_rotation_;
    EXPECT_NEAR(q.y / q.w, o.y / o.w, 1e-5f);
    EXPECT_NEAR(q.z / q.w, o.z / o.w, 1e-5f);
    // The x offset is at most intensity times kRotationScale, so the first frame allows 0.03 *
    // 0.08 = 0.0024 before dividing by w. The small extra term absorbs rounding.
    EXPECT_LE(std::fabs(q.x / q.w - o.x / o.w), intensity * cameraShake::kRotationScale / o.w + 1e-5f);
    ExpectNear(cam_->transform().localPosition(), rest_position_);
  }
  // 0.03 / 0.005 gives six frames, but repeated float subtraction may leave a tiny positive rest
  // that costs a seventh.
  EXPECT_GE(jolted, 6);
  EXPECT_LE(jolted, 7);
  // The intensity is now zero or below, so this further frame is the one that restores the pose
  // and disables the component.
  Step();
  EXPECT_FALSE(shake_->enabled());
  ExpectSameRotation(cam_->transform().localRotation(), rest_rotation_, 1e-4f);
}

TEST_F(CameraShakeTest, SecondShakeTakesTheDisturbedPoseAsRest) {
  shake_->Shake(1.f);
  Step(1.f / 60.f, 2);
  const Quaternion disturbed = cam_->transform().localRotation();
  // Without a measurable disturbance the checks at the end could not tell the disturbed pose from
  // the original one.
  ASSERT_GT(engine::Angle(disturbed, rest_rotation_), 1e-2f);
  shake_->Shake(1.f);
  // Shake stores whatever pose it finds, so a jolt started during another one ends at the
  // disturbed rotation and the original rest pose is lost.
  EXPECT_EQ(shake_->originRotation, disturbed);
  RunJolt();
  EXPECT_FALSE(shake_->enabled());
  ExpectSameRotation(cam_->transform().localRotation(), disturbed, 1e-3f);
  EXPECT_GT(engine::Angle(cam_->transform().localRotation(), rest_rotation_), 1e-2f);
}

// Shake(0) sets the intensity to 0 and Shake(-1) to -0.03. Neither passes the test for a positive
// intensity, so the first Update restores the pose and no jolted frame is counted.
TEST_F(CameraShakeTest, NonPositiveShakeEndsAtOnce) {
  for (float t : {0.f, -1.f}) {
    shake_->Shake(t);
    EXPECT_EQ(RunJolt(), 0) << t;
    EXPECT_FALSE(shake_->enabled());
    ExpectSameRotation(cam_->transform().localRotation(), rest_rotation_);
  }
}

// ---------------------------------------------------------------------------------------------
// CamFreshman

// Stands in for the battle controller's tutorial step on the controller's object.
struct NextRecorder : engine::Component {
  int next = 0;
  // Returns true for the one message it handles; the count lets tests tell one tutorial step from
  // a repeated one.
  bool OnMessage(std::string_view method, const engine::Value&) override {
    if (method != "Next") return false;
    ++next;
    return true;
  }
};

// Unwrap shifts the start angle by a full turn when the way to the end exceeds 180 degrees. From
// 350 to 10 the start becomes -10, a turn of +20; from 0 to 181 it becomes 360, a turn of -179.
// Exactly 180 is left as it is.
TEST(CamFreshmanUnwrap, StartAnglesGoTheShortWay) {
  struct Case {
    float from, to, expected;
  };
  const std::vector<Case> cases = {
      {350.f, 10.f, -10.f}, {10.f, 350.f, 370.f}, {100.f, 200.f, 100.f},
      {0.f, 180.f, 0.f},    {0.f, 181.f, 360.f},  {359.f, 0.f, -1.f},
  };
  for (const Case& c : cases) {
    const Vector3 got = CamFreshman::Unwrap(Vector3(c.from, c.from, c.from), Vector3(c.to, c.to, c.to));
    EXPECT_FLOAT_EQ(got.x, c.expected) << c.from << " -> " << c.to;
    EXPECT_FLOAT_EQ(got.y, c.expected);
    EXPECT_FLOAT_EQ(got.z, c.expected);
  }
}

class CamFreshmanTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // A controller object that never wakes: it only receives the tutorial step.
    controller_ = GameObject::Create("GameController");
    // Deactivated before the component is added, because adding one to an active object runs its
    // Awake at once. The static instance is therefore set by hand.
    controller_->SetActive(false);
    GameController::instance = controller_->AddComponent<GameController>();
    recorder_ = controller_->AddComponent<NextRecorder>();

    marker_ = GameObject::Create("fresh_end");
    marker_->transform().position(end_position_);
    marker_->transform().eulerAngles(end_angles_);
    cam_ = GameObject::Create("fresh_cam");
    cam_->transform().position(start_position_);
    // Starting at yaw 350 with the marker at 10 makes the flight cross zero, where a plain
    // interpolation would turn the long way round.
    cam_->transform().eulerAngles(Vector3(0.f, 350.f, 0.f));
    fresh_ = cam_->AddComponent<CamFreshman>();
    fresh_->t = Ref<engine::Transform>(&marker_->transform());
  }

  Vector3 start_position_{0.f, 10.f, 0.f};
  Vector3 end_position_{30.f, 4.f, 60.f};
  Vector3 end_angles_{20.f, 10.f, 0.f};
  Ref<GameObject> controller_, marker_, cam_;
  Ref<NextRecorder> recorder_;
  Ref<CamFreshman> fresh_;
};

TEST_F(CamFreshmanTest, IdlesUntilGo) {
  Step(0.1f, 10);
  ExpectNear(cam_->transform().position(), start_position_);
  EXPECT_FALSE(fresh_->start);
}

TEST_F(CamFreshmanTest, FliesTheStraightLineAndTheShortTurn) {
  fresh_->go();
  EXPECT_TRUE(fresh_->start);
  EXPECT_FLOAT_EQ(fresh_->time, 3.f);
  // The start yaw of 350 is held unwrapped as -10, so that interpolating up to 10 takes the short
  // turn.
  EXPECT_NEAR(fresh_->fb.y, -10.f, 1e-3f);

  struct Checkpoint {
    int frames;  // of 0.1 s since go
    float k;
  };
  int stepped = 0;
  // The flight lasts 3 s, so 3 frames of 0.1 s are a fraction of 0.1, 15 are 0.5 and 24 are 0.8.
  // At 0.5 the camera is at (15, 7, 30) with pitch 10 and yaw 0.
  for (const Checkpoint& c : std::vector<Checkpoint>{{3, 0.1f}, {15, 0.5f}, {24, 0.8f}}) {
    // Frame counts are measured from go, so only the difference is stepped: 3, then 12, then 9.
    Step(0.1f, c.frames - stepped);
    stepped = c.frames;
    ExpectNear(cam_->transform().position(), engine::LerpUnclamped(start_position_, end_position_, c.k), 1e-3f);
    // Yaw runs 350 -> 10 through 0, never the long way through 180.
    ExpectAngles(cam_->transform().eulerAngles(), Vector3(20.f * c.k, -10.f + 20.f * c.k, 0.f));
  }
  EXPECT_EQ(recorder_->next, 0);
}

TEST_F(CamFreshmanTest, EndsExactlyAtTheMarkerAdvancesOnceAndRemovesItself) {
  fresh_->go();
  // Four seconds outlast the three-second flight, so the frames left over would expose a second
  // Next message.
  Step(0.1f, 40);
  EXPECT_FALSE(cam_);
  EXPECT_EQ(recorder_->next, 1);
}

TEST_F(CamFreshmanTest, LastFramePlacesTheObjectExactlyAtTheMarkerPoseTakenAtGo) {
  fresh_->go();
  // Moving the marker after go does not change the flight.
  marker_->transform().position(Vector3(-100.f));
  Step(0.1f, 5);
  // Forces the remaining time to zero and calls LateUpdate by hand. The destruction takes effect
  // only in a later step, so the final pose can still be read here.
  fresh_->time = 0.f;
  fresh_->LateUpdate();
  // Compared exactly, with no tolerance: the last frame must land on the marker and not merely
  // close to it.
  EXPECT_EQ(cam_->transform().position(), end_position_);
  ExpectAngles(cam_->transform().eulerAngles(), end_angles_, 1e-3f);
  EXPECT_EQ(recorder_->next, 1);
  Step(0.1f);
  EXPECT_FALSE(cam_);
  EXPECT_EQ(recorder_->next, 1);
}

TEST_F(CamFreshmanTest, ZeroFrameTimeHoldsThePose) {
  fresh_->go();
  Step(0.1f, 5);
  const Vector3 p = cam_->transform().position();
  // Frames of zero length must neither move the camera nor turn its angles into NaN.
  Step(0.f, 5);
  ExpectNear(cam_->transform().position(), p);
  EXPECT_FALSE(std::isnan(cam_->transform().eulerAngles().y));
}

TEST_F(CamFreshmanTest, GoWithoutMarkerLogsAndStaysIdle) {
  fresh_->t = nullptr;
  fresh_->go();
  EXPECT_FALSE(fresh_->start);
  EXPECT_TRUE(log_.Contains("no end marker"));
  // Runs past the normal flight time to show that a refused go neither removes the object nor
  // advances the tutorial.
  Step(0.1f, 40);
  EXPECT_TRUE(cam_);
  EXPECT_EQ(recorder_->next, 0);
}

TEST_F(CamFreshmanTest, FlightOutsideABattleStillEnds) {
  // With no controller there is nobody to receive Next, yet the flight must still finish and
  // remove its object, leaving a log entry.
  GameController::instance = nullptr;
  fresh_->go();
  Step(0.1f, 40);
  EXPECT_FALSE(cam_);
  EXPECT_EQ(recorder_->next, 0);
  EXPECT_TRUE(log_.Contains("outside a battle"));
}

// ---------------------------------------------------------------------------------------------
// CamerSimulate

class CamerSimulateTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    left_ = GameObject::Create("left");
    right_ = GameObject::Create("right");
    left_->transform().position(Vector3(1.f, 2.f, 0.f));
    right_->transform().position(Vector3(1.f, 2.f, 20.f));
    arm_ = GameObject::Create("jixieshou");
    rig_ = GameObject::Create("rig");
    // The markers span z 0 to 20; starting at 50 puts the object outside them, so both being
    // placed and being left alone are visible.
    rig_->transform().position(Vector3(1.f, 2.f, 50.f));
  }

  // The fields are filled after AddComponent, so they are in place by the first Step, which is
  // when the object is placed between the markers.
  Ref<CamerSimulate> Make(bool shuttle, bool swing) {
    auto sim = rig_->AddComponent<CamerSimulate>();
    sim->left = Ref<engine::Transform>(&left_->transform());
    sim->right = Ref<engine::Transform>(&right_->transform());
    sim->jixieshou = Ref<engine::Transform>(&arm_->transform());
    sim->move = shuttle;
    sim->xuanzhuan = swing;
    return sim;
  }

  // Signed yaw in the range of half a turn either way, so 350 reads as -10 and a swing to either
  // side can be compared directly.
  float ArmYaw() const { return engine::Mathf::DeltaAngle(0.f, arm_->transform().eulerAngles().y); }

  Ref<GameObject> left_, right_, arm_, rig_;
};

TEST_F(CamerSimulateTest, StartPlacesItselfBetweenTheMarkersAndPauses) {
  auto sim = Make(true, false);
  sim->time = 10.f;  // keep it paused
  Step(0.f);
  EXPECT_EQ(sim->target.get(), &rig_->transform());
  const Vector3 p = rig_->transform().position();
  EXPECT_FLOAT_EQ(p.x, 1.f);
  EXPECT_FLOAT_EQ(p.y, 2.f);
  // The object keeps two units from the markers at z 0 and 20, which leaves 2 to 18.
  EXPECT_GE(p.z, 2.f);
  EXPECT_LE(p.z, 18.f);
  EXPECT_TRUE(sim->stop);
}

TEST_F(CamerSimulateTest, PauseSwingsTheArmThenDrawsARun) {
  auto sim = Make(true, false);
  sim->time = 0.25f;
  sim->xuanzhuan_speed = 20.f;
  // Two frames at 20 degrees per second give 4 degrees and leave 0.05 s of the pause. The third
  // frame uses that up but still swings the arm, to 6 degrees.
  Step(0.1f, 2);
  EXPECT_NEAR(ArmYaw(), 4.f, 1e-3f);
  EXPECT_TRUE(sim->stop);
  const Vector3 before = rig_->transform().position();
  Step(0.1f);
  EXPECT_FALSE(sim->stop);
  EXPECT_NEAR(ArmYaw(), 6.f, 1e-3f);
  ExpectNear(rig_->transform().position(), before);  // the run starts next frame
  EXPECT_GE(sim->time, 1.f);
  EXPECT_LE(sim->time, 5.f);
  // The sign of the drawn speed chooses the marker to run towards, so only its size is checked.
  EXPECT_GE(std::fabs(sim->speed.z), 0.7f);
  EXPECT_LE(std::fabs(sim->speed.z), 1.5f);
}

TEST_F(CamerSimulateTest, ReachingAMarkerStopsTwoShortAndPausesThatFrame) {
  struct Case {
    const char* name;
    float z, speed_z, expected_z;
  };
  // One frame at speed 1.5 would carry 17.9 to 18.05 and 2.1 to 1.95, so both cases have to be
  // held at the limit, two units short of the marker.
  for (const Case& c : std::vector<Case>{{"toward right", 17.9f, 1.5f, 18.f}, {"toward left", 2.1f, -1.5f, 2.f}}) {
    SCOPED_TRACE(c.name);
    auto sim = Make(true, false);
    // Lets the initial placement happen first; otherwise it would overwrite the position and state
    // set below.
    Step(0.f);
    sim->stop = false;
    // Far more than one frame, so the stop can only come from reaching the marker.
    sim->time = 3.f;
    sim->speed = Vector3(0.f, 0.f, c.speed_z);
    rig_->transform().position(Vector3(1.f, 2.f, c.z));
    Step(0.1f);
    ExpectNear(rig_->transform().position(), Vector3(1.f, 2.f, c.expected_z));
    EXPECT_TRUE(sim->stop);
    EXPECT_GE(sim->time, 1.f);
    EXPECT_LE(sim->time, 5.f);
    EXPECT_GE(std::fabs(sim->xuanzhuan_speed), 10.f);
    EXPECT_LE(std::fabs(sim->xuanzhuan_speed), 40.f);
    // Removes this component, and the step lets that take effect, so the next case does not run
    // with two of them on the rig.
    engine::Destroy(sim);
    Step(0.f);
  }
}

TEST_F(CamerSimulateTest, RunMovesBySpeedUntilItsTimeRunsOut) {
  auto sim = Make(true, false);
  Step(0.f);
  rig_->transform().position(Vector3(1.f, 2.f, 10.f));
  sim->stop = false;
  sim->time = 0.35f;
  sim->speed = Vector3(0.5f, 0.f, 1.f);
  // Three frames move it by 0.15 in x and 0.3 in z and leave 0.05 s of the run; the fourth uses up
  // the time and starts a pause.
  Step(0.1f, 3);
  ExpectNear(rig_->transform().position(), Vector3(1.15f, 2.f, 10.3f));
  EXPECT_FALSE(sim->stop);
  Step(0.1f);
  EXPECT_TRUE(sim->stop);
}

TEST_F(CamerSimulateTest, SwingOnlyAlternatesSwingAndPause) {
  auto sim = Make(false, true);
  sim->xuanzhuan_time = 0.25f;
  sim->xuanzhuan_speed = 30.f;
  // Two frames at 30 degrees per second give 6 degrees with 0.05 s left. The third still swings,
  // to 9, and then begins the pause.
  Step(0.1f, 2);
  EXPECT_NEAR(ArmYaw(), 6.f, 1e-3f);
  EXPECT_FALSE(sim->stop_xuanzhuan);
  Step(0.1f);
  EXPECT_NEAR(ArmYaw(), 9.f, 1e-3f);
  EXPECT_TRUE(sim->stop_xuanzhuan);
  EXPECT_FLOAT_EQ(sim->xuanzhuan_speed, 30.f);  // the rate stays over a pause
  EXPECT_GE(sim->xuanzhuan_time, 1.f);
  EXPECT_LE(sim->xuanzhuan_time, 5.f);

  // Shortens the drawn pause: one frame leaves 0.05 s and the arm rests, the second ends the pause
  // and draws a new rate.
  sim->xuanzhuan_time = 0.15f;
  Step(0.1f);
  EXPECT_NEAR(ArmYaw(), 9.f, 1e-3f);
  EXPECT_TRUE(sim->stop_xuanzhuan);
  Step(0.1f);
  EXPECT_FALSE(sim->stop_xuanzhuan);
  EXPECT_GE(std::fabs(sim->xuanzhuan_speed), 10.f);
  EXPECT_LE(std::fabs(sim->xuanzhuan_speed), 40.f);
  ExpectNear(rig_->transform().position(), Vector3(1.f, 2.f, 50.f));  // no shuttle in this mode
}

TEST_F(CamerSimulateTest, WithNeitherModeNothingMoves) {
  auto sim = Make(false, false);
  sim->xuanzhuan_speed = 30.f;
  sim->speed = Vector3(1.f);
  Step(0.1f, 50);
  EXPECT_NEAR(ArmYaw(), 0.f, 1e-5f);
  ExpectNear(rig_->transform().position(), Vector3(1.f, 2.f, 50.f));
}

TEST_F(CamerSimulateTest, ShuttleWithoutMarkersLogsAndStaysPut) {
  auto sim = Make(true, false);
  sim->right = nullptr;
  // The pause would end in the first frame, so the remaining frames give a run every chance to
  // move the object.
  sim->time = 0.05f;
  Step(0.1f, 30);
  EXPECT_TRUE(log_.Contains("left and right"));
  ExpectNear(rig_->transform().position(), Vector3(1.f, 2.f, 50.f));
}

TEST_F(CamerSimulateTest, RandomTimesStayWithinOneToFive) {
  auto sim = Make(false, false);
  for (int i = 0; i < 200; ++i) {
    sim->randomTime();
    sim->randomXuanzhuanTime();
    ASSERT_GE(sim->time, 1.f);
    ASSERT_LE(sim->time, 5.f);
    ASSERT_GE(sim->xuanzhuan_time, 1.f);
    ASSERT_LE(sim->xuanzhuan_time, 5.f);
  }
}

// ---------------------------------------------------------------------------------------------
// LookAtCm and follow

TEST_F(CameraShakeTest, LookAtCmTurnsWithTheMainCamera) {
  // The camera is found as the main one, so this test adds the tag and the Camera component that
  // the shake fixture leaves out.
  cam_->tag("MainCamera");
  cam_->AddComponent<engine::Camera>();
  auto label = GameObject::Create("label");
  label->AddComponent<LookAtCm>();
  Step();
  ExpectSameRotation(label->transform().rotation(), cam_->transform().rotation());
  // Turning the parent changes the camera's world rotation but not its local one, so the label
  // must be following the world rotation.
  rig_->transform().eulerAngles(Vector3(0.f, 120.f, 0.f));
  Step();
  ExpectSameRotation(label->transform().rotation(), cam_->transform().rotation());
  // The camera going away leaves the last angles.
  const Quaternion last = label->transform().rotation();
  // Destroying the rig takes its child camera along; the second step is a whole frame without a
  // main camera.
  engine::Destroy(rig_);
  Step();
  Step();
  EXPECT_EQ(label->transform().rotation(), last);
}

TEST_F(CameraShakeTest, LookAtCmWithoutMainCameraLogs) {
  auto label = GameObject::Create("label");
  label->transform().eulerAngles(Vector3(0.f, 45.f, 0.f));
  label->AddComponent<LookAtCm>();
  Step();
  EXPECT_TRUE(log_.Contains("no main camera"));
  ExpectAngles(label->transform().eulerAngles(), Vector3(0.f, 45.f, 0.f));
}

class FollowTest : public naval::testing::EngineFixture {};

TEST_F(FollowTest, KeepsTheOffsetAndAnglesAndDiesWithItsTarget) {
  auto ship = GameObject::Create("ship");
  auto tag = GameObject::Create("tag");
  auto f = tag->AddComponent<follow>();
  // Must be set before the first step, because follow destroys its own object when it finds t
  // empty.
  f->t = Ref<engine::Transform>(&ship->transform());
  f->offset = Vector3(0.f, 5.f, 0.f);
  ship->transform().position(Vector3(3.f, 0.f, 4.f));
  ship->transform().eulerAngles(Vector3(0.f, 90.f, 0.f));
  Step();
  ExpectNear(tag->transform().position(), Vector3(3.f, 5.f, 4.f));
  ExpectSameRotation(tag->transform().rotation(), ship->transform().rotation());
  // The offset is in world axes: turning the target does not swing it.
  ship->transform().eulerAngles(Vector3(0.f, 200.f, 0.f));
  Step();
  ExpectNear(tag->transform().position(), Vector3(3.f, 5.f, 4.f));

  engine::Destroy(ship);
  // Gives time for the ship to go, for follow to notice, and for the tag itself to be removed.
  Step(1.f / 60.f, 2);
  EXPECT_FALSE(tag);
}

}  // namespace
