/*
 * Tests the arm solver through real frames and then the manager that runs a list of single-bone
 * solvers. The arm fixture is a template, so both helpers are tried on the same arm with bones of
 * length 1 and a reach of 2. A test moves the target, steps one frame and reads the bones; as no
 * animation resets them, each solve starts from the pose the last one left. The manager tests
 * record the names of the solvers in the order they are called.
 */
#include "devtools/ik_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devtools/zb_ik_manager.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// An arm of two unit bones along x: shoulder at the origin, elbow at (1, 0, 0), hand at (2, 0, 0).
template <class Helper>
class ArmFixture : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    body = GameObject::Create("Body");
    upper = GameObject::Create("UpperArm", &body->transform());
    fore = GameObject::Create("ForeArm", &upper->transform());
    fore->transform().localPosition(Vector3(1, 0, 0));
    hand = GameObject::Create("Hand", &fore->transform());
    hand->transform().localPosition(Vector3(1, 0, 0));
    target = GameObject::Create("Target");
    hint = GameObject::Create("Hint");
    // Off the arm's line, so that the direction in which the elbow should bend is defined.
    hint->transform().position(Vector3(1, 0, 1));
    auto go = GameObject::Create("IK");
    // Kept inactive while the fields are filled, because the human helper records its start pose
    // in Awake and needs the bones by then.
    go->SetActive(false);
    ik = go->template AddComponent<Helper>();
    ik->upperArm = Ref<Transform>(&upper->transform());
    ik->foreArm = Ref<Transform>(&fore->transform());
    ik->hand = Ref<Transform>(&hand->transform());
    ik->target = Ref<Transform>(&target->transform());
    ik->elbowTarget = Ref<Transform>(&hint->transform());
    go->SetActive(true);
  }
  // The solve happens in the LateUpdate of this one step, so the pose can be read as soon as the
  // call returns.
  void Aim(const Vector3& at) {
    target->transform().position(at);
    Step();
  }
  Vector3 H() const { return hand->transform().position(); }
  float UpperLength() const { return engine::Magnitude(fore->transform().position() - upper->transform().position()); }
  bool AllFinite() const {
    for (auto* g : {upper.get(), fore.get(), hand.get()})
      if (!Finite(g->transform().position()) || !Finite(g->transform().rotation())) return false;
    return true;
  }
  Ref<GameObject> body, upper, fore, hand, target, hint;
  Ref<Helper> ik;
};

using IkHelperTest = ArmFixture<IkHelper>;
using IkHumanHelperTest = ArmFixture<IkHumanHelper>;

TEST_F(IkHelperTest, ReachableTargetsAreReachedAndTheElbowBendsTowardsTheHint) {
  for (const Vector3& t : {Vector3(1.5f, 0.5f, 0.f), Vector3(1.f, 0.f, 0.8f), Vector3(0.2f, 1.2f, 0.3f), Vector3(1.9f, 0.f, 0.f)}) {
    SCOPED_TRACE(testing::PrintToString(std::vector<float>{t.x, t.y, t.z}));
    Aim(t);
    // The tolerance is 1e-4 for each unit of arm length, and the arm is 2 long.
    EXPECT_LE(engine::Magnitude(H() - t), 1e-4f * 2.f);
    // The solve may only turn bones; a changed length would mean that a local position or scale
    // was not restored.
    EXPECT_NEAR(UpperLength(), 1.f, 1e-4f);
    EXPECT_TRUE(AllFinite());
  }
  // The hint at +z: the elbow comes out towards it.
  Aim(Vector3(1.5f, 0.f, 0.f));
  // With both bones 1 long and the target at 1.5, the elbow stands sqrt(1 - 0.75 * 0.75), about
  // 0.66, off the line, so 0.1 leaves ample room.
  EXPECT_GT(fore->transform().position().z, 0.1f);
  // The correction objects stay in the scene; the bones are back under their own parents.
  EXPECT_TRUE(GameObject::Find("upperArmAxisCorrection"));
  EXPECT_EQ(fore->transform().parent(), &upper->transform());
  EXPECT_EQ(hand->transform().parent(), &fore->transform());
}

