// The per-frame steps of components that start late (pooled objects woken one by one, objects
// switched on by another component) run in execution order, then creation order, like the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Shared log of the run: each step appends the object's name and the step, so the order of the
// entries is the order in which the engine made the calls. Waker and Toggler write to it too.
std::vector<std::string> g_steps;

class Stepper : public engine::Component {
 public:
  void FixedUpdate() override { g_steps.push_back(name() + ".Fixed"); }
  void Update() override { g_steps.push_back(name() + ".Update"); }
  void LateUpdate() override { g_steps.push_back(name() + ".Late"); }
};
// Types of their own, because execution order is registered per type. They inherit the logging
// steps unchanged.
struct EarlyStepper : Stepper {};
struct LateStepper : Stepper {};

using Steps = std::vector<std::string>;

class StepOrderTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // EarlyStepper gets -50 and LateStepper 50. Plain Stepper is not registered here, and the
    // tests expect it to run between the two.
    engine::TypeRegistry::Register<EarlyStepper>(-50);
    engine::TypeRegistry::Register<LateStepper>(50);
    g_steps.clear();
  }
  // A pooled object: made switched off, so that it neither awakes nor starts.
  template <class T = Stepper>
  Ref<GameObject> Pooled(const std::string& name) {
    auto go = GameObject::Create(name);
    // Switched off before the component is added, so that the component arrives on an object that
    // is already inactive.
    go->SetActive(false);
    go->AddComponent<T>();
    return go;
  }
  // The Update calls of one 0.02 s frame (one fixed step).
  Steps Frame() {
    // Cleared before the step, so the result covers this frame alone; afterwards g_steps still
    // holds the frame's Fixed and Late entries.
    g_steps.clear();
    Step(0.02f);
    Steps updates;
    // ".Update" is 7 characters long: "a.Update" yields "a", while "late.Late" ends in "te.Late"
    // and is dropped.
    for (const std::string& s : g_steps)
      if (s.size() > 7 && s.compare(s.size() - 7, 7, ".Update") == 0) updates.push_back(s.substr(0, s.size() - 7));
    return updates;
  }
};

struct WakeCase {
  const char* name;
  std::vector<int> wake_order;  // indices into a, b, c, d, one per frame
};

TEST_F(StepOrderTest, PooledObjectsWokenInAnyOrderStepInCreationOrder) {
  const WakeCase cases[] = {
      {"in creation order", {0, 1, 2, 3}},
      {"reversed", {3, 2, 1, 0}},
      {"middle first", {2, 0, 3, 1}},
  };
  for (const WakeCase& c : cases) {
    std::vector<Ref<GameObject>> pool = {Pooled("a"), Pooled("b"), Pooled("c"), Pooled("d")};
    EXPECT_TRUE(Frame().empty()) << c.name;
    std::vector<std::string> awake;
    for (int i : c.wake_order) {
      pool[static_cast<std::size_t>(i)]->SetActive(true);
      awake.push_back(pool[static_cast<std::size_t>(i)]->name());
      // Sorting turns wake order into creation order. For "middle first" the frames must give c,
      // then a c, then a c d, then a b c d.
      std::sort(awake.begin(), awake.end());  // a..d were made in name order
      EXPECT_EQ(Frame(), awake) << c.name;
    }
    // The next case makes new objects with the same names and expects an empty first frame, so the
    // old ones must be gone by then.
    for (auto& go : pool) engine::Destroy(go);
    Step();
  }
}

// The objects are created and woken in the reverse of the expected order, so neither creation nor
// wake order could give these results.
TEST_F(StepOrderTest, ExecutionOrderOutranksCreationForLateStarters) {
  auto late = Pooled<LateStepper>("late");
  auto plain = Pooled("plain");
  auto early = Pooled<EarlyStepper>("early");
  late->SetActive(true);
  EXPECT_EQ(Frame(), (Steps{"late"}));
  plain->SetActive(true);
  EXPECT_EQ(Frame(), (Steps{"plain", "late"}));
  early->SetActive(true);
  EXPECT_EQ(Frame(), (Steps{"early", "plain", "late"}));
  // Every step list keeps that order, not only Update.
  g_steps.clear();
  // The log is grouped by step: all Fixed entries, then all Update, then all Late, with the same
  // order inside each group.
  Step(0.02f);
  EXPECT_EQ(g_steps, (Steps{"early.Fixed", "plain.Fixed", "late.Fixed", "early.Update", "plain.Update", "late.Update",
                            "early.Late", "plain.Late", "late.Late"}));
}

TEST_F(StepOrderTest, SwitchedOffAndOnAgainKeepsItsPlace) {
  auto a = Pooled("a");
  auto b = Pooled("b");
  auto c = Pooled("c");
  for (auto* go : {&a, &b, &c}) (*go)->SetActive(true);
  EXPECT_EQ(Frame(), (Steps{"a", "b", "c"}));
  // When b returns it must stand between a and c again; being appended at the end would give a, c,
  // b.
  b->SetActive(false);
  EXPECT_EQ(Frame(), (Steps{"a", "c"}));
  b->SetActive(true);
  EXPECT_EQ(Frame(), (Steps{"a", "b", "c"}));
  // The same check through the component's own enabled flag, with the object left active.
  a->GetComponent<Stepper>()->enabled(false);
  EXPECT_EQ(Frame(), (Steps{"b", "c"}));
  a->GetComponent<Stepper>()->enabled(true);
  EXPECT_EQ(Frame(), (Steps{"a", "b", "c"}));
}

