/*
 * These tests attach one effect component to a freshly made object, advance the engine with the
 * fixture's Step(dt, frames) and compare the transform or material with values worked out by hand.
 * Several run a table of cases and destroy the object after each, so that no offset or pose
 * carries over to the next case. Different frame lengths, zero included, tell motion scaled by
 * time from motion made once per frame. The train tests share a second fixture, which builds two
 * ends and a train and records its x after each frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/effect_with_obstacle.h"
#include "battle/moni.h"
#include "battle/move.h"
#include "battle/sky.h"
#include "battle/tiaozhengdaxiao.h"
#include "battle/train_simulate.h"
#include "battle/uv_move.h"
#include "battle/water_sea.h"
#include "battle/y_rotation.h"
#include "battle/zhangai.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/transform.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Compares each axis separately, so a failure names the axis that is off; eps bounds each
// component, not the distance between the points.
void ExpectNear(const Vector3& actual, const Vector3& expected, float eps = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

class SceneEffectsTest : public naval::testing::EngineFixture {
 protected:
  // An object drawing a mesh with a shared material, as the scenes build water and sky.
  Ref<GameObject> Drawn(const std::string& name) {
    auto g = GameObject::Create(name);
    g->AddComponent<engine::MeshFilter>();
    g->AddComponent<engine::MeshRenderer>()->sharedMaterial(shared_);
    return g;
  }
  // Goes through material(), not sharedMaterial(), so what is read is the renderer's own material,
  // the one a scroll should change.
  std::shared_ptr<engine::Material> Own(const Ref<GameObject>& g) { return g->GetComponent<engine::MeshRenderer>()->material(); }

  // One material for all objects of a test, which lets the scroll test check at the end that no
  // component wrote to it.
  std::shared_ptr<engine::Material> shared_ = std::make_shared<engine::Material>();
};

// ---------------------------------------------------------------------------------------------
// Texture scrolls

TEST_F(SceneEffectsTest, UVmoveScrollsItsOwnMaterialBySpeedTimesTime) {
  struct Case {
    Vector2 speed;
    float dt;
    int frames;
    Vector2 expected;
  };
  // Expected is speed x dt x frames: in the second case 0.5 x 0.25 x 8 = 1 and -0.25 x 0.25 x 8 =
  // -0.5. These offsets are not wrapped into 0..1.
  const std::vector<Case> cases = {
      {{1.f, 0.f}, 0.1f, 10, {1.f, 0.f}},  // the default rate
      {{0.5f, -0.25f}, 0.25f, 8, {1.f, -0.5f}},
      {{2.f, 3.f}, 0.f, 5, {0.f, 0.f}},  // paused game time
  };
  for (const Case& c : cases) {
    auto g = Drawn("water");
    auto uv = g->AddComponent<UVmove>();
    uv->speed = c.speed;
    Step(c.dt, c.frames);
    const Vector2 off = Own(g)->GetTextureOffset("_MainTex");
    EXPECT_NEAR(off.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(off.y, c.expected.y, 1e-4f);
    // The component must hold the very material that is drawn; a private copy would scroll without
    // any visible effect.
    EXPECT_EQ(uv->m, Own(g));
    engine::Destroy(g);
  }
  // The shared material is never touched.
  EXPECT_EQ(shared_->GetTextureOffset("_MainTex"), Vector2(0.f));
}

TEST_F(SceneEffectsTest, UVmoveDefaultsAndMissingRenderer) {
  // Built without an object or a frame, so these are the plain field defaults, before any Start
  // has run.
  UVmove fresh;
  EXPECT_EQ(fresh.v, Vector2(0.f));
  EXPECT_EQ(fresh.speed, Vector2(1.f, 0.f));
  // Without a renderer there is no material to scroll: the component has to report it in the log
  // and get through the following frames.
  auto g = GameObject::Create("bare");
  g->AddComponent<UVmove>();
  Step(0.1f, 3);
  EXPECT_TRUE(log_.Contains("no mesh renderer"));
}

TEST_F(SceneEffectsTest, SkyScrollsSidewaysAtItsRateFactor) {
  struct Case {
    float t;
    float seconds;
    float expected_x;
  };
  // The rate is 0.003 per second for each unit of t: t = 2 over 2 s gives 0.003 x 2 x 2 = 0.012,
  // and a negative t scrolls the other way.
  for (const Case& c : std::vector<Case>{{1.f, 2.f, 0.006f}, {2.f, 2.f, 0.012f}, {-1.f, 1.f, -0.003f}}) {
    auto g = Drawn("sky");
    g->AddComponent<sky>()->t = c.t;
    // A quarter second is exact in binary, so the divisions give whole frame counts, 8 and 4, and
    // the cast drops nothing.
    Step(0.25f, static_cast<int>(c.seconds / 0.25f));
    const Vector2 off = Own(g)->mainTextureOffset();
    EXPECT_NEAR(off.x, c.expected_x, 1e-6f) << c.t;
    EXPECT_EQ(off.y, 0.f);
    engine::Destroy(g);
  }
  EXPECT_FLOAT_EQ(sky{}.t, 1.f);
}

TEST_F(SceneEffectsTest, WaterSeaDrawsNewAmplitudesEveryFrameWithinRange) {
  auto g = Drawn("sea");
  g->AddComponent<WaterSea>();
  std::vector<engine::Vector4> seen;
  for (int i = 0; i < 50; ++i) {
    Step();
    const engine::Vector4 a = Own(g)->GetVector("_GAmplitude");
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(a[k], 0.f);
      ASSERT_LE(a[k], 0.04f);
    }
    ASSERT_GE(a.w, 0.f);
    ASSERT_LE(a.w, 0.3f);
    // Comparing with the previous frame shows that the values are drawn anew on each step and not
    // once at the start.
    if (!seen.empty()) {
      EXPECT_NE(a, seen.back());
    }
    seen.push_back(a);
  }
  // The fourth amplitude ranges wider than the other three.
  float max_w = 0.f;
  for (const auto& a : seen) max_w = std::max(max_w, a.w);
  // The loop above would also pass if w stayed within 0.04, so this asks that at least one of the
  // 50 draws went beyond it.
  EXPECT_GT(max_w, 0.04f);
}

// ---------------------------------------------------------------------------------------------
// Turning and wandering props

TEST_F(SceneEffectsTest, YRotationTurnsAFixedStepPerFrameAboutWorldZ) {
  // Both frame lengths expect the same angle after 100 frames: the turn is -0.04 degrees per
  // frame, whatever the time between frames.
  for (float dt : {1.f / 60.f, 0.25f}) {
    auto g = GameObject::Create("prop");
    const engine::Quaternion start = engine::Euler(0.f, 90.f, 0.f);
    g->transform().rotation(start);
    g->AddComponent<YRotation>();
    Step(dt, 100);
    // The extra turn multiplies from the left, which makes it a turn about the world axis. The
    // start yaw of 90 degrees moves the prop's own z away from world z, so a turn about the local
    // axis would give another result.
    const engine::Quaternion expected = engine::AngleAxis(-4.f, engine::vec3::forward) * start;
    EXPECT_LT(engine::Angle(g->transform().rotation(), expected), 1e-2f) << dt;
    engine::Destroy(g);
  }
}

TEST_F(SceneEffectsTest, ZhangaiTurnsAboutItsOwnAxes) {
  auto g = GameObject::Create("mine");
  // A start roll of 90 degrees separates the object's own y axis from its parent's, so the two
  // possible orders of multiplication differ.
  const engine::Quaternion start = engine::Euler(0.f, 0.f, 90.f);
  g->transform().localRotation(start);
  g->AddComponent<zhangai>()->speed = Vector3(0.f, 0.25f, 0.f);
  Step(0.1f, 10);
  // Speed counts full turns per second: 0.25 x 1 s x 360 = 90 degrees. It multiplies from the
  // right because the turn is about the object's own axis.
  const engine::Quaternion expected = start * engine::Euler(0.f, 90.f, 0.f);
  EXPECT_LT(engine::Angle(g->transform().localRotation(), expected), 1e-2f);
  // Five frames of zero length add nothing, so this turn is scaled by time, unlike that of
  // YRotation.
  Step(0.f, 5);
  EXPECT_LT(engine::Angle(g->transform().localRotation(), expected), 1e-2f);
}

TEST_F(SceneEffectsTest, MoveGoesAlongItsOwnAxesAndDriftsItsHeading) {
  auto g = GameObject::Create("boat");
  // A yaw of 90 degrees points the local z axis along world x, so 2 units per second for 0.25 s
  // end at x = 0.5.
  g->transform().eulerAngles(Vector3(0.f, 90.f, 0.f));
  g->AddComponent<move>()->speed = Vector3(0.f, 0.f, 2.f);
  Step(0.25f);
  // The step is taken along the heading of the frame's start, then the heading drifts.
  ExpectNear(g->transform().position(), Vector3(0.5f, 0.f, 0.f));
  float yaw = g->transform().eulerAngles().y;
  // The drift is random, so only its bound can be checked: at most 10 degrees per second, or 2.5
  // degrees in this frame.
  EXPECT_LE(std::fabs(yaw - 90.f), 10.f * 0.25f + 1e-3f);
  for (int i = 0; i < 40; ++i) {
    const float before = g->transform().eulerAngles().y;
    Step(0.1f);
    yaw = g->transform().eulerAngles().y;
    // DeltaAngle takes the short way round, so a heading that passes from 359 to 0 degrees counts
    // as 1 and not as 359. The bound is 10 x 0.1 = 1 degree per frame.
    ASSERT_LE(std::fabs(engine::Mathf::DeltaAngle(before, yaw)), 1.f + 1e-3f);
    ASSERT_FLOAT_EQ(g->transform().position().y, 0.f);
  }
  const Vector3 p = g->transform().position();
  Step(0.f, 3);
  ExpectNear(g->transform().position(), p, 1e-6f);
  EXPECT_NEAR(g->transform().eulerAngles().y, yaw, 1e-3f);
}

// ---------------------------------------------------------------------------------------------
// Screen-shaped scaler and markers

TEST_F(SceneEffectsTest, TiaozhengdaxiaoTakesTheScreenShapeOnce) {
  struct Case {
    int w, h;
    float expected;
  };
  for (const Case& c : std::vector<Case>{{1920, 1080, 1.7777778f}, {1280, 720, 1.7777778f}, {720, 1280, 0.5625f}}) {
    // The size has to be set before the component is added, because the scale is checked below
    // without a frame in between.
    engine::Screen::SetResolution(c.w, c.h);
    auto g = GameObject::Create("frame");
    g->AddComponent<tiaozhengdaxiao>();
    EXPECT_FLOAT_EQ(g->transform().localScale().x, c.expected) << c.w << "x" << c.h;
    EXPECT_EQ(g->transform().localScale().y, 1.f);
    EXPECT_EQ(g->transform().localScale().z, 1.f);
    // A square screen would give a scale of 1, which differs from all three expected values, so
    // following the change would be noticed.
    engine::Screen::SetResolution(500, 500);
    Step();
    EXPECT_FLOAT_EQ(g->transform().localScale().x, c.expected);  // later changes are not followed
    engine::Destroy(g);
  }
}

TEST_F(SceneEffectsTest, TiaozhengdaxiaoWithoutHeightKeepsTheScale) {
  // Width divided by a height of zero would make the scale infinite; the component has to leave it
  // at 1 and log the height instead.
  engine::Screen::SetResolution(800, 0);
  auto g = GameObject::Create("frame");
  g->AddComponent<tiaozhengdaxiao>();
  EXPECT_EQ(g->transform().localScale(), Vector3(1.f));
  EXPECT_TRUE(log_.Contains("screen height 0"));
}

TEST_F(SceneEffectsTest, MarkersCarryNoBehaviour) {
  auto g = GameObject::Create("marker");
  g->transform().position(Vector3(1.f, 2.f, 3.f));
  g->AddComponent<moni>();
  g->AddComponent<EffectWithObstacle>();
  Step(0.1f, 5);
  EXPECT_EQ(g->transform().position(), Vector3(1.f, 2.f, 3.f));
  EXPECT_TRUE(g->GetComponent<moni>());
  EXPECT_TRUE(g->GetComponent<EffectWithObstacle>());
}

// ---------------------------------------------------------------------------------------------
// trainSimulate

class TrainTest : public naval::testing::EngineFixture {
 protected:
  // The ends are separate objects held by the fixture, so a test can move one while the train is
  // under way. The halt goes to stop_time and the run to total_time, both in seconds.
  Ref<trainSimulate> Make(float total, float halt, const Vector3& from, const Vector3& to) {
    s_ = GameObject::Create("s");
    e_ = GameObject::Create("e");
    s_->transform().position(from);
    e_->transform().position(to);
    train_ = GameObject::Create("train");
    auto t = train_->AddComponent<trainSimulate>();
    t->s = Ref<engine::Transform>(&s_->transform());
    t->e = Ref<engine::Transform>(&e_->transform());
    t->total_time = total;
    t->stop_time = halt;
    return t;
  }

  // x of the train after each frame of dt.
  std::vector<float> Run(float dt, int frames) {
    std::vector<float> xs;
    for (int i = 0; i < frames; ++i) {
      Step(dt);
      xs.push_back(train_->transform().position().x);
    }
    return xs;
  }

  Ref<GameObject> s_, e_, train_;
};

// The sizes are asserted first because the loop indexes both lists by the length of got. A failed
// ASSERT leaves this helper, not the test that called it.
void ExpectTrack(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "frame " << i + 1;
}

// Frames 1 and 2 are the halt, and frames 3 to 6 cover 2.5 units each. The train then stands at 10
// through frame 9 and is back at 0 in frame 13. By frame 14 go is true again, so the next run
// leads from s to e.
TEST_F(TrainTest, WaitsRunsWaitsAndRunsBack) {
  auto t = Make(1.f, 0.5f, Vector3(0.f), Vector3(10.f, 0.f, 0.f));
  // Halt at s for 0.5 s, run out in 1 s, halt 0.5 s at e, run back.
  ExpectTrack(Run(0.25f, 14), {0.f, 0.f, 2.5f, 5.f, 7.5f, 10.f, 10.f, 10.f, 10.f, 7.5f, 5.f, 2.5f, 0.f, 0.f});
  EXPECT_TRUE(t->go);
  EXPECT_TRUE(t->stop);
}

TEST_F(TrainTest, ZeroHaltStaysOneExtraFrameAtEachEnd) {
  // A run is two frames of 5 units. After reaching 10 in frame 3 the train is still there in
  // frames 4 and 5, and moves again in frame 6.
  auto t = Make(0.5f, 0.f, Vector3(0.f), Vector3(10.f, 0.f, 0.f));
  ExpectTrack(Run(0.25f, 9), {0.f, 5.f, 10.f, 10.f, 10.f, 5.f, 0.f, 0.f, 0.f});
  EXPECT_TRUE(t->go);
}

TEST_F(TrainTest, AFrameLongerThanARunLandsExactlyOnTheFarEnd) {
  // Uneven coordinates together with the exact comparisons below mean that the train must land on
  // the end itself, not on an interpolated point with a rounding error.
  const Vector3 from(0.3f, 1.7f, -2.9f), to(0.1f, 0.7f, 3.3f);
  auto t = Make(0.2f, 0.1f, from, to);
  Step(0.3f);  // halt over
  EXPECT_FALSE(t->stop);
  EXPECT_EQ(train_->transform().position(), from);
  Step(0.3f);
  EXPECT_TRUE(t->stop);
  EXPECT_FALSE(t->go);
  // The frame is 0.3 s long but the clock stops at the run's 0.2 s; the surplus is not carried
  // past the end.
  EXPECT_FLOAT_EQ(t->time, 0.2f);
  EXPECT_EQ(train_->transform().position(), to);
}

// One frame is used by the halt and two by the run, so the clock is at 0.5 s. The next frame
// brings it to 0.75 s, and three quarters of the way to the moved end (20, 0, 4) is (15, 0, 3).
TEST_F(TrainTest, EndsAreReadEveryFrame) {
  Make(1.f, 0.f, Vector3(0.f), Vector3(10.f, 0.f, 0.f));
  Step(0.25f, 3);  // halfway out
  EXPECT_NEAR(train_->transform().position().x, 5.f, 1e-4f);
  e_->transform().position(Vector3(20.f, 0.f, 4.f));
  Step(0.25f);
  ExpectNear(train_->transform().position(), Vector3(15.f, 0.f, 3.f));
}

// With a run of 0 s, dividing the elapsed time by its length could give 0 / 0. Frames of 0.1 s and
// 0 s alternate to try both, and the train may be at one end or the other but nowhere between.
TEST_F(TrainTest, ZeroLengthRunOrPausedTimeGivesNoNaN) {
  Make(0.f, 0.f, Vector3(0.f), Vector3(10.f, 0.f, 0.f));
  for (int i = 0; i < 6; ++i) {
    Step(i % 2 ? 0.f : 0.1f);
    const Vector3 p = train_->transform().position();
    ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) << "frame " << i;
    ASSERT_TRUE(p.x == 0.f || p.x == 10.f) << p.x;
  }
}

TEST_F(TrainTest, MissingEndLogsAndStaysPut) {
  auto t = Make(1.f, 0.f, Vector3(0.f), Vector3(10.f, 0.f, 0.f));
  t->e = nullptr;
  // The train is put away from both ends, so a jump to either of them, or to the origin, would
  // show.
  train_->transform().position(Vector3(4.f, 0.f, 0.f));
  Step(0.25f, 10);
  EXPECT_TRUE(log_.Contains("both ends s and e"));
  EXPECT_EQ(train_->transform().position(), Vector3(4.f, 0.f, 0.f));
}

}  // namespace
