/*
 * Checks the manager against components that write a line for each step they receive. The lines go
 * through a global pointer to the fixture's list, and the tests compare that list, or the names of
 * the registered entries, after driving frames. Step order, list edits, changes during a pass,
 * duplicates and scene loads are covered.
 */
#include "library/order_vantle_behaviour_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Lines = std::vector<std::string>;

// Lets the components reach the current fixture's lines; while it is null they write nothing.
Lines* gLines = nullptr;

// Writes "<object name>.<step>"; `onUpdate` runs inside its OrderUpdate.
class Ordered : public AbsOrderVantleBehaviour {
 public:
  void OrderAwake() override { Write("awake"); }
  void OrderStart() override { Write("start"); }
  void OrderUpdate() override {
    Write("update");
    if (onUpdate) onUpdate();
  }
  void OrderLateUpdate() override { Write("late"); }
  void OrderOnDestroy() override { Write("destroy"); }
  std::function<void()> onUpdate;

 private:
  void Write(const std::string& step) {
    if (gLines) gLines->push_back(gameObject().name() + "." + step);
  }
};

class OrderedUpdatesTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gLines = &lines_;
  }
  void TearDown() override {
    // The base tear-down comes first, while the pointer is still set, so steps that it triggers
    // can write. The pointer is then cleared before lines_ goes away with the fixture.
    EngineFixture::TearDown();
    gLines = nullptr;
  }
  Ref<AbsOrderVantleBehaviour> Make(const std::string& name) { return GameObject::Create(name)->AddComponent<Ordered>(); }
  // Names of the listed entries, "-" for an empty or dead one.
  Lines Names(const OrderVantleBehaviourManager& m) {
    Lines out;
    for (auto& r : m.orderVantleBehaviours) out.push_back(r ? r->gameObject().name() : "-");
    return out;
  }
  // Clears the lines first, so the result holds one frame's steps and nothing earlier.
  Lines Frame() {
    lines_.clear();
    Step();
    return lines_;
  }

  Lines lines_;
};

TEST_F(OrderedUpdatesTest, TheManagerCallsEachStepInListOrder) {
  auto a = Make("a"), b = Make("b");
  auto go = GameObject::Create("host");
  // Inactive while it is built, so that Awake waits until the list is filled; otherwise the awake
  // pass would find it empty.
  go->SetActive(false);
  auto m = go->AddComponent<OrderVantleBehaviourManager>();
  m->orderVantleBehaviours = {b, nullptr, a};  // as set on the scene object
  go->SetActive(true);
  EXPECT_EQ(lines_, (Lines{"b.awake", "a.awake"}));
  // The manager's first frame runs a whole pass for each step: both starts, then both updates,
  // then both late updates. The empty middle entry adds no line.
  EXPECT_EQ(Frame(), (Lines{"b.start", "a.start", "b.update", "a.update", "b.late", "a.late"}));
  EXPECT_EQ(Frame(), (Lines{"b.update", "a.update", "b.late", "a.late"}));
  lines_.clear();
  engine::Destroy(go);
  Step();
  EXPECT_EQ(lines_, (Lines{"b.destroy", "a.destroy"}));
}