// Switches on the objects it is given during its first Update.
class Waker : public engine::Component {
 public:
  std::vector<Ref<GameObject>> targets;
  void Update() override {
    g_steps.push_back(name() + ".Update");
    for (auto& t : targets) t->SetActive(true);
    // Emptied after the first Update, so later frames switch nothing on.
    targets.clear();
  }
};

TEST_F(StepOrderTest, ObjectsSwitchedOnDuringUpdateStartNextFrameInOrder) {
  auto before = Pooled("a_before");
  auto waker = GameObject::Create("m_waker")->AddComponent<Waker>();
  auto after = Pooled("z_after");
  // Listed against creation order, so the a_before, m_waker, z_after result cannot come from the
  // order of the SetActive calls.
  waker->targets = {after, before};
  EXPECT_EQ(Frame(), (Steps{"m_waker"}));  // switched on now; they start next frame
  EXPECT_EQ(Frame(), (Steps{"a_before", "m_waker", "z_after"}));
}

TEST_F(StepOrderTest, ClonesOfAPooledTemplateStepInCloneOrder) {
  auto original = Pooled("shell");
  std::vector<Ref<GameObject>> clones;
  for (int i = 0; i < 3; ++i) clones.push_back(engine::Instantiate(*original));
  for (int i = 0; i < 3; ++i) clones[static_cast<std::size_t>(i)]->name("shell" + std::to_string(i));
  // Woken 2 before 0, yet shell0 must step first. The template itself stays off and so appears in
  // no list.
  clones[2]->SetActive(true);
  clones[0]->SetActive(true);
  EXPECT_EQ(Frame(), (Steps{"shell0", "shell2"}));
  clones[1]->SetActive(true);
  EXPECT_EQ(Frame(), (Steps{"shell0", "shell1", "shell2"}));
}

// Runs `action` during its next Update.
class Toggler : public engine::Component {
 public:
  std::function<void()> action;
  void Update() override {
    g_steps.push_back(name() + ".Update");
    // The callback is moved out before it is called and the member then set to null, so each
    // action runs once; with no action set, the Update only logs.
    if (auto a = std::move(action)) a();
    action = nullptr;
  }
};

struct ToggleCase {
  const char* name;
  std::vector<std::string> off_before;  // switched off a frame ahead
  // Receives a lookup from object name to its Stepper, so the table can name objects that are
  // created later, for each case.
  std::function<void(std::function<Ref<Stepper>(const char*)>)> during;  // run in b's Update
  Steps this_frame, next_frame;
};

// The action runs in b's Update, when a has already stepped and c and d are still to come. Changes
// to c or d therefore count in the same frame, changes to a only in the next.
TEST_F(StepOrderTest, ComponentsToggledDuringTheWalkRunWhereTheyStand) {
  auto enable = [](const char* who, bool on) {
    return [who, on](std::function<Ref<Stepper>(const char*)> get) { get(who)->enabled(on); };
  };
  const ToggleCase cases[] = {
      {"enabled ahead of the walk", {"c"}, enable("c", true), {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"enabled behind the walk", {"a"}, enable("a", true), {"b", "c", "d"}, {"a", "b", "c", "d"}},
      {"enabled behind and ahead", {"a", "c"},
       [](auto get) {
         get("c")->enabled(true);
         get("a")->enabled(true);
       },
       {"b", "c", "d"}, {"a", "b", "c", "d"}},
      {"disabled ahead of the walk", {}, enable("c", false), {"a", "b", "d"}, {"a", "b", "d"}},
      {"disabled behind the walk", {}, enable("a", false), {"a", "b", "c", "d"}, {"b", "c", "d"}},
      {"disabled and enabled again ahead", {},
       [](auto get) {
         get("c")->enabled(false);
         get("c")->enabled(true);
       },
       {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"disabled and enabled again behind", {},
       [](auto get) {
         get("a")->enabled(false);
         get("a")->enabled(true);
       },
       {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"switched off behind, on ahead", {"d"},
       [](auto get) {
         get("a")->gameObject().SetActive(false);
         get("d")->enabled(true);
       },
       {"a", "b", "c", "d"}, {"b", "c", "d"}},
      {"destroyed ahead of the walk", {},
       [](auto get) { engine::Destroy(get("c")->gameObject()); }, {"a", "b", "d"}, {"a", "b", "d"}},
  };
  for (const ToggleCase& c : cases) {
    auto a = GameObject::Create("a")->AddComponent<Stepper>();
    auto b = GameObject::Create("b")->AddComponent<Toggler>();
    auto cc = GameObject::Create("c")->AddComponent<Stepper>();
    auto d = GameObject::Create("d")->AddComponent<Stepper>();
    auto get = [&](const char* who) -> Ref<Stepper> {
      // Any name but "a" and "c" gives d; b is not offered, since it carries a Toggler and not a
      // Stepper.
      return std::string(who) == "a" ? a : std::string(who) == "c" ? cc : d;
    };
    EXPECT_EQ(Frame(), (Steps{"a", "b", "c", "d"})) << c.name;
    for (const std::string& who : c.off_before) get(who.c_str())->enabled(false);
    Frame();  // the walk leaves out the ones switched off
    // Captures by reference; c and get both outlive the two frames below.
    b->action = [&] { c.during(get); };
    EXPECT_EQ(Frame(), c.this_frame) << c.name;
    EXPECT_EQ(Frame(), c.next_frame) << c.name;
    for (auto* go : {&a->gameObject(), &b->gameObject()}) engine::Destroy(*go);
    // The last case has already destroyed c during the walk, so its reference is tested first.
    if (cc) engine::Destroy(cc->gameObject());
    engine::Destroy(d->gameObject());
    Step();
  }
}

}  // namespace
