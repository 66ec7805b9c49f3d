/*
 * Runs the engine one frame at a time and checks which callbacks come, in what order, and what
 * handles, scenes, lookups and transforms read afterwards. Components append to one shared call
 * list, and a test drains it to compare what has come since the last drain with an expected
 * sequence. A typical test builds objects, drains the set-up calls, steps and compares. The scene
 * tests use the same list with registered scene builders, while the transform tests at the end
 * compare poses, some of them bit for bit.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using naval::testing::EngineFixture;

// Kept at file scope because components are default-constructed by AddComponent and so cannot be
// handed a list of their own.
std::vector<std::string> g_calls;

// Records every callback as "<object>.<callback>".
class Recorder : public engine::Component {
 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  // name() gives the name of the owning object, so entries tell objects apart but not two
  // recorders on the same object.
  void Note(const std::string& what) { g_calls.push_back(name() + "." + what); }
};

class LifecycleTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Cleared after the base set-up, so a test starts with an empty list whatever ran before it.
    g_calls.clear();
  }
  // Leaves an empty list behind, so two calls in a row never return the same entry twice.
  std::vector<std::string> Take() { return std::exchange(g_calls, {}); }
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, FrameOrderOfAnActiveObject) {
  auto go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  // Awake and OnEnable run inside AddComponent itself, before any frame. Start waits for the first
  // frame.
  EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable"}));
  Step(0.015f);  // shorter than a fixed step: no FixedUpdate yet
  EXPECT_EQ(Take(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
  Step(0.03f);  // 0.045 s of game time: two fixed steps are due
  // Two whole steps fit in 0.045 s only when a fixed step is longer than 0.015 s and at most
  // 0.0225 s. They run ahead of Update, and Start does not come again.
  EXPECT_EQ(Take(), (Calls{"a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesAtFirstActivation) {
  auto go = GameObject::Create("a");
  // Switched off before the component is added, so AddComponent has to hold back Awake as well as
  // OnEnable.
  go->SetActive(false);
  go->AddComponent<Recorder>();
  Step();
  EXPECT_TRUE(Take().empty());
  go->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable"}));
  // Both switches act at once, without a frame between them. Awake is not repeated, and Start is
  // still owed because no frame has run while the object was active.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnEnable"}));
  Step();
  EXPECT_EQ(Take(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, StartNeverRunsWhileDisabledOrInactive) {
  auto go = GameObject::Create("a");
  auto rec = go->AddComponent<Recorder>();
  rec->enabled(false);
  // Drops the Awake and OnEnable from adding the component and the OnDisable from switching it
  // off.
  Take();
  Step(1.f / 60, 3);
  EXPECT_TRUE(Take().empty());
  rec->enabled(true);
  // Enabled and then deactivated with no frame in between, so the pair of callbacks comes but the
  // following step finds nothing to start.
  go->SetActive(false);
  Step();
  EXPECT_EQ(Take(), (Calls{"a.OnEnable", "a.OnDisable"}));
  go->SetActive(true);
  Step();
  EXPECT_EQ(Take(), (Calls{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ParentActivationReachesChildrenInHierarchyOrder) {
  auto parent = GameObject::Create("p");
  // With the parent off first, the children are created with their own flag on but inactive in the
  // hierarchy.
  parent->SetActive(false);
  auto child = GameObject::Create("c", &parent->transform());
  auto grandchild = GameObject::Create("g", &child->transform());
  auto hidden = GameObject::Create("h", &parent->transform());
  // Its own flag is off too, so activating the parent must not reach it: no "h" entry is expected
  // below.
  hidden->SetActive(false);
  for (auto* g : {parent.get(), child.get(), grandchild.get(), hidden.get()}) g->AddComponent<Recorder>();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  // Each object gets its Awake and OnEnable together before the walk goes on to the next one,
  // depth first from the parent.
  EXPECT_EQ(Take(), (Calls{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable", "g.Awake", "g.OnEnable"}));
  EXPECT_TRUE(grandchild->activeInHierarchy());
  EXPECT_FALSE(hidden->activeInHierarchy());
}

TEST_F(LifecycleTest, DestroyIsDeferredAndHandlesReadAsNone) {
  auto go = GameObject::Create("a");
  auto rec = go->AddComponent<Recorder>();
  // Carries no recorder, so the calls below are those of "a" alone. It is here to show that
  // children go with their parent.
  auto child = GameObject::Create("c", &go->transform());
  Step();
  Take();
  engine::Destroy(go);
  EXPECT_TRUE(go);  // still there until the end of the frame
  EXPECT_TRUE(go->destroying());
  Step();
  // No Update or LateUpdate appears: a component marked for destruction is passed over in the
  // frame that removes it.
  EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(go);
  EXPECT_TRUE(go == nullptr);
  EXPECT_TRUE(rec == nullptr);
  EXPECT_TRUE(child == nullptr);
  // Using a dead handle throws instead of reaching into the removed object.
  EXPECT_THROW(go->SetActive(true), engine::MissingReference);
  EXPECT_FALSE(GameObject::Find("a"));
  // A new object reusing the slot does not revive the old handle.
  auto other = GameObject::Create("b");
  EXPECT_FALSE(go);
  EXPECT_TRUE(other);
}

TEST_F(LifecycleTest, DestroyedComponentGetsNoMoreCallbacks) {
  struct Killer : engine::Component {
    Ref<Recorder> victim;
    // Runs in the middle of the Update pass, while the victim is still waiting for its turn in the
    // same pass.
    void Update() override { engine::Destroy(victim); }
  };
  auto a = GameObject::Create("a");
  auto killer = a->AddComponent<Killer>();
  auto b = GameObject::Create("b");
  // The handle is set after the killer was added, which is early enough because its first Update
  // comes only with the step below.
  killer->victim = b->AddComponent<Recorder>();
  Take();
  Step();
  // The victim was created after the killer, so its Update comes later in the frame: skipped.
  EXPECT_EQ(Take(), (Calls{"b.Start", "b.OnDisable", "b.OnDestroy"}));
  // Only the component is gone. The object that held it stays alive and no longer finds it.
  EXPECT_FALSE(killer->victim);
  EXPECT_TRUE(b);
  EXPECT_FALSE(b->GetComponent<Recorder>());
}

TEST_F(LifecycleTest, DelayedDestroyWaitsGameTime) {
  auto go = GameObject::Create("a");
  engine::Destroy(go, 0.5f);
  // With game time stopped, the three steps of one second each must not count towards the delay of
  // 0.5 s.
  engine::Time::timeScale(0.f);
  Step(1.f, 3);
  EXPECT_TRUE(go);
  engine::Time::timeScale(1.f);
  // 0.25 is exact in binary, so two such steps make 0.5 with no rounding: the object outlives the
  // first and goes with the second.
  Step(0.25f);
  EXPECT_TRUE(go);
  Step(0.25f);
  EXPECT_FALSE(go);
}

TEST_F(LifecycleTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  struct Thrower : engine::Component {
    void Update() override { throw std::runtime_error("boom"); }
  };
  // Created before the recorder's object, so the throwing Update comes first and anything recorded
  // after it proves that the frame went on.
  auto a = GameObject::Create("bad");
  a->AddComponent<Thrower>();
  auto b = GameObject::Create("b");
  b->AddComponent<Recorder>();
  Take();
  Step();
  EXPECT_EQ(Take(), (Calls{"b.Start", "b.Update", "b.LateUpdate"}));
  // The log entry names both the callback and the object, not just the text of the exception.
  EXPECT_TRUE(log_.Contains("Update of 'bad'"));
  EXPECT_TRUE(log_.Contains("boom"));
}

TEST_F(LifecycleTest, DeadHandleInUpdateIsCaught) {
  struct User : engine::Component {
    Ref<GameObject> target;
    void Update() override { target->SetActive(false); }
  };
  auto t = GameObject::Create("t");
  auto u = GameObject::Create("u")->AddComponent<User>();
  u->target = t;
  engine::Destroy(t);
  // Destruction is deferred, so the target goes away only when this step ends. The next step is
  // the one whose Update meets a dead handle.
  Step();
  Step();
  EXPECT_TRUE(log_.Contains("has been destroyed"));
}

// Types of their own, because the execution order is registered per type. They add nothing to the
// recorder and are shared by the two tests below.
struct Early : Recorder {};
struct Late : Recorder {};

TEST_F(LifecycleTest, ExecutionOrderByTypeThenCreation) {
  // Lower numbers run first. Recorder is given no number here and has to land between -100 and
  // 100.
  engine::TypeRegistry::Register<Late>(100);
  engine::TypeRegistry::Register<Early>(-100);
  // Created in the reverse of the expected order, so creation order alone cannot make the test
  // pass.
  auto l = GameObject::Create("late");
  l->AddComponent<Late>();
  auto n = GameObject::Create("plain");
  n->AddComponent<Recorder>();
  auto e = GameObject::Create("early");
  e->AddComponent<Early>();
  Step();
  Take();
  // Start went with the step before, and this one is short enough that no FixedUpdate falls due,
  // which leaves only the two passes to compare.
  Step(0.001f);
  // Each pass covers all objects before the next begins: the last Update comes before the first
  // LateUpdate.
  EXPECT_EQ(Take(), (Calls{"early.Update", "plain.Update", "late.Update", "early.LateUpdate", "plain.LateUpdate",
                           "late.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateRunsNextFrameAndShiftsNobody) {
  struct Spawner : engine::Component {
    bool done = false;
    void Update() override {
      // Spawns once only. Without the flag each frame would add another "early2" and the counts
      // below would grow.
      if (done) return;
      done = true;
      GameObject::Create("early2")->AddComponent<Early>();  // sorts before the running list's tail
    }
  };
  engine::TypeRegistry::Register<Early>(-100);
  GameObject::Create("spawner")->AddComponent<Spawner>();
  // Created after the spawner, so it is still waiting in the running pass when the new component
  // arrives.
  GameObject::Create("plain")->AddComponent<Recorder>();
  Step();
  auto calls = Take();
  // Exactly one: if the insertion moved the entries of the running pass, this component could be
  // passed over or called twice.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "plain.Update"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "early2.Update"), 0);
  Step();
  calls = Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "plain.Update"), 1);
  // An assertion that stops the test, since the position compared next means something only when
  // the entry exists.
  ASSERT_EQ(std::count(calls.begin(), calls.end(), "early2.Update"), 1);
  EXPECT_LT(std::find(calls.begin(), calls.end(), "early2.Update"), std::find(calls.begin(), calls.end(), "plain.Update"));
}

TEST_F(LifecycleTest, TimeScaleZeroFreezesGameTimeAndFixedSteps) {
  auto go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  // Gets Start out of the way and moves the clocks off zero, which the last check of this test
  // relies on.
  Step();
  Take();
  engine::Time::timeScale(0.f);
  float before = engine::Time::time();
  Step(0.1f, 5);
  auto calls = Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.FixedUpdate"), 0);
  // Frames still come while game time stands still: one Update for each of the five steps.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.Update"), 5);
  EXPECT_FLOAT_EQ(engine::Time::time(), before);
  EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.f);
  // Five steps of 0.1 s make 0.5 s of unscaled time. The step taken before them pushes the total
  // above that.
  EXPECT_GT(engine::Time::unscaledTime(), 0.5f);
}

// --- Scenes -----------------------------------------------------------------------------------

class SceneTest : public LifecycleTest {
 protected:
  // Runs once for the whole suite, so the two registrations serve all of its tests. The builders
  // themselves run when a scene is loaded.
  static void SetUpTestSuite() {
    engine::Engine::RegisterScene("one", [] {
      // Awake of the first object can already see the second one.
      struct Seeker : Recorder {
        void Awake() override {
          // Called first so that "first.Awake" is recorded ahead of the two findings.
          Recorder::Awake();
          g_calls.push_back(GameObject::Find("second") ? "found second" : "no second");
          g_calls.push_back("scene " + engine::SceneManager::GetActiveSceneName());
        }
      };
      // Built before "second", so finding that one from this Awake proves that Awakes wait until
      // the whole builder has run.
      GameObject::Create("first")->AddComponent<Seeker>();
      GameObject::Create("second")->AddComponent<Recorder>();
    });
    engine::Engine::RegisterScene("two", [] { GameObject::Create("third")->AddComponent<Recorder>(); });
  }
};

TEST_F(SceneTest, LoadBuildsEverythingThenAwakesInBuildOrder) {
  LoadScene("one");
  // The new scene's name is already the active one during Awake. Unlike the build, Awake and
  // OnEnable are not split into passes: the first object finishes both before the second begins.
  EXPECT_EQ(Take(), (Calls{"first.Awake", "found second", "scene one", "first.OnEnable", "second.Awake", "second.OnEnable"}));
  Step();
  // Start is a pass of its own: both objects have started before the first Update runs.
  EXPECT_EQ(Take(), (Calls{"first.Start", "second.Start", "first.Update", "second.Update", "first.LateUpdate",
                           "second.LateUpdate"}));
}

TEST_F(SceneTest, LoadUnloadsTheSceneButKeepsSurvivors) {
  LoadScene("one");
  auto first = GameObject::Find("first");
  // Created after the load, so it belongs to scene "one" and would be unloaded with it if it were
  // not marked below.
  auto keeper = GameObject::Create("keeper");
  auto kept_child = GameObject::Create("kept child", &keeper->transform());
  engine::DontDestroyOnLoad(keeper);
  engine::DontDestroyOnLoad(kept_child);  // a child: ignored with a warning
  EXPECT_TRUE(log_.Contains("root objects"));
  // Added only now so that a destroyed keeper would leave an OnDestroy entry, which the count
  // further down rules out.
  keeper->AddComponent<Recorder>();
  Step();
  Take();
  engine::SceneManager::LoadScene("two");
  EXPECT_TRUE(first);  // takes effect at the end of the frame
  Step();
  auto calls = Take();
  // Every OnDestroy of the old scene, then the new scene's Awakes.
  auto pos = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) - calls.begin(); };
  // The position of a missing entry is calls.size(), so an OnDestroy that never came fails this
  // comparison too.
  EXPECT_LT(pos("first.OnDestroy"), pos("third.Awake"));
  EXPECT_LT(pos("second.OnDestroy"), pos("third.Awake"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "keeper.OnDestroy"), 0);
  EXPECT_FALSE(first);
  EXPECT_TRUE(keeper);
  // Survives through its parent, since its own request was ignored.
  EXPECT_TRUE(kept_child);
  EXPECT_EQ(keeper->scene(), "DontDestroyOnLoad");
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "two");
}

TEST_F(SceneTest, LastRequestOfTheFrameWinsAndAsyncReportsProgress) {
  engine::SceneManager::LoadScene("one");
  // Replaces the request made just before it. By the end of the step only "two" is active.
  engine::SceneManager::LoadScene("two");
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "two");
  // Takes a frame longer than the plain load: after the first step there is progress but the old
  // scene is still active, and the second step switches.
  auto op = engine::SceneManager::LoadSceneAsync("one");
  EXPECT_FALSE(op->isDone());
  Step();
  EXPECT_FALSE(op->isDone());
  EXPECT_GT(op->progress(), 0.f);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "two");
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.f);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "one");
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndNothingChanges) {
  LoadScene("one");
  // The name is looked up without throwing. The failure shows only in the log, and the current
  // scene stays loaded.
  engine::SceneManager::LoadScene("nowhere");
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "one");
  EXPECT_TRUE(log_.Contains("nowhere"));
}

// --- Lookups and messages ------------------------------------------------------------------------

TEST_F(LifecycleTest, FindByNameAndPathAndComponentsInChildren) {
  auto root = GameObject::Create("root");
  auto a = GameObject::Create("a", &root->transform());
  auto b = GameObject::Create("b", &a->transform());
  // A second "b", inactive and directly under the root, so that each lookup below shows whether it
  // skips inactive objects.
  auto off = GameObject::Create("b", &root->transform());
  off->SetActive(false);
  b->AddComponent<Recorder>();
  off->AddComponent<Recorder>();
  EXPECT_EQ(GameObject::Find("b"), b);
  EXPECT_EQ(GameObject::Find("root/a/b"), b);
  EXPECT_FALSE(GameObject::Find("root/x"));
  // Paths given to a transform are relative to it and leave out its own name, unlike the
  // "root/a/b" above.
  EXPECT_EQ(root->transform().Find("a/b"), &b->transform());
  EXPECT_EQ(root->transform().Find("b"), &off->transform());  // child lookup sees inactive ones
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
  // The walk goes from root to "a" to "b" and stops at the first active recorder it meets.
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), b->GetComponent<Recorder>());
  EXPECT_EQ(b->GetComponentInParent<engine::Transform>(), &b->transform());
  EXPECT_TRUE(b->GetComponent("Recorder"));
  EXPECT_TRUE(GameObject::Create("byname")->AddComponent("Recorder"));
  // An unknown type name gives an empty handle and a log entry that quotes the name. It does not
  // throw.
  EXPECT_FALSE(GameObject::Create("bad")->AddComponent("NoSuchType"));
  EXPECT_TRUE(log_.Contains("NoSuchType"));
}

TEST_F(LifecycleTest, SendMessageReachesReceiversOnly) {
  struct Receiver : engine::Component {
    std::vector<std::string> got;
    // The result tells whether the message was taken. The receiver keeps the argument as text, so
    // the test can compare it afterwards.
    bool OnMessage(std::string_view m, const engine::Value& v) override {
      if (m != "Hit") return false;
      got.push_back(v.ToString());
      return true;
    }
  };
  auto go = GameObject::Create("a");
  auto r = go->AddComponent<Receiver>();
  go->AddComponent<Recorder>();
  go->SendMessage("Hit", engine::Value(7));
  // A message that no component takes is not an error. The receiver's list must stay at one entry.
  go->SendMessage("Nobody");
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0], engine::Value(7).ToString());
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPose) {
  auto a = GameObject::Create("a");
  a->transform().position({10.f, 0.f, 0.f});
  a->transform().eulerAngles({0.f, 90.f, 0.f});
  auto b = GameObject::Create("b");
  b->transform().position({10.f, 0.f, 5.f});
  // By default the world pose is kept and the local one is worked out anew. The world offset from
  // a is (0, 0, 5), and turned into a's frame it becomes (-5, 0, 0).
  b->transform().SetParent(&a->transform());
  EXPECT_NEAR(b->transform().position().z, 5.f, 1e-4f);
  EXPECT_NEAR(b->transform().localPosition().x, -5.f, 1e-4f);  // a faces +x, so +z lies to its left
  // Moves the parent by -10 along x, and the child goes along from (10, 0, 5) to (0, 0, 5).
  a->transform().position({0.f, 0.f, 0.f});
  EXPECT_NEAR(b->transform().position().z, 5.f, 1e-4f);
  EXPECT_NEAR(b->transform().position().x, 0.f, 1e-4f);
}

TEST_F(LifecycleTest, LookAtFollowsTheConvention) {
  auto a = GameObject::Create("a");
  a->transform().LookAt(engine::Vector3(5.f, 0.f, 0.f));
  EXPECT_NEAR(a->transform().eulerAngles().y, 90.f, 1e-3f);  // heading grows clockwise from above
  // Five down and five ahead make a pitch of 45 degrees, with a forward vector of (0, -0.7071,
  // 0.7071).
  a->transform().LookAt(engine::Vector3(0.f, -5.f, 5.f));
  EXPECT_NEAR(a->transform().eulerAngles().x, 45.f, 1e-3f);  // positive pitch looks down
  EXPECT_NEAR(a->transform().forward().y, -std::sqrt(0.5f), 1e-5f);
}

// A turret reads the look it would take without taking it; the read must be the very rotation
// LookAt sets, under moved and turned parents, and must leave the pose alone.
TEST_F(LifecycleTest, LookAtLocalRotationIsWhatLookAtWouldSet) {
  using engine::Quaternion;
  using engine::Vector3;
  auto root = GameObject::Create("root");
  auto mount = GameObject::Create("mount");
  auto gun = GameObject::Create("gun");
  mount->transform().SetParent(&root->transform());
  gun->transform().SetParent(&mount->transform());
  // Offsets and turns on each level make the local rotation differ from the world one, so a read
  // that forgot the parents would show.
  mount->transform().localPosition({1.f, 2.f, -3.f});
  mount->transform().localEulerAngles({0.f, 30.f, 0.f});
  gun->transform().localPosition({0.f, 0.5f, 2.f});
  gun->transform().localEulerAngles({0.f, 200.f, 0.f});
  struct Case {
    Vector3 root_at, root_euler, target, up;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {10, 0, 5}, {0, 1, 0}},
      {{5, 0, -8}, {0, 137.5f, 0}, {-40, 2.5f, 60}, {0, 1, 0}},
      {{-3, 1, 2}, {4, 300, -2}, {0, 100, 0}, {0, 1, 0}},  // straight above: up parallel to the look
      {{0, 0, 0}, {0, 90, 0}, {3, -7, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    root->transform().position(c.root_at);
    root->transform().eulerAngles(c.root_euler);
    engine::Transform& t = gun->transform();
    // Kept for two uses: to prove that the read changed nothing and to put the pose back after the
    // case.
    const Quaternion before = t.localRotation();
    const auto stamp = t.poseStamp();
    const Quaternion read = t.LookAtLocalRotation(c.target, c.up);
    // The stamp must stand still, so code that watches it for pose changes is not woken by a mere
    // read.
    EXPECT_EQ(t.poseStamp(), stamp);
    const Quaternion after_read = t.localRotation();
    // Compares the bytes, with no tolerance. Unlike a comparison of floats this also tells 0 from
    // -0.
    EXPECT_EQ(std::memcmp(&before, &after_read, sizeof before), 0);
    t.LookAt(c.target, c.up);
    const Quaternion set = t.localRotation();
    EXPECT_EQ(std::memcmp(&read, &set, sizeof read), 0) << c.target.x;
    // Undoes the LookAt so that the next case starts from the same local rotation.
    t.localRotation(before);
  }
  // A target where the transform stands: LookAt changes nothing, the read gives the pose back.
  engine::Transform& t = gun->transform();
  const Quaternion before = t.localRotation();
  // The direction to look in has zero length here, so no rotation can be derived from it.
  const Quaternion read = t.LookAtLocalRotation(t.position());
  EXPECT_EQ(std::memcmp(&read, &before, sizeof read), 0);
  // Without a parent the read is the world look.
  auto lone = GameObject::Create("lone");
  lone->transform().position({1, 1, 1});
  // The direction is (3, 0, -4), of length 5. With no parent the local rotation is the world
  // rotation, so both calls can be compared directly.
  const Quaternion lone_read = lone->transform().LookAtLocalRotation({4, 1, -3});
  lone->transform().LookAt(Vector3(4, 1, -3));
  const Quaternion lone_set = lone->transform().localRotation();
  EXPECT_EQ(std::memcmp(&lone_read, &lone_set, sizeof lone_read), 0);
}

// The world matrix is kept between reads; every change above or at the transform must show at
// once, with the bits a fresh product of the local matrices gives.
TEST_F(LifecycleTest, KeptWorldMatrixFollowsEveryChangeInItsChain) {
  using engine::Matrix4x4;
  using engine::Transform;
  using engine::Vector3;
  auto a = GameObject::Create("a");
  auto b = GameObject::Create("b");
  auto c = GameObject::Create("c");
  auto other = GameObject::Create("other");
  b->transform().SetParent(&a->transform());
  c->transform().SetParent(&b->transform());
  b->transform().localPosition({0.f, 1.f, 2.f});
  c->transform().localPosition({0.5f, 0.f, -1.f});
  other->transform().position({7.f, 0.f, 7.f});
  other->transform().eulerAngles({0.f, 45.f, 0.f});
  // Parent first, as the engine multiplies.
  std::function<Matrix4x4(const Transform&)> fresh = [&fresh](const Transform& t) {
    // Recomputes the chain from the local values and keeps nothing. For a leaf c under b under a
    // this gives (A * B) * C. The grouping matters, because float products grouped otherwise can
    // differ in their last bits.
    const Matrix4x4 m = engine::TRS(t.localPosition(), t.localRotation(), t.localScale());
    return t.parent() ? fresh(*t.parent()) * m : m;
  };
  Transform& leaf = c->transform();
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // Changes build on one another and their order matters: moving "other" reaches the leaf only
  // because the entry before it hung the middle below it.
  const Change changes[] = {
      {"nothing", [] {}},
      {"root moved", [&] { a->transform().position({3.f, 0.f, -4.f}); }},
      {"root turned", [&] { a->transform().eulerAngles({0.f, 123.f, 0.f}); }},
      {"middle scaled", [&] { b->transform().localScale({2.f, 1.f, 0.5f}); }},
      {"middle turned in place", [&] { b->transform().Rotate(Vector3(0.f, 30.f, 0.f)); }},
      {"leaf moved", [&] { leaf.localPosition({1.f, 1.f, 1.f}); }},
      {"leaf turned", [&] { leaf.localRotation(engine::Euler(10.f, 20.f, 30.f)); }},
      {"middle reparented", [&] { b->transform().SetParent(&other->transform(), false); }},
      {"new parent moved", [&] { other->transform().Translate(Vector3(0.f, 0.f, 5.f)); }},
      {"root of the chain detached", [&] { b->transform().SetParent(nullptr, false); }},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.what);
    // Without this read there would be no kept matrix that the change could leave out of date.
    leaf.localToWorldMatrix();  // kept from here on
    ch.apply();
    const Matrix4x4 expected = fresh(leaf);
    const Matrix4x4 got = leaf.localToWorldMatrix();
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
    // The middle of the chain is checked as well, since it keeps a matrix of its own that the
    // leaf's product builds on.
    const Matrix4x4 mid = b->transform().localToWorldMatrix(), mid_expected = fresh(b->transform());
    EXPECT_EQ(std::memcmp(&mid, &mid_expected, sizeof mid), 0);
    // The kept world position likewise (TransformPoint keeps nothing).
    leaf.position();
    // Applied a second time on purpose. Rotate and Translate add up, so the middle has turned by
    // 60 degrees once its entry is through.
    ch.apply();
    const Vector3 pos = leaf.position();
    const Vector3 pos_expected = leaf.parent() ? leaf.parent()->TransformPoint(leaf.localPosition()) : leaf.localPosition();
    EXPECT_EQ(std::memcmp(&pos, &pos_expected, sizeof pos), 0);
  }
}

}  // namespace