TEST_F(OrderedUpdatesTest, RegisteringAndOrdering) {
  auto m = OrderVantleBehaviourManager::Instance();
  EXPECT_EQ(m->gameObject().name(), "_OrderVantleBehaviourManager");
  auto a = Make("a"), b = Make("b"), c = Make("c");
  m->Register(a);
  m->Register(b);
  // Inserting at 0 pushes the others back: [a, b] becomes [c, a, b].
  m->Register(c, 0);
  m->Register(a);
  m->Register(a, 2);  // already listed: nothing
  EXPECT_EQ(Names(*m), (Lines{"c", "a", "b"}));
  EXPECT_EQ(m->GetOrder(b), 2);
  EXPECT_EQ(m->GetOrder(Make("stranger")), -1);
  EXPECT_EQ(m->GetItem(0), c);
  EXPECT_FALSE(m->GetItem(-1));
  EXPECT_FALSE(m->GetItem(3));

  m->ChangeOrder(b, 0);
  EXPECT_EQ(Names(*m), (Lines{"b", "c", "a"}));
  m->ChangeOrder(0, 2);  // positions counted after the removal
  EXPECT_EQ(Names(*m), (Lines{"c", "a", "b"}));
  m->ChangeOrder(5, 0);  // nothing to move
  // Taking out entry 0 leaves two, so 9 lies outside 0..2 and the entry goes back to position 0.
  m->ChangeOrder(0, 9);  // nowhere to go: stays, logged
  // The component form looks up position 1 and then fails the same range check, so a stays between
  // c and b.
  m->ChangeOrder(a, -1);
  // An unlisted component is refused as well: 7 is beyond the list's three entries.
  m->Register(Make("d"), 7);
  EXPECT_EQ(Names(*m), (Lines{"c", "a", "b"}));
  EXPECT_TRUE(log_.Contains("outside"));
  m->Unregister(a);
  // The second removal finds nothing and changes nothing.
  m->Unregister(a);
  EXPECT_EQ(Names(*m), (Lines{"c", "b"}));
  EXPECT_EQ(Frame(), (Lines{"c.start", "b.start", "c.update", "b.update", "c.late", "b.late"}));
}

TEST_F(OrderedUpdatesTest, ChangesDuringAPassAndDestroyedEntries) {
  auto m = OrderVantleBehaviourManager::Instance();
  auto a = Make("a"), b = Make("b"), c = Make("c"), late = Make("late");
  m->Register(a);
  m->Register(b);
  m->Register(c);
  // Gets the start pass over with, so the frame compared below holds only updates and late
  // updates.
  Step();
  // Appended during the pass: called in it. Removing itself moves the next entry into its place,
  // which then waits for the next pass.
  a.As<Ordered>()->onUpdate = [&] {
    m->Register(late);
    m->Unregister(a);
    a.As<Ordered>()->onUpdate = nullptr;
  };
  lines_.clear();
  Step();
  // After a's update the list is [b, c, late] and the index moves to 1, so c and late run and b is
  // passed over. The late pass then begins again at b.
  EXPECT_EQ(lines_, (Lines{"a.update", "c.update", "late.update", "b.late", "c.late", "late.late"}));

  engine::Destroy(&b->gameObject());
  Step();
  EXPECT_EQ(m->orderVantleBehaviours.size(), 3u);  // a dead entry stays listed
  // The dead entry still takes up position 0, but the pass goes on to the live ones behind it.
  EXPECT_EQ(Frame(), (Lines{"c.update", "late.update", "c.late", "late.late"}));
}

TEST_F(OrderedUpdatesTest, ADuplicateManagerStillAwakesItsOwnListOnce) {
  auto first = OrderVantleBehaviourManager::Instance();
  auto a = Make("a");
  auto go = GameObject::Create("second");
  go->SetActive(false);
  auto second = go->AddComponent<OrderVantleBehaviourManager>();
  // Only the duplicate lists a; the first manager's list is empty. An update line for a could
  // therefore come only from the duplicate.
  second->orderVantleBehaviours = {a};
  go->SetActive(true);
  EXPECT_EQ(lines_, (Lines{"a.awake"}));
  EXPECT_EQ(OrderVantleBehaviourManager::Instance(), first);
  Step(1.f / 60, 2);
  for (const auto& line : lines_) EXPECT_NE(line, "a.update");
}

TEST_F(OrderedUpdatesTest, TheManagerDoesNotSurviveASceneLoad) {
  auto m = OrderVantleBehaviourManager::Instance();
  m->Register(Make("a"));
  Step();
  engine::Engine::RegisterScene("OrderedScene", [] {});
  LoadScene("OrderedScene");
  // The reference turns false once its object has gone with the old scene.
  EXPECT_FALSE(m);
  EXPECT_TRUE(Frame().empty());
}

}  // namespace
