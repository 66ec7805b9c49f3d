/*
 * Loads small registered scenes to check that persistent objects outlive scene loads while later
 * duplicates are destroyed, both for the one-instance component and for the one-per-key component.
 */
#include "core/dont_destroy.h"

#include <gtest/gtest.h>

#include "core/dont_destroy_this.h"
#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

class Keeper : public Zb::Qn::DontDestroy<Keeper> {};

// The key is assigned after AddComponent returns, so Awake has to run later than that; otherwise
// every object would claim the same default key.
void Tagged(const char* name, const char* key) { GameObject::Create(name)->AddComponent<DontDestroyThis>()->key = key; }

class DontDestroyTest : public naval::testing::EngineFixture {
 protected:
  static void SetUpTestSuite() {
    engine::Engine::RegisterScene("ddt_keeper", [] { GameObject::Create("SceneKeeper")->AddComponent<Keeper>(); });
    engine::Engine::RegisterScene("ddt_tagged", [] {
      Tagged("Music", "music");
      Tagged("MusicCopy", "music");
      Tagged("Net", "net");
    });
    engine::Engine::RegisterScene("ddt_empty", [] { GameObject::Create("Ground"); });
  }
};

TEST_F(DontDestroyTest, TheInstanceSurvivesLoadsAndALaterCopyDestroysItsObject) {
  Ref<Keeper> keeper = Keeper::GetInstance();
  EXPECT_EQ(keeper->gameObject().name(), "_DontDestroy");
  EXPECT_EQ(Keeper::GetInstance(), keeper);
  LoadScene("ddt_keeper");
  // Taken before Step and tested after it: a Ref turns false once its object is destroyed.
  auto copy = GameObject::Find("SceneKeeper");
  Step();
  EXPECT_TRUE(keeper);
  EXPECT_FALSE(copy);
  EXPECT_EQ(keeper->gameObject().scene(), "DontDestroyOnLoad");
  EXPECT_TRUE(log_.Contains("Destroy:SceneKeeper:Keeper,\n File:"));
}

TEST_F(DontDestroyTest, OneObjectPerKeyAcrossEveryLoad) {
  LoadScene("ddt_tagged");
  // Music is created before MusicCopy, so it claims the key "music" and the copy goes.
  auto music = GameObject::Find("Music");
  auto net = GameObject::Find("Net");
  Step();
  EXPECT_FALSE(GameObject::Find("MusicCopy"));
  for (int i = 0; i < 2; ++i) {
    LoadScene("ddt_tagged");
    Step();
    EXPECT_TRUE(music);
    EXPECT_TRUE(net);
    EXPECT_EQ(GameObject::FindAll("Music").size(), 1u);
    EXPECT_EQ(GameObject::FindAll("Net").size(), 1u);
    EXPECT_EQ(GameObject::FindAll("MusicCopy").size(), 0u);
  }
  // Three loads, but still just the keys "music" and "net".
  EXPECT_EQ(DontDestroyThis::caches().size(), 2u);
}

}  // namespace
