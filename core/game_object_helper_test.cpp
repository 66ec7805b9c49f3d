/*
 * Exercises the helpers that show, layer, find and create scene objects, add components and set
 * component members by name. The fixture hands each test a cleared wake list, and BuildPanel,
 * where a test calls it, makes a four-object tree whose references are compared by identity.
 * Hull's members are registered by name once for the suite, and the by-name setters can reach only
 * what is registered there. Failures in those setters do not throw to the test; they are read back
 * from the fixture's log.
 */
#include "core/game_object_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/component_extension.h"
#include "core/component_helper.h"
#include "core/find_game_object.h"
#include "core/game_object_extension.h"
#include "core/game_object_extensions.h"
#include "core/game_object_map.h"
#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Zb::Components::ComponentHelper;

// Filled by every Woken in the order they wake; emptied in SetUp so one test's entries never reach
// the next.
std::vector<std::string> g_awakes;

class Woken : public engine::Component {
 public:
  void Awake() override { g_awakes.push_back(gameObject().name()); }
};

// Target of the by-name setters; a locked hull gives a walk over several hulls one that fails in
// the middle.
class Hull : public engine::Component {
 public:
  int hp = 0;
  int armor = 0;
  bool locked = false;
};

class HelperTest : public naval::testing::EngineFixture {
 protected:
  static void SetUpTestSuite() {
    // hp is registered as a property and armor as a field. The two kinds are looked up separately,
    // so asking for armor as a property fails.
    ComponentHelper::RegisterProperty<Hull>("hp", [](Hull& h, const engine::Value& v) {
      // Thrown before the assignment, so a refused hull keeps its old hp.
      if (h.locked) throw std::runtime_error("hull '" + h.gameObject().name() + "' is locked");
      h.hp = v.AsInt();
    });
    ComponentHelper::RegisterField<Hull>("armor", [](Hull& h, const engine::Value& v) { h.armor = v.AsInt(); });
  }
  void SetUp() override {
    EngineFixture::SetUp();
    g_awakes.clear();
  }
  // panel / {a / {a1}, b}
  void BuildPanel() {
    // a is created before b, which fixes the sibling order. The tests on wake order and on
    // stopping at a failure rely on the walk panel, a, a1, b.
    panel_ = GameObject::Create("panel");
    a_ = GameObject::Create("a", &panel_->transform());
    a1_ = GameObject::Create("a1", &a_->transform());
    b_ = GameObject::Create("b", &panel_->transform());
  }
  Ref<GameObject> panel_, a_, a1_, b_;
};

// --- showing and hiding ------------------------------------------------------------------------

TEST_F(HelperTest, SetActiveRecursiveSetsEveryOwnFlagAndPassesTheObjectOn) {
  BuildPanel();
  // Each own flag is cleared separately: switching on only the panel would leave a and a1 hidden,
  // and the check on activeInHierarchy would fail.
  a_->SetActive(false);
  a1_->SetActive(false);
  panel_->SetActive(false);
  EXPECT_EQ(GameObjectExtension::SetActiveRecursive(panel_, true), panel_);
  for (auto* g : {panel_.get(), a_.get(), a1_.get(), b_.get()}) EXPECT_TRUE(g->activeInHierarchy()) << g->name();
  GameObjectExtension::SetActiveRecursive(panel_, false);
  // The own flag is checked here, because activeInHierarchy would be false for the children as
  // soon as the panel alone was off.
  for (auto* g : {panel_.get(), a_.get(), a1_.get(), b_.get()}) EXPECT_FALSE(g->activeSelf()) << g->name();
  EXPECT_FALSE(GameObjectExtension::SetActiveRecursive(Ref<GameObject>(), true));
}

TEST_F(HelperTest, ARecursiveShowWakesTheSubtreeInHierarchyOrder) {
  BuildPanel();
  // With the panel off, the components added below cannot wake yet; a1 also has its own flag off
  // and needs the recursive call to reach it.
  panel_->SetActive(false);
  a1_->SetActive(false);
  // Added in exactly the reverse of the expected order, so a pass cannot come from the order of
  // adding.
  for (auto* g : {b_.get(), a1_.get(), a_.get(), panel_.get()}) g->AddComponent<Woken>();
  GameObjectExtension::SetActiveRecursive(panel_, true);
  EXPECT_EQ(g_awakes, (std::vector<std::string>{"panel", "a", "a1", "b"}));
}

TEST_F(HelperTest, SetLayerRecursivelyReachesEveryDepth) {
  BuildPanel();
  GameObjectHelper::SetLayerRecursively(panel_, 9);
  for (auto* g : {panel_.get(), a_.get(), a1_.get(), b_.get()}) EXPECT_EQ(g->layer(), 9);
  GameObjectHelper::SetLayerRecursively(Ref<GameObject>(), 3);  // nothing to do
}

