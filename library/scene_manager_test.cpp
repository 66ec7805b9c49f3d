/*
 * Loads small registered scenes and compares the exact order of listener calls, together with the
 * log and the active scene. Listeners write lines to one global list, which SetUp clears. The
 * registered loading scene creates a component that goes on to another scene by itself, so a
 * two-scene load can be followed to its end. Objects that must hear the end of a load are kept
 * across scene changes, because a routine ends with its component.
 */
#include "library/scene_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "library/scene_loading.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Zb::Scenes::ISceneListener;
using Zb::Scenes::SceneLoading;
using Zb::Scenes::SceneManager;
using Zb::Scenes::SceneParam;
using Lines = std::vector<std::string>;

// Global, so that components created inside the scene functions can write to it and the lines
// remain after a recorder is destroyed.
Lines gLines;

// Fixed to two decimals, so that progress values compare as plain text.
std::string Progress(float p) {
  char text[32];
  std::snprintf(text, sizeof text, "progress %.2f", p);
  return text;
}

class Recorder : public engine::Component, public ISceneListener {
 public:
  bool failProgress = false;
  void OnStartLoading() override { gLines.push_back("start"); }
  void OnProgressLoading(float p) override {
    gLines.push_back(Progress(p));
    // Thrown after the line is recorded, so a failing call still shows up in the list.
    if (failProgress) throw std::runtime_error("bar broke");
  }
  // Naming the active scene shows that the end is reported only after the new scene has taken
  // over.
  void OnStopLoading() override { gLines.push_back("stop " + engine::SceneManager::GetActiveSceneName()); }
};

// A loading scene's component that records where it went.
class RecordingLoading : public SceneLoading {
 public:
  void OnStopLoading() override { gLines.push_back("loaded " + engine::SceneManager::GetActiveSceneName()); }
};

class Param : public SceneParam {
 public:
  explicit Param(int v) : value(v) {}
  int value;
};

class SceneManagerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gLines.clear();
    // The lambda copies the pointer and not the text; that is enough, because string literals last
    // for the whole program.
    for (const char* name : {"Tests/Zb/Menu", "Tests/Zb/Battle"})
      engine::Engine::RegisterScene(name, [name] { GameObject::Create(std::string(name) + " root"); });
    engine::Engine::RegisterScene("Tests/Zb/Loading", [] {
      auto loading = GameObject::Create("loading")->AddComponent<RecordingLoading>();
      loading->defaultLoading = "Tests/Zb/Menu";
      // Without this the component would go with its scene, and its routine would end before
      // OnStopLoading.
      engine::DontDestroyOnLoad(loading->gameObject());
    });
  }
  // A recorder that outlives scene loads, as a loading screen kept across them would.
  Ref<Recorder> KeptRecorder() {
    auto r = GameObject::Create("recorder")->AddComponent<Recorder>();
    engine::DontDestroyOnLoad(r->gameObject());
    return r;
  }
};

TEST_F(SceneManagerTest, ParametersArePerSceneNameAndASecondSetReplacesTheFirst) {
  auto& m = SceneManager::Instance();
  EXPECT_EQ(&m, &SceneManager::Instance());
  EXPECT_EQ(m.GetSceneParams("cao"), nullptr);
  m.SetSceneParams("cao", std::make_shared<Param>(1));
  m.SetSceneParams("cao", std::make_shared<Param>(2));
  // A null parameter still makes an entry, hence the size of 2, though a lookup cannot tell it
  // from a missing name.
  m.SetSceneParams("ri", nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<Param>(m.GetSceneParams("cao"))->value, 2);
  EXPECT_EQ(m.GetSceneParams("ri"), nullptr);
  EXPECT_EQ(m.sceneParams.size(), 2u);
}

TEST_F(SceneManagerTest, TheCurrentSceneIsNamedAndPlacedInTheGamesSceneList) {
  engine::Engine::RegisterScene("cao", [] {});
  LoadScene("cao");
  EXPECT_EQ(SceneManager::Instance().CurrentSceneName(), "cao");
  EXPECT_EQ(SceneManager::Instance().CurrentScene(), 3);
  LoadScene("Tests/Zb/Menu");
  // The scene is registered with the engine but is not in the game's list, so it has a name and no
  // place.
  EXPECT_EQ(SceneManager::Instance().CurrentScene(), -1);
}

TEST_F(SceneManagerTest, ALoadReportsItsStartEveryFramesProgressAndItsEnd) {
  auto r = KeptRecorder();
  SceneManager::Instance().LoadLevelAsync("Tests/Zb/Battle", *r, r.get());
  // Both lines are there before any frame has run: the routine goes on to its first wait within
  // the call.
  EXPECT_EQ(gLines, (Lines{"start", Progress(0.f)}));
  ASSERT_TRUE(SceneManager::Instance().Async());
  Step(1.f / 60.f, 3);
  // The frame after the call still reads 0: the load moves on at the end of each frame.
  EXPECT_EQ(gLines, (Lines{"start", Progress(0.f), Progress(0.f), Progress(0.45f), "stop Tests/Zb/Battle"}));
  EXPECT_TRUE(SceneManager::Instance().Async()->isDone());
  Step();
  // A further frame adds nothing, so the routine ended with its last call.
  EXPECT_EQ(gLines.size(), 5u);
}