TEST_F(IkHelperTest, UnreachableTargetsGiveAStraightArmTowardsThem) {
  // The last target lies exactly at full reach, the border at which the arm must already be
  // straight.
  for (const Vector3& t : {Vector3(0.f, 5.f, 0.f), Vector3(-3.f, 1.f, 2.f), Vector3(2.f, 0.f, 0.f)}) {
    Aim(t);
    const Vector3 dir = t / engine::Magnitude(t);
    // Straight means the hand 2 units and the elbow 1 unit from the shoulder in the same
    // direction.
    EXPECT_LE(engine::Magnitude(H() - 2.f * dir), 1e-4f);
    EXPECT_LE(engine::Magnitude(fore->transform().position() - dir), 1e-4f);
  }
}

TEST_F(IkHelperTest, DegenerateCasesKeepFinitePoses) {
  Aim(Vector3(0.f));  // a target at the shoulder
  EXPECT_TRUE(AllFinite());
  // The up direction is now parallel to the aim, the case in which SafeLookAt declines to turn.
  hint->transform().position(Vector3(2.f, 0.f, 0.f));  // the hint on the line to the target
  Aim(Vector3(1.5f, 0.f, 0.f));
  EXPECT_TRUE(AllFinite());
  hint->transform().position(Vector3(1, 0, 1));
  hand->transform().localPosition(Vector3(0.f));  // a zero-length forearm
  Aim(Vector3(0.5f, 0.5f, 0.f));
  EXPECT_TRUE(AllFinite());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  target->transform().position(Vector3(nan, 0.f, 0.f));
  // The forearm gets its length back, so the NaN target is the only reason left for the solver to
  // stop.
  hand->transform().localPosition(Vector3(1, 0, 0));
  Step();
  EXPECT_TRUE(AllFinite());
}

TEST_F(IkHelperTest, MissingBonesIdleTheSolverWithOneLogLine) {
  ik->target = nullptr;
  // Five frames, yet one message: the solver logs when it becomes idle, not while it stays so.
  Step(1.f / 60.f, 5);
  EXPECT_EQ(log_.Count("a bone, a target or a correction object is missing; idle"), 1u);
  // The readiness check comes before any bone is touched, so the hand is still in its rest
  // position.
  EXPECT_EQ(H(), Vector3(2, 0, 0));
}

TEST_F(IkHelperTest, TransitionBlendsWithTheAnimatedPoseAndIsClamped) {
  // The "animation" poses the upper arm turned 30 degrees about y before the solver runs.
  const Quaternion animated = engine::Euler(0.f, 30.f, 0.f);
  ik->transition = 0.f;
  upper->transform().rotation(animated);
  // Read after the upper arm was turned, since the forearm's world rotation follows its parent.
  const Quaternion fore_animated = fore->transform().rotation();
  Aim(Vector3(1.5f, 0.5f, 0.f));
  EXPECT_LT(engine::Angle(upper->transform().rotation(), animated), 1e-3f);
  EXPECT_LT(engine::Angle(fore->transform().rotation(), fore_animated), 1e-3f);

  ik->transition = 1.5f;
  Aim(Vector3(1.5f, 0.5f, 0.f));
  // The clamped value is written back to the field, not just used for the blend.
  EXPECT_EQ(ik->transition, 1.f);
  EXPECT_LE(engine::Magnitude(H() - Vector3(1.5f, 0.5f, 0.f)), 2e-4f);
}

TEST_F(IkHumanHelperTest, AdjustAnimationMovesTheHintAndTheArmStillReaches) {
  // With the upper arm unturned at the origin, the hint goes to -right + up = (-1, 1, 0) before
  // the solve reads it.
  ik->adjustAnimation = true;
  Aim(Vector3(1.f, 1.f, 0.f));
  EXPECT_NE(hint->transform().position(), Vector3(1, 0, 1));  // moved and left there
  EXPECT_LE(engine::Magnitude(H() - Vector3(1.f, 1.f, 0.f)), 2e-4f);
  EXPECT_TRUE(AllFinite());
  // Switched off, the solver must leave the arm in its last pose although the target moves on.
  ik->isEnable = false;
  const Vector3 before = H();
  Aim(Vector3(0.f, 0.f, 1.5f));
  EXPECT_EQ(H(), before);
}

// ---- the solver manager

class SolveRecorder : public ZbIkSolver {
 public:
  // Points to the fixture's list and is not owned; while null, nothing is recorded.
  std::vector<std::string>* log = nullptr;
  void OnSolve(ZbIkSolver* child) override {
    if (log) log->push_back(gameObject().name());
    ZbIkSolver::OnSolve(child);
  }
};

