/*
 * Tests how object trees are cloned and how coroutines and delayed calls run over frames. The
 * clone tests copy a registered template and check that references within the tree point into the
 * copy, while others are kept. The coroutine tests drive a runner component by stepping frames;
 * its coroutines and message handler append to one global list of steps, which the tests empty and
 * compare after each stage. Time scale, stopping, deactivation, destruction and exceptions are
 * each tried against that list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using naval::testing::EngineFixture;

// Holds the kinds of reference a clone must handle: to an object, to a component, inside a vector
// and to something outside the tree. The awake counter is ordinary data and is copied too, so a
// clone starts from its source's count.
struct Links : engine::Component {
  Ref<GameObject> child;
  Ref<engine::Transform> child_transform;
  Ref<GameObject> outside;
  std::vector<Ref<GameObject>> many;
  int value = 0;
  int awakes = 0;
  void Awake() override { ++awakes; }
};

class CloneTest : public EngineFixture {
 protected:
  // Runs once before the first test of the suite, so the tests share the registration under this
  // name.
  static void SetUpTestSuite() {
    engine::Engine::RegisterTemplate("Test/Ship", [] {
      auto root = GameObject::Create("Ship");
      auto turret = GameObject::Create("paota1", &root->transform());
      auto links = root->AddComponent<Links>();
      links->child = turret;
      links->child_transform = Ref<engine::Transform>(&turret->transform());
      // The vector also refers to the root itself, which must become the copy's own root.
      links->many = {turret, root};
      links->value = 42;
      return root;
    });
  }
};

TEST_F(CloneTest, TemplatesAreNotInTheSceneAndGetNoCallbacks) {
  auto t = engine::Resources::Load("Test/Ship");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->isTemplate());
  EXPECT_EQ(t->GetComponent<Links>()->awakes, 0);
  // Lookup by name searches the scene, and a template is not part of it.
  EXPECT_FALSE(GameObject::Find("Ship"));
  EXPECT_EQ(engine::Resources::Load("Test/Ship"), t);  // built once
  EXPECT_FALSE(engine::Resources::Load("Test/Nothing"));
}

TEST_F(CloneTest, ReferencesInsideTheCloneAreRemapped) {
  auto outside = GameObject::Create("sea");
  auto t = engine::Resources::Load("Test/Ship");
  t->GetComponent<Links>()->outside = outside;
  auto a = engine::Instantiate(t);
  // Cloning the clone starts from a's count of 1, so b's own Awake brings it to 2.
  auto b = engine::Instantiate(*a);
  for (auto& copy : {a, b}) {
    ASSERT_TRUE(copy);
    auto links = copy->GetComponent<Links>();
    EXPECT_EQ(links->value, 42);
    EXPECT_EQ(links->awakes, copy == a ? 1 : 2);  // fields are copied, then the copy awakes
    // Comparing with the copy's actual first child shows that the reference no longer points into
    // the source tree.
    EXPECT_EQ(links->child, Ref<GameObject>(&copy->transform().GetChild(0).gameObject()));
    EXPECT_EQ(links->child_transform, &copy->transform().GetChild(0));
    EXPECT_EQ(links->many[0], links->child);
    EXPECT_EQ(links->many[1], copy);
    EXPECT_EQ(links->outside, outside);  // outside the copied tree: kept
  }
  EXPECT_EQ(a->name(), "Ship(Clone)");
  EXPECT_EQ(b->name(), "Ship(Clone)(Clone)");
  EXPECT_NE(a->GetComponent<Links>()->child, b->GetComponent<Links>()->child);
  // The template itself is untouched.
  EXPECT_EQ(t->GetComponent<Links>()->child, Ref<GameObject>(&t->transform().GetChild(0).gameObject()));
}

TEST_F(CloneTest, CloneOfAnInactiveObjectAwakesOnActivation) {
  auto src = GameObject::Create("src");
  src->AddComponent<Links>();
  src->SetActive(false);
  auto parent = GameObject::Create("parent");
  // The source is inactive, so the copy is as well, and its Awake waits although the parent is
  // active.
  auto copy = engine::Instantiate(*src, &parent->transform());
  EXPECT_EQ(copy->GetComponent<Links>()->awakes, 1);  // the source's count, copied
  copy->SetActive(true);
  EXPECT_EQ(copy->GetComponent<Links>()->awakes, 2);
  EXPECT_EQ(copy->transform().parent(), &parent->transform());
  // This overload places the copied root at the given position and rotation.
  auto placed = engine::Instantiate(*parent, engine::Vector3(1.f, 2.f, 3.f), engine::Euler(0.f, 90.f, 0.f));
  EXPECT_NEAR(placed->transform().position().y, 2.f, 1e-6f);
  EXPECT_NEAR(placed->transform().eulerAngles().y, 90.f, 1e-3f);
}

// --- Coroutines and delayed calls ---------------------------------------------------------------

std::vector<std::string> g_steps;

// Each coroutine logs a step around its suspension points, so the list shows which segments ran
// and in what order.
struct Runner : engine::Component {
  // Suspends twice: for one second of game time, then for a frame, since yielding nullptr means
  // the same as NextFrame.
  engine::Coroutine Waits() {
    g_steps.push_back("begin");
    co_yield engine::WaitForSeconds{1.f};
    g_steps.push_back("after 1s");
    co_yield nullptr;
    g_steps.push_back("next frame");
  }
  // Has no end of its own; it runs until it is stopped or its object is deactivated or destroyed.
  engine::Coroutine Forever() {
    for (;;) {
      g_steps.push_back("tick");
      co_yield engine::NextFrame{};
    }
  }
  engine::Coroutine Inner() {
    g_steps.push_back("inner");
    co_yield engine::NextFrame{};
    g_steps.push_back("inner done");
  }
  // The inner coroutine's first segment runs at the await, without a frame in between.
  engine::Coroutine Outer() {
    g_steps.push_back("outer");
    co_await Inner();
    g_steps.push_back("outer done");
  }
  // Returning false marks the name as unknown, which the Invoke test relies on for its logged
  // message.
  bool OnMessage(std::string_view m, const engine::Value&) override {
    if (m != "Fire") return false;
    g_steps.push_back("Fire");
    return true;
  }
};

class CoroutineTest : public EngineFixture {
 protected:
  // The list is global and outlives a test, so it is cleared before the runner is created.
  void SetUp() override {
    EngineFixture::SetUp();
    g_steps.clear();
    runner_ = GameObject::Create("runner")->AddComponent<Runner>();
  }
  // Hands over the steps and leaves the list empty, so each check sees only what happened since
  // the previous call.
  std::vector<std::string> Take() { return std::exchange(g_steps, {}); }
  Ref<Runner> runner_;
};

using Steps = std::vector<std::string>;

TEST_F(CoroutineTest, FirstSegmentRunsInsideTheCallAndWaitsGameTime) {
  runner_->StartCoroutine(runner_->Waits(), "Waits");
  EXPECT_EQ(Take(), (Steps{"begin"}));
  engine::Time::timeScale(0.f);
  Step(1.f, 5);  // frozen while paused
  EXPECT_TRUE(Take().empty());
  engine::Time::timeScale(1.f);
  // Three quarters of a second pass here, short of the full second; the next quarter completes it.
  Step(0.25f, 3);
  EXPECT_TRUE(Take().empty());
  Step(0.25f);
  EXPECT_EQ(Take(), (Steps{"after 1s"}));
  Step();
  EXPECT_EQ(Take(), (Steps{"next frame"}));
  Step();
  EXPECT_EQ(engine().coroutineCount(), 0u);
}

// Started from an Update, a coroutine's next-frame step waits for the next frame, not for the
// coroutine pass later in the same frame.
struct StartsInUpdate : engine::Component {
  bool started = false;
  Ref<Runner> runner;
  // The flag limits the start to the first Update, so any later tick comes from the coroutine
  // resuming.
  void Update() override {
    if (started) return;
    started = true;
    runner->StartCoroutine(runner->Forever(), "Forever");
  }
};

TEST_F(CoroutineTest, ANextFrameYieldResumesInTheNextFrame) {
  auto starter = GameObject::Create("starter")->AddComponent<StartsInUpdate>();
  // Must be set before the first step, as Update uses the reference in that frame.
  starter->runner = runner_;
  Step();
  // A single tick: the segment run inside StartCoroutine, with no second one from the pass later
  // in this frame.
  EXPECT_EQ(Take(), (Steps{"tick"}));
  Step();
  EXPECT_EQ(Take(), (Steps{"tick"}));
}

TEST_F(CoroutineTest, StopByNameAndEndWithTheObject) {
  runner_->StartCoroutine(runner_->Forever(), "Forever");
  runner_->StartCoroutine(runner_->Waits(), "Waits");
  // Discards what the first segments logged during the two starts.
  Take();
  Step();
  EXPECT_EQ(Take(), (Steps{"tick"}));
  runner_->StopCoroutine("Forever");
  Step();
  // Stopping one name leaves the other coroutine alive, but it is still within its one second wait
  // and logs nothing.
  EXPECT_TRUE(Take().empty());
  runner_->StartCoroutine(runner_->Forever(), "Forever");
  Take();
  runner_->gameObject().SetActive(false);  // deactivation ends coroutines
  Step();
  // Reactivation does not bring back coroutines that deactivation ended.
  runner_->gameObject().SetActive(true);
  Step();
  EXPECT_TRUE(Take().empty());
  runner_->StartCoroutine(runner_->Forever(), "Forever");
  Take();
  engine::Destroy(runner_->gameObject());
  Step(1.f / 60, 3);
  EXPECT_TRUE(Take().empty());
}

TEST_F(CoroutineTest, AwaitRunsTheInnerCoroutineToItsEnd) {
  runner_->StartCoroutine(runner_->Outer());
  EXPECT_EQ(Take(), (Steps{"outer", "inner"}));
  Step();
  // When the inner coroutine ends, the outer one continues in the same frame.
  EXPECT_EQ(Take(), (Steps{"inner done", "outer done"}));
}

TEST_F(CoroutineTest, HandDrivenEnumerator) {
  engine::Coroutine co = runner_->Waits();
  EXPECT_TRUE(Take().empty());  // nothing runs before the first MoveNext
  // Driven by hand, the coroutine does not wait: each MoveNext runs one segment, and Current tells
  // which wait was requested.
  ASSERT_TRUE(co.MoveNext());
  ASSERT_TRUE(std::holds_alternative<engine::WaitForSeconds>(co.Current()));
  EXPECT_FLOAT_EQ(std::get<engine::WaitForSeconds>(co.Current()).seconds, 1.f);
  ASSERT_TRUE(co.MoveNext());
  EXPECT_TRUE(std::holds_alternative<engine::NextFrame>(co.Current()));
  EXPECT_FALSE(co.MoveNext());
  // Calling it again after the end is allowed and keeps returning false.
  EXPECT_FALSE(co.MoveNext());
  EXPECT_EQ(Take(), (Steps{"begin", "after 1s", "next frame"}));
}

TEST_F(CoroutineTest, ExceptionEndsOnlyThatCoroutine) {
  // Yields once before throwing, so the exception is raised while the engine resumes it and not
  // inside StartCoroutine.
  struct Bad : engine::Component {
    engine::Coroutine Run() {
      co_yield nullptr;
      throw std::runtime_error("sunk");
    }
  };
  auto bad = runner_->gameObject().AddComponent<Bad>();
  bad->StartCoroutine(bad->Run(), "Run");
  runner_->StartCoroutine(runner_->Forever());
  Take();
  Step();
  Step();
  EXPECT_EQ(Take(), (Steps{"tick", "tick"}));
  EXPECT_TRUE(log_.Contains("sunk"));
}

TEST_F(CoroutineTest, InvokeWaitsGameTimeAndCanBeCancelled) {
  runner_->Invoke("Fire", 1.f);
  runner_->Invoke("Lambda", 0.5f, [] { g_steps.push_back("lambda"); });
  EXPECT_TRUE(runner_->IsInvoking("Fire"));
  engine::Time::timeScale(0.f);
  Step(1.f, 3);
  EXPECT_TRUE(Take().empty());
  engine::Time::timeScale(1.f);
  // Two quarters reach the lambda's 0.5 seconds; two more reach the full second for Fire.
  Step(0.25f, 2);
  EXPECT_EQ(Take(), (Steps{"lambda"}));
  Step(0.25f, 2);
  EXPECT_EQ(Take(), (Steps{"Fire"}));
  EXPECT_FALSE(runner_->IsInvoking("Fire"));
  // The first call is due after 0.1 seconds and the next 0.25 later, which the two steps below
  // match.
  runner_->InvokeRepeating("Fire", 0.1f, 0.25f);
  runner_->Invoke("Unknown", 0.f);
  Step(0.1f);
  Step(0.25f);
  EXPECT_EQ(Take(), (Steps{"Fire", "Fire"}));
  EXPECT_TRUE(log_.Contains("Unknown"));
  runner_->CancelInvoke("Fire");
  // Four more intervals pass, enough for four calls had the repeat not been cancelled.
  Step(0.25f, 4);
  EXPECT_TRUE(Take().empty());
  runner_->Invoke("Fire", 0.1f);
  // Destroying the object drops its pending call, though its delay of 0.1 runs out in the first
  // step.
  engine::Destroy(runner_->gameObject());
  Step(0.25f, 2);
  EXPECT_TRUE(Take().empty());
}

}  // namespace