// --- finding and creating ----------------------------------------------------------------------

TEST_F(HelperTest, FindAndFindOrNew) {
  auto given = GameObject::Create("given");
  auto named = GameObject::Create("named");
  // A given object wins without any comparison of its name: "given" comes back for "named".
  EXPECT_EQ(GameObjectHelper::Find("named", given), given);
  EXPECT_EQ(GameObjectHelper::Find("named"), named);
  EXPECT_FALSE(GameObjectHelper::Find("nowhere"));
  EXPECT_EQ(GameObjectHelper::FindOrNew("named"), named);
  auto made = GameObjectHelper::FindOrNew("made");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name(), "made");
  EXPECT_EQ(GameObjectHelper::FindOrNew("made"), made);
  EXPECT_EQ(zB::Vantle::GameObjectExtensions::FindOrNew("made"), made);
}

TEST_F(HelperTest, FindOrNewByPathMakesAChildUnderTheNameEachTimeThePathMisses) {
  BuildPanel();
  // When the path hits, the name "x" plays no part and the existing a1 comes back.
  EXPECT_EQ(GameObjectHelper::FindOrNew("x", "a/a1", panel_), a1_);
  // The new child goes directly under the panel and is called "label", not "missing". The path
  // therefore still misses on the second call, which makes another child.
  auto first = GameObjectHelper::FindOrNew("label", "a/missing", panel_);
  auto second = GameObjectHelper::FindOrNew("label", "a/missing", panel_);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->name(), "label");
  EXPECT_EQ(first->transform().parent(), &panel_->transform());
}

TEST_F(HelperTest, GetGameObjectSkipsDeadEntriesAndRemembersSceneFinds) {
  auto dead = GameObject::Create("target");
  auto unnamed = GameObject::Create("");
  // Three entries that must not match: an empty reference, an object with an empty name, and one
  // destroyed before the lookup.
  std::vector<Ref<GameObject>> list{Ref<GameObject>(), unnamed, dead};
  engine::Destroy(dead);
  // Lets the destruction take effect before another object takes the same name.
  Step();
  auto live = GameObject::Create("target");

  EXPECT_EQ(GameObjectHelper::GetGameObject("target", list), live);
  // The three useless entries stay in the list and the object found in the scene is appended: 3 +
  // 1 = 4.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.back(), live);
  // Found in the list now, even once the scene lookup would miss it.
  live->SetActive(false);
  EXPECT_EQ(GameObjectHelper::GetGameObject("target", list), live);
  EXPECT_EQ(list.size(), 4u);

  // A miss is appended as well, as an empty reference, so the list grows from 4 to 5.
  EXPECT_FALSE(GameObjectHelper::GetGameObject("nowhere", list));
  EXPECT_EQ(list.size(), 5u);
  EXPECT_FALSE(list.back());
}

TEST_F(HelperTest, RootOfAnObject) {
  BuildPanel();
  EXPECT_EQ(FindGameObject::GetRootGameObject(a1_), panel_);
  EXPECT_EQ(FindGameObject::GetRootGameObject(panel_), panel_);
  EXPECT_FALSE(FindGameObject::GetRootGameObject(Ref<GameObject>()));
}

// --- components --------------------------------------------------------------------------------

TEST_F(HelperTest, GetAddsAComponentOnlyWhenMissing) {
  auto go = GameObject::Create("ship");
  Ref<Hull> hull = ComponentHelper::Get<Hull>(go);
  ASSERT_TRUE(hull);
  EXPECT_EQ(ComponentHelper::Get<Hull>(go), hull);
  EXPECT_EQ(zB::Vantle::GameObjectExtensions::GetComponentOrNew<Hull>(go), hull);
  EXPECT_EQ(go->GetComponents<Hull>().size(), 1u);
  EXPECT_EQ(ComponentHelper::Get(go, engine::TypeRegistry::Get<Hull>()).get(), hull.get());
  EXPECT_EQ(ComponentHelper::Get(go, "Hull").get(), hull.get());
  auto bare = GameObject::Create("bare");
  EXPECT_FALSE(ComponentHelper::Get(bare, "Hull"));  // by name: nothing added
  // By type the component is added when missing, unlike the lookup by name just above.
  EXPECT_TRUE(ComponentHelper::Get(bare, engine::TypeRegistry::Get<Hull>()));
  EXPECT_FALSE(ComponentHelper::Get<Hull>(Ref<GameObject>()));
}

