/*
 * Tests the singleton base through a small ClickHub type placed in registered scenes. Each test
 * loads a scene with one or more hubs, then checks which component or object is left, and whether
 * it outlives the next scene load. The scenes are registered once for the suite and loaded by
 * name.
 */
#include "core/vantle_singleton_script.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

class ClickHub : public zB::Vantle::SingletonScript<ClickHub> {};

struct Placed {
  const char* name;
  bool dont_destroy;
  bool destroy_object;
};

// Builds one object per entry, each with a ClickHub set up as a scene would place it.
void Place(std::initializer_list<Placed> items) {
  for (const auto& p : items) {
    // The flags are set after AddComponent, so these tests rely on Awake running only once the
    // scene's builder has set them.
    auto hub = GameObject::Create(p.name)->AddComponent<ClickHub>();
    hub->IsDontDestroy = p.dont_destroy;
    hub->IsDestroyGameObject = p.destroy_object;
  }
}

class VantleSingletonScriptTest : public naval::testing::EngineFixture {
 protected:
  static void SetUpTestSuite() {
    engine::Engine::RegisterScene("vss_copies", [] {
      Place({{"First", false, false}, {"KeepsObject", false, false}, {"LosesObject", false, true}});
    });
    engine::Engine::RegisterScene("vss_kept", [] { Place({{"Kept", true, false}, {"KeptCopy", true, false}}); });
    engine::Engine::RegisterScene("vss_empty", [] { GameObject::Create("Ground"); });
  }
};

TEST_F(VantleSingletonScriptTest, DuplicatesLoseTheirComponentOrTheirObjectSilently) {
  LoadScene("vss_copies");
  // Both references are taken before the frame runs, so the check on loses shows the reference
  // turning false once its object is destroyed.
  auto keeps = GameObject::Find("KeepsObject");
  auto loses = GameObject::Find("LosesObject");
  Step();
  EXPECT_EQ(ClickHub::Instance()->gameObject().name(), "First");
  ASSERT_TRUE(keeps);
  EXPECT_FALSE(keeps->GetComponent<ClickHub>());
  EXPECT_FALSE(loses);
  // An entry on any other channel would mean that removing the duplicates was logged.
  for (const auto& e : log_.Entries())
    EXPECT_EQ(e.channel, "engine") << e.message;  // the engine's own scene-load line only
}

TEST_F(VantleSingletonScriptTest, DontDestroyKeepsTheInstanceAndADuplicatesObjectAcrossLoads) {
  LoadScene("vss_kept");
  Ref<ClickHub> kept = ClickHub::Instance();
  auto copy = GameObject::Find("KeptCopy");
  LoadScene("vss_empty");
  Step();
  EXPECT_TRUE(kept);
  EXPECT_EQ(ClickHub::Instance(), kept);
  EXPECT_EQ(kept->gameObject().scene(), "DontDestroyOnLoad");
  // Awake marks the object after it has destroyed the duplicate component, so the flag reaches the
  // copy's object as well.
  ASSERT_TRUE(copy);  // its component went, its object stays for good
  EXPECT_FALSE(copy->GetComponent<ClickHub>());
  EXPECT_EQ(copy->scene(), "DontDestroyOnLoad");
}

TEST_F(VantleSingletonScriptTest, WithoutDontDestroyTheInstanceDiesWithItsSceneAndIsRemadeOnDemand) {
  LoadScene("vss_copies");
  Ref<ClickHub> old = ClickHub::Instance();
  LoadScene("vss_empty");
  // The static reference goes false in the same way, which makes Instance build a new object named
  // from "_" and the type's short name.
  EXPECT_FALSE(old);
  Ref<ClickHub> fresh = ClickHub::Instance();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->gameObject().name(), "_ClickHub");
  EXPECT_EQ(GameObject::FindAll("_ClickHub").size(), 1u);
  EXPECT_EQ(ClickHub::Instance(), fresh);
}

}  // namespace
