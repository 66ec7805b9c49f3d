/*
 * Exercises the one-at-a-time component base through a bare subclass and one with its own Awake.
 * An instance arises either from Instance() or from a component that wakes by itself, and both
 * ways are covered, along with the fate of a second copy and of an instance whose scene is
 * replaced. Removal of a copy is checked only after a Step, when the destroy has taken effect.
 */
#include "core/singleton_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

class SoundHub : public Zb::Qn::SingletonScript<SoundHub> {};

// Goes on after the base's creation step only when it became the instance, as the audio
// manager does.
class MusicHub : public Zb::Qn::SingletonScript<MusicHub> {
 public:
  void Awake() override {
    SingletonScript::Awake();
    // The base has already stored the winner, so this call returns the stored instance and does
    // not search for or make another object.
    if (Instance().get() != this) return;
    ++setups;
  }
  // Counts the Awake calls that got past the comparison. It is static and outlasts each test, so
  // SetUp zeroes it.
  static inline int setups = 0;
};

class SingletonScriptTest : public naval::testing::EngineFixture {
 protected:
  static void SetUpTestSuite() {
    engine::Engine::RegisterScene("sst_two_hubs", [] {
      // Created first, so it wakes first and becomes the instance; HubB is then the later copy.
      GameObject::Create("HubA")->AddComponent<SoundHub>();
      GameObject::Create("HubB")->AddComponent<SoundHub>();
    });
    engine::Engine::RegisterScene("sst_empty", [] { GameObject::Create("Ground"); });
    // Carries the name Instance() looks for, but no component.
    engine::Engine::RegisterScene("sst_bare_object", [] { GameObject::Create("_SoundHub"); });
  }
  void SetUp() override {
    EngineFixture::SetUp();
    MusicHub::setups = 0;
  }
  static std::size_t ObjectsNamed(const std::string& name) { return GameObject::FindAll(name).size(); }
};

TEST_F(SingletonScriptTest, InstanceMakesTheNamedObjectOnceAndReturnsTheSameComponent) {
  Ref<SoundHub> first = SoundHub::Instance();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->gameObject().name(), "_SoundHub");
  EXPECT_EQ(SoundHub::Instance(), first);
  EXPECT_EQ(ObjectsNamed("_SoundHub"), 1u);
  EXPECT_EQ(first->gameObject().GetComponents<SoundHub>().size(), 1u);
}

TEST_F(SingletonScriptTest, AnExistingObjectWithoutTheComponentGetsIt) {
  LoadScene("sst_bare_object");
  auto bare = GameObject::Find("_SoundHub");
  Ref<SoundHub> hub = SoundHub::Instance();
  // Comparing addresses shows that the scene's own object was used, not a second one of the same
  // name.
  EXPECT_EQ(&hub->gameObject(), bare.get());
  EXPECT_EQ(ObjectsNamed("_SoundHub"), 1u);
}

TEST_F(SingletonScriptTest, ALaterCopyLogsTwoLinesAndLosesOnlyItsComponent) {
  LoadScene("sst_two_hubs");
  auto a = GameObject::Find("HubA");
  auto b = GameObject::Find("HubB");
  Step();
  EXPECT_EQ(&SoundHub::Instance()->gameObject(), a.get());
  EXPECT_TRUE(b);  // the object stays
  EXPECT_FALSE(b->GetComponent<SoundHub>());
  EXPECT_TRUE(a->GetComponent<SoundHub>());

  std::vector<std::string> dev;
  for (const auto& e : log_.Entries())
    if (e.channel == "Dev") dev.push_back(e.message);
  ASSERT_EQ(dev.size(), 2u);
  // The cut at the line break keeps the comma that ends the first line of the entry.
  EXPECT_EQ(dev[0].substr(0, dev[0].find('\n')), "TInstance:HubA,");
  EXPECT_EQ(dev[1].substr(0, dev[1].find('\n')), "Destroy:HubB:SoundHub,");
  EXPECT_NE(dev[1].find("Method:Awake"), std::string::npos);
}

TEST_F(SingletonScriptTest, ASecondComponentAddedLaterIsRemovedAndTheSubclassStops) {
  Ref<MusicHub> hub = MusicHub::Instance();
  // Instance() added the component, and its Awake ran at once with the comparison already holding.
  EXPECT_EQ(MusicHub::setups, 1);
  auto other = GameObject::Create("Other");
  other->AddComponent<MusicHub>();
  // The copy's Awake has run by now, but it returned before the count.
  EXPECT_EQ(MusicHub::setups, 1);
  Step();
  EXPECT_FALSE(other->GetComponent<MusicHub>());
  EXPECT_EQ(MusicHub::Instance(), hub);
}

TEST_F(SingletonScriptTest, ASceneChangeKillsTheInstanceAndTheNextOneIsFresh) {
  LoadScene("sst_empty");
  Ref<SoundHub> old = SoundHub::Instance();
  // Held as a Ref so that it can be tested after the object is destroyed; a plain pointer would
  // dangle.
  auto old_object = Ref<GameObject>(&old->gameObject());
  // Loading the same scene again still destroys what was made in it.
  LoadScene("sst_empty");
  EXPECT_FALSE(old);
  EXPECT_FALSE(old_object);
  // The stored reference now tests false, so Instance() goes back to finding or making the object.
  Ref<SoundHub> fresh = SoundHub::Instance();
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->gameObject().name(), "_SoundHub");
  EXPECT_EQ(fresh->gameObject().scene(), "sst_empty");
}

}  // namespace