TEST_F(SceneManagerTest, AFailingListenerIsLoggedEachFrameAndStillHearsTheEnd) {
  auto r = KeptRecorder();
  r->failProgress = true;
  SceneManager::Instance().LoadLevelAsync("Tests/Zb/Battle", *r, r.get());
  Step(1.f / 60.f, 3);
  EXPECT_EQ(gLines.back(), "stop Tests/Zb/Battle");
  // One failure inside the call and one in each of the next two frames; the third frame finds the
  // load done and reports the end.
  EXPECT_EQ(log_.Count("OnProgressLoading failed: bar broke"), 3u);
}

TEST_F(SceneManagerTest, TheRoutineEndsWithItsComponentAndSkipsAListenerThatIsGone) {
  // Without a listener, and on a component of the scene being replaced: the load happens, nothing is called.
  auto host = GameObject::Create("host")->AddComponent<Recorder>();
  SceneManager::Instance().LoadLevelAsync("Tests/Zb/Battle", *host);
  Step(1.f / 60.f, 3);
  // The host could listen, but it was not passed as the listener, so it is not called.
  EXPECT_TRUE(gLines.empty());
  // The scene changes although the routine's host belonged to the old one: the engine's load does
  // not depend on the routine.
  EXPECT_EQ(engine().sceneName(), "Tests/Zb/Battle");

  auto runner = KeptRecorder();
  auto listener = GameObject::Create("listener")->AddComponent<Recorder>();
  SceneManager::Instance().LoadLevelAsync("Tests/Zb/Menu", *runner, listener.get());
  EXPECT_EQ(gLines, (Lines{"start", Progress(0.f)}));
  // Only the listener goes; the runner stays, so the routine lives on and has to pass over the
  // dead listener.
  engine::Destroy(&listener->gameObject());
  Step(1.f / 60.f, 3);
  // Still just the two lines written before the listener was destroyed.
  EXPECT_EQ(gLines.size(), 2u);
  EXPECT_EQ(engine().sceneName(), "Tests/Zb/Menu");
}

TEST_F(SceneManagerTest, AnUnknownSceneIsLoggedAndTheRoutineEndsAfterTheStart) {
  auto r = KeptRecorder();
  SceneManager::Instance().LoadLevelAsync("Tests/Zb/Nowhere", *r, r.get());
  Step(1.f / 60.f, 3);
  EXPECT_EQ(gLines, (Lines{"start"}));
  EXPECT_EQ(log_.Count("no scene named \"Tests/Zb/Nowhere\""), 1u);
  // The early return finishes the routine, so it does not stay behind waiting on the kept
  // recorder.
  EXPECT_EQ(engine().coroutineCount(), 0u);
}

TEST_F(SceneManagerTest, ALoadingSceneGoesToItsDefaultUntilATwoSceneLoadSetsATarget) {
  LoadScene("Tests/Zb/Loading");
  const int unloads = engine().unloadUnusedAssetsCalls();
  // At least one release comes from the loading component's Awake; loading the scene may add
  // others.
  EXPECT_GE(unloads, 1);
  Step(1.f / 60.f, 3);
  // No target has been set so far, so the component falls back to its default scene.
  EXPECT_EQ(gLines, (Lines{"loaded Tests/Zb/Menu"}));

  gLines.clear();
  auto caller = KeptRecorder();
  SceneManager::Instance().LoadLevelAsync("Tests/Zb/Loading", "Tests/Zb/Battle", *caller);
  // Enough frames for two loads in a row: first the loading scene, then the target it goes on to.
  Step(1.f / 60.f, 8);
  // The caller passed no listener, so the only line comes from the loading scene's own component.
  EXPECT_EQ(gLines, (Lines{"loaded Tests/Zb/Battle"}));
  EXPECT_EQ(SceneManager::Instance().targetLevelName, "Tests/Zb/Battle");

  // The target stays: a later loading scene goes there again.
  gLines.clear();
  // Loaded directly and without a target, yet it goes to Battle and not to its default Menu.
  LoadScene("Tests/Zb/Loading");
  Step(1.f / 60.f, 3);
  EXPECT_EQ(gLines, (Lines{"loaded Tests/Zb/Battle"}));
}

// Takes over the load but starts none, so the scene stays where it is.
class HandledLoading : public SceneLoading {
 public:
  bool LoadingHandled() override { return true; }
};

TEST_F(SceneManagerTest, ALoadingSceneThatHandlesTheLoadItselfLoadsNothing) {
  engine::Engine::RegisterScene("Tests/Zb/OwnLoading", [] {
    // A default is given all the same, so that staying in the scene can only be due to
    // LoadingHandled.
    GameObject::Create("loading")->AddComponent<HandledLoading>()->defaultLoading = "Tests/Zb/Menu";
  });
  LoadScene("Tests/Zb/OwnLoading");
  // Three frames were enough for a load in the tests above, so one started by mistake would show
  // in the scene name.
  Step(1.f / 60.f, 3);
  EXPECT_EQ(engine().sceneName(), "Tests/Zb/OwnLoading");
}

}  // namespace