TEST_F(HelperTest, ChildrenByPath) {
  BuildPanel();
  // Only a1 carries a Hull, so the failed lookup on b shows that GetChild adds nothing, while
  // GetChildOrNew then does.
  a1_->AddComponent<Hull>();
  EXPECT_EQ(ComponentHelper::GetChild(panel_, "a/a1"), a1_);
  EXPECT_TRUE(ComponentHelper::GetChild<Hull>(panel_, "a/a1"));
  EXPECT_FALSE(ComponentHelper::GetChild<Hull>(panel_, "b"));
  EXPECT_TRUE(ComponentHelper::GetChildOrNew<Hull>(panel_, "b"));
  EXPECT_TRUE(b_->GetComponent<Hull>());
  // A missing child is reported, not a crash.
  EXPECT_FALSE(ComponentHelper::GetChildOrNew<Hull>(panel_, "c"));
  EXPECT_TRUE(log_.Contains("has no child at 'c'"));
}

TEST_F(HelperTest, MemberSettersAndTheirFailures) {
  BuildPanel();
  auto top = panel_->AddComponent<Hull>();
  auto first = a_->AddComponent<Hull>();
  auto locked = a1_->AddComponent<Hull>();
  auto after = b_->AddComponent<Hull>();
  // a1 is third in the walk, which leaves hulls on both sides of the failure.
  locked->locked = true;

  ComponentHelper::SetProperty<Hull>(panel_, "hp", 5);
  EXPECT_EQ(top->hp, 5);
  ComponentHelper::SetFieldInChildren<Hull>(panel_, "armor", 3);
  // The lock guards hp alone, so armor reaches all four hulls.
  for (auto& h : {top, first, locked, after}) EXPECT_EQ(h->armor, 3);

  // Stops at the failure; the ones set before it stay set.
  ComponentHelper::SetPropertyInChildren<Hull>(panel_, "hp", 8);
  // The walk sets panel and a to 8, throws at a1 and never gets to b, hence 8, 8, 0, 0.
  EXPECT_EQ(top->hp, 8);
  EXPECT_EQ(first->hp, 8);
  EXPECT_EQ(locked->hp, 0);
  EXPECT_EQ(after->hp, 0);
  EXPECT_TRUE(log_.Contains("hull 'a1' is locked"));

  // Emptied so that the count of 4 below covers just the next four calls, one entry each: unknown
  // name, field instead of property, text for a number, and no Hull on the object.
  log_.Clear();
  ComponentHelper::SetProperty<Hull>(panel_, "speed", 1);
  ComponentHelper::SetProperty<Hull>(panel_, "armor", 1);  // a field, not a property
  ComponentHelper::SetProperty<Hull>(panel_, "hp", "ten");
  ComponentHelper::SetProperty<Hull>(GameObject::Create("plain"), "hp", 1);
  EXPECT_EQ(top->hp, 8);
  EXPECT_EQ(log_.Entries().size(), 4u);
  EXPECT_TRUE(log_.Contains("no public property 'speed'"));
}

TEST_F(HelperTest, InactiveDescendantsAreSkippedBySetInChildren) {
  BuildPanel();
  auto hidden = a1_->AddComponent<Hull>();
  auto shown = b_->AddComponent<Hull>();
  // a1 keeps its own flag on, but its parent is off, and that is enough for the walk to pass it
  // by.
  a_->SetActive(false);
  ComponentHelper::SetFieldInChildren<Hull>(panel_, "armor", 4);
  EXPECT_EQ(hidden->armor, 0);
  EXPECT_EQ(shown->armor, 4);
}

TEST_F(HelperTest, ComponentExtensionGet) {
  auto go = GameObject::Create("ship");
  auto mine = GameObject::Create("other")->AddComponent<Hull>();
  // Without an object, the component passed in is what comes back.
  EXPECT_EQ(ComponentExtension::Get<Hull>(mine, Ref<GameObject>()), mine);
  // With an object, the result comes from that object even though mine is live; "ship" has no
  // Hull, so one is added.
  auto added = ComponentExtension::Get<Hull>(mine, go);
  ASSERT_TRUE(added);
  EXPECT_EQ(&added->gameObject(), go.get());
}

// --- name map ----------------------------------------------------------------------------------

TEST_F(HelperTest, GameObjectMapKeepsLiveEntriesAndReplacesDeadOnes) {
  auto one = GameObject::Create("one");
  GameObjectMap map({"one", "", "two"});
  // The empty name is dropped, while "two" gets an entry although no such object exists yet: 2
  // entries.
  EXPECT_EQ(map.goMap.size(), 2u);
  EXPECT_EQ(map.goMap.at("one"), one);
  EXPECT_FALSE(map.goMap.at("two"));
  auto two = GameObject::Create("two");
  auto other_one = GameObject::Create("one");
  // "one" is not looked up again, so the second object of that name cannot displace the first;
  // "two" held an empty reference and is now filled.
  map.SetGameObjectNames({"one", "two"});
  EXPECT_EQ(map.goMap.at("one"), one);  // still live: kept
  EXPECT_EQ(map.goMap.at("two"), two);
  (void)other_one;
}

}  // namespace