class ZbIkTest : public naval::testing::EngineFixture {
 protected:
  // The object stays inactive until order and log are set, so the component does not wake with
  // default values.
  Ref<SolveRecorder> Solver(const std::string& name, int order) {
    auto go = GameObject::Create(name);
    go->SetActive(false);
    auto s = go->AddComponent<SolveRecorder>();
    s->solveOrder = order;
    s->log = &order_;
    go->SetActive(true);
    return s;
  }
  std::vector<std::string> order_;
};

TEST_F(ZbIkTest, CalcEulerLimitsEachAngle) {
  ZbIkSolver s;
  const struct {
    // The expected values show the rule: from 180 on, 180 is subtracted, and then the limits
    // apply. So 200 gives 20, while 350 gives 170 and is cut to 90. In the last case the lower
    // limit exceeds the upper one, and the upper one wins.
    float angle, lower, upper, expected;
  } cases[] = {{200, -90, 90, 20}, {350, -90, 90, 90}, {100, -90, 90, 90}, {10, -90, 90, 10}, {10, 30, 60, 30},
               {180, -90, 90, 0}, {45, 60, 30, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    s.xLimit = s.yLimit = s.zLimit = engine::Vector2(c.lower, c.upper);
    EXPECT_EQ(s.CalcEuler(Vector3(c.angle, c.angle, c.angle)), Vector3(c.expected));
  }
}

TEST_F(ZbIkTest, SolversRunInOrderEqualOrdersAsRegisteredDestroyedOnesDropped) {
  // Created out of order on purpose; a2 has the same order as a but comes later, so it must run
  // after it.
  auto b = Solver("b", 2), a = Solver("a", 1), c = Solver("c", 3);
  Solver("a2", 1);
  auto manager = ZbIkManager::Instance();
  manager->Register(*b);  // again: still one entry
  ASSERT_EQ(manager->ikSolvers.size(), 4u);
  EXPECT_EQ(b->ikManager, manager);
  Step();
  EXPECT_EQ(order_, (std::vector<std::string>{"a", "a2", "b", "c"}));
  engine::Destroy(&a->gameObject());
  // Lets the destruction take effect; the names recorded in this frame are thrown away before the
  // next one is checked.
  Step();
  order_.clear();
  Step();
  EXPECT_EQ(order_, (std::vector<std::string>{"a2", "b", "c"}));
  EXPECT_EQ(manager->ikSolvers.size(), 3u);
  manager->Unregister(*c);
  // Unregistering also clears the solver's reference back to the manager.
  EXPECT_FALSE(c->ikManager);
}

TEST_F(ZbIkTest, ASolverWithoutTargetMakesOneAndIdlesUntilItIsEnabled) {
  auto bone = Solver("Bone", 0);
  ASSERT_TRUE(bone->solverTarget);
  EXPECT_EQ(bone->solverTarget->gameObject().name(), "Bone Target");
  EXPECT_EQ(bone->solverTarget->transform().parent(), &ZbIkManager::Instance()->transform());
  EXPECT_FALSE(bone->solverTarget->enabled());
  EXPECT_EQ(bone->targetTransform.get(), &bone->solverTarget->transform());
  const Quaternion before = bone->transform().rotation();
  Step();
  // The target exists but is disabled, so the frame must not turn the bone.
  EXPECT_EQ(bone->transform().rotation(), before);
  // Looking at p + cross(p - target, up) turns the bone to a heading of 180, which the limits
  // read as 180 - 180 = 0.
  bone->solverTarget->transform().position(Vector3(5, 0, 0));
  bone->solverTarget->enabled(true);
  // Starts the bone at a heading other than the expected 0, so that doing nothing cannot pass.
  bone->transform().localEulerAngles(Vector3(0, 90, 0));
  Step();
  // With the bone at the origin, cross((-5, 0, 0), up) is (0, 0, -5), and looking along -z is a
  // heading of 180.
  EXPECT_NEAR(bone->tempLocalEuler.y, 180.f, 1e-3f);
  EXPECT_LT(engine::Angle(bone->transform().rotation(), Quaternion(1, 0, 0, 0)), 1e-2f);
}

TEST_F(ZbIkTest, AParentCycleIsWalkedOnceAndLogged) {
  auto a = Solver("a", 0), b = Solver("b", 1);
  a->solverParent = b;
  b->solverParent = a;
  Step(1.f / 60.f, 3);
  EXPECT_EQ(log_.Count("comes back to"), 2u);  // once for each solver whose chain loops, not every frame
  // The loop must not add calls: each solver still runs once in each of the three frames.
  EXPECT_EQ(order_, (std::vector<std::string>{"a", "b", "a", "b", "a", "b"}));
}

}  // namespace
