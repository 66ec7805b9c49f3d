/*
 * Checks the scene parameter store through its public calls and through the debug lines it writes.
 * The fixture registers a few empty scenes, so that loads can run without game content. The tests
 * cover replacing, empty values, removal, the hand-off through the "Loading" entry and the reset
 * of the single instance.
 */
#include "content/scene_manager.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/reset.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Value;
using Korvel::Scenes::SceneManager;

class SceneParamsTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // "sandbox" is registered with the engine but is not in the game's scene list, which gives the
    // -1 case below.
    for (const char* name : {"Loading", "test", "ri", "sandbox"}) engine::Engine::RegisterScene(name, [] {});
  }
  SceneManager& store() { return SceneManager::GetInstance(); }
  // The debug lines the store wrote, in order.
  std::vector<std::string> DebugLines() const {
    // Other channels and levels are left out, so engine messages cannot upset the exact
    // comparisons.
    std::vector<std::string> out;
    for (const auto& e : log_.Entries())
      if (e.level == engine::LogLevel::Debug && e.channel == "SceneManager") out.push_back(e.message);
    return out;
  }
};

TEST_F(SceneParamsTest, StoringAgainReplacesTheEntryAndLogsTheCount) {
  store().SetSceneParams("test", Value::MapOf({{"alone", true}}));
  store().SetSceneParams("Loading", Value::MapOf({{"Scene", "cao"}}));
  store().SetSceneParams("test", Value(7));
  EXPECT_EQ(store().GetSceneParams("test"), Value(7));
  EXPECT_EQ(store().Count(), 2u);
  // The third store replaces "test", so the count stays at 2.
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"1", "2", "2"}));
}

TEST_F(SceneParamsTest, NoneIsStoredAsAnEntryWithoutValue) {
  store().SetSceneParams("ri", Value());
  EXPECT_TRUE(store().HasSceneParams("ri"));
  EXPECT_TRUE(store().GetSceneParams("ri").IsNone());
  EXPECT_EQ(store().Count(), 1u);
  // The scene name is logged before the count, and only for a none value.
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"ri", "1"}));
}

TEST_F(SceneParamsTest, UnknownNamesReadAsNoneAndRemoveIsHarmless) {
  store().SetSceneParams("test", Value(1));
  EXPECT_TRUE(store().GetSceneParams("cao").IsNone());
  EXPECT_FALSE(store().HasSceneParams("cao"));
  store().RemoveSceneParams("cao");
  EXPECT_EQ(store().Count(), 1u);
  store().RemoveSceneParams("test");
  // The second removal finds no entry and must do nothing.
  store().RemoveSceneParams("test");
  EXPECT_EQ(store().Count(), 0u);
  EXPECT_TRUE(store().GetSceneParams("test").IsNone());
}

TEST_F(SceneParamsTest, EntriesSurviveSceneLoadsAndTheHandOffReadsBack) {
  // The leaving scene stores the loading table; the loading screen hands "Data" on.
  store().SetSceneParams("Loading", Value::MapOf({{"Scene", "test"}, {"Data", Value::MapOf({{"alone", true}})}}));
  LoadScene("Loading");
  EXPECT_EQ(store().CurrentSceneName(), "Loading");
  EXPECT_EQ(store().CurrentScene(), 0);
  // Held by value, so the store can change while the target and payload are read from it.
  const Value table = store().GetSceneParams("Loading");
  const std::string target = table.At("Scene").AsString();
  store().SetSceneParams(target, table.At("Data"));
  LoadScene(target);

  EXPECT_EQ(store().CurrentSceneName(), "test");
  EXPECT_EQ(store().CurrentScene(), 1);
  // The new scene finds its data by asking for its own name.
  EXPECT_EQ(store().GetSceneParams(store().CurrentSceneName()), Value::MapOf({{"alone", true}}));
  EXPECT_TRUE(store().HasSceneParams("Loading")) << "the loading screen leaves its entry";

  LoadScene("sandbox");
  EXPECT_EQ(store().CurrentScene(), -1);
}

TEST_F(SceneParamsTest, OneStorePerProcessUntilTheStaticReset) {
  SceneManager* first = &SceneManager::GetInstance();
  first->SetSceneParams("test", Value(1));
  EXPECT_EQ(&SceneManager::GetInstance(), first);
  engine::StaticReset::ResetAll();
  // The reset destroyed the old store, so `first` is no longer valid and the count is read through
  // a new `GetInstance`.
  EXPECT_EQ(SceneManager::GetInstance().Count(), 0u);
}

}  // namespace
