/*
 * Runs the real AudioManager through scene loads, setting changes and game events, and judges it
 * by the sound objects found by name and by the log of started sounds. One scene builder serves
 * several scene names, because the name is what decides the music. Most tests first enter a scene
 * and wait until the effects are registered, since before that the effect calls have nothing to
 * play. The sound objects outlive the scenes, so a test can compare them across loads and across
 * managers.
 */
#include "core/audio_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "content/my_environment.h"
#include "assets/templates/audio_templates.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::AudioListener;
using engine::AudioLog;
using engine::AudioSource;
using engine::GameObject;
using engine::Ref;
using Korvel::Constant::MyEnvironment;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Used for five scene names, so these scenes differ only in the name that Begin reads.
void AudioScene() {
  GameObject::Create("Ground");
  GameObject::Create("AudioManager")->AddComponent<AudioManager>();
}

// The 42 registered names in registration order.
std::vector<std::string> AllSounds() {
  // Six names here, thirty in the loop and six at the end make 42. The loop goes through the three
  // pools index by index, as DelayGoto does.
  std::vector<std::string> out{"Music_Win", "Music_Fail", "Music_Menu", "Music_matching", "Music_Game", "Effect_button"};
  for (int i = 0; i < 10; ++i) {
    out.push_back("Effect_fire" + std::to_string(i));
    out.push_back("Effect_water" + std::to_string(i));
    out.push_back("Effect_baozha" + std::to_string(i));
  }
  for (const char* n : {"Effect_die", "Effect_yulei", "Effect_begin_0", "Effect_begin_1", "Effect_upgrade",
                        "Effect_mission_complete"})
    out.push_back(n);
  return out;
}

// PlayingMusic reports in this order, whichever music started first, so expected lists must be
// written the same way.
const std::vector<std::string> kMusics{"Music_Win", "Music_Fail", "Music_Menu", "Music_matching", "Music_Game"};

class AudioManagerTest : public naval::testing::EngineFixture {
 protected:
  // Templates and scene builders are registered once for the whole suite; the single tests only
  // load scenes by name.
  static void SetUpTestSuite() {
    assets::RegisterAudioTemplates();
    for (const char* name : {"Loading", "test", "cao", "ri", "freshman"}) engine::Engine::RegisterScene(name, AudioScene);
    // Two managers in one scene, to see what becomes of the second.
    engine::Engine::RegisterScene("menu_twice", [] {
      GameObject::Create("AudioManager")->AddComponent<AudioManager>();
      GameObject::Create("SecondAudio")->AddComponent<AudioManager>();
    });
    // Has no manager, which shows what remains when the last one goes with its scene.
    engine::Engine::RegisterScene("plain", [] { GameObject::Create("Ground"); });
  }

  static Ref<AudioManager> Live() { return AudioManager::Instance(); }
  static MyEnvironment& Env() { return MyEnvironment::GetInstance(); }
  static Ref<AudioSource> Sound(const std::string& name) {
    auto go = GameObject::Find(name);
    return go ? go->GetComponent<AudioSource>() : Ref<AudioSource>{};
  }
  // Asks the sound objects and not a manager, so it also works in a scene without one.
  static std::vector<std::string> PlayingMusic() {
    std::vector<std::string> out;
    for (const auto& m : kMusics)
      if (auto s = Sound(m); s && s->isPlaying()) out.push_back(m);
    return out;
  }
  // Needs a live manager and living sources, as both are dereferenced without a test.
  static std::vector<std::string> Registered() {
    std::vector<std::string> out;
    for (const auto& s : Live()->audioSources) out.push_back(s->gameObject().name());
    return out;
  }
  // Objects started so far whose clip name begins with `prefix`.
  static std::vector<std::string> Starts(const std::string& prefix = "") {
    // Filters by clip name but returns object names. A pooled copy such as "Effect_fire1" keeps
    // the clip "Effect_fire", so the stem selects the whole pool; the empty prefix selects every
    // start.
    std::vector<std::string> out;
    for (const auto& e : AudioLog::Current().entries())
      if (e.clip.rfind(prefix, 0) == 0) out.push_back(e.object);
    return out;
  }
  // Counts the direct children of the root, and gives 0 while no sound has been made.
  static std::size_t SoundObjects() {
    auto root = GameObject::Find(AudioManager::kSoundRoot);
    return root ? root->transform().childCount() : 0;
  }
  // Loads the scene and lets the effects register.
  void Enter(const std::string& scene) {
    // DelayGoto waits 1 s, so 1.1 s leaves a small margin for the frame in which it goes on.
    LoadScene(scene);
    StepSeconds(1.1f);
  }
};

// --- Registration -------------------------------------------------------------------------------

TEST_F(AudioManagerTest, RegistersTheMusicsAtOnceAndTheEffectsASecondLater) {
  LoadScene("test");
  const auto all = AllSounds();
  ASSERT_EQ(all.size(), 42u);
  EXPECT_THAT(Registered(), ElementsAreArray(all.begin(), all.begin() + 5));
  // At 0.9 s the wait is still running; the further 0.2 s below takes the clock past it.
  StepSeconds(0.9f);
  EXPECT_EQ(Registered().size(), 5u);
  StepSeconds(0.2f);
  EXPECT_THAT(Registered(), ElementsAreArray(all));

  // One object per sound, all under the surviving root, none playing on its own.
  auto root = GameObject::Find(AudioManager::kSoundRoot);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->scene(), "DontDestroyOnLoad");
  // Exactly 42 also means that no copy was left behind under a bare pool name such as
  // "Effect_fire".
  EXPECT_EQ(SoundObjects(), 42u);
  for (const auto& name : all) {
    EXPECT_EQ(GameObject::FindAll(name).size(), 1u) << name;
    EXPECT_EQ(Sound(name)->transform().parent(), &root->transform()) << name;
  }
  EXPECT_THAT(Starts(), ElementsAre("Music_Menu"));
  // Renaming a pooled copy changes the object, not its clip.
  EXPECT_EQ(Sound("Effect_fire3")->clip()->name(), "Effect_fire");
}

TEST_F(AudioManagerTest, EffectCopiesAreReusedAcrossSceneLoads) {
  Enter("test");
  // Equal instance ids prove that the very same sources were registered again, which equal names
  // alone would not.
  std::vector<std::int64_t> ids;
  for (const auto& s : Live()->audioSources) ids.push_back(s->GetInstanceID());

  // The loading scene is included because its manager registers sounds like the others; it merely
  // chooses no music.
  for (const char* scene : {"cao", "ri", "Loading", "test"}) {
    Enter(scene);
    std::vector<std::int64_t> again;
    for (const auto& s : Live()->audioSources) again.push_back(s->GetInstanceID());
    EXPECT_EQ(again, ids) << scene;
    EXPECT_EQ(SoundObjects(), 42u) << scene;
  }
  for (const auto& name : AllSounds()) EXPECT_EQ(GameObject::FindAll(name).size(), 1u) << name;

  // The counter belongs to the manager, and this scene has a new one, so the rotation starts again
  // at copy 1.
  Live()->Fire();
  EXPECT_EQ(Starts("Effect_fire"), std::vector<std::string>{"Effect_fire1"});
}

TEST_F(AudioManagerTest, GetAudioWithoutObjectOrTemplateGivesNone) {
  Enter("test");
  EXPECT_FALSE(Live()->getAudio("Effect_missing"));
  // The message contains the template path that was tried. An empty name returns before both the
  // search and the logging, which the cleared log shows below.
  EXPECT_TRUE(log_.Contains("Audio/Effect_missing"));
  log_.Clear();
  EXPECT_FALSE(Live()->getAudio(""));
  EXPECT_FALSE(log_.Contains("getAudio"));
  EXPECT_EQ(Live()->getAudio("Music_Menu"), Sound("Music_Menu"));
  // Neither the failed lookups nor the one that found an existing object added anything under the
  // root.
  EXPECT_EQ(SoundObjects(), 42u);
}

// --- Scene music --------------------------------------------------------------------------------

TEST_F(AudioManagerTest, MusicFollowsTheSceneOneAtATime) {
  // The stages run in sequence on one engine, so each starts with whatever music the one before
  // left playing.
  struct Stage {
    const char* what;
    const char* scene;  // nullptr: the online matchmaking ends
    std::vector<std::string> playing;
  };
  const std::vector<Stage> stages{
      {"Loading first", "Loading", {}},
      {"lobby", "test", {"Music_Menu"}},
      {"Loading keeps the menu music", "Loading", {"Music_Menu"}},
      {"mission", "cao", {"Music_Game"}},
      {"online matching", "ri", {"Music_matching"}},
      {"matching over", nullptr, {"Music_Game"}},
      {"back to the lobby", "test", {"Music_Menu"}},
      {"tutorial", "freshman", {"Music_Game"}},
  };
  for (const auto& stage : stages) {
    if (stage.scene)
      LoadScene(stage.scene);
    else
      Live()->MathingOver();
    // Checked right after the change and again 1.5 s later, when the effects have registered too,
    // to show that the delayed step leaves the music alone.
    EXPECT_EQ(PlayingMusic(), stage.playing) << stage.what;
    StepSeconds(1.5f);
    EXPECT_EQ(PlayingMusic(), stage.playing) << stage.what << ", later";
    // Each load brings a new manager that subscribes; the count stays at one because the old
    // manager unsubscribes in OnDestroy.
    EXPECT_EQ(Env().onVoiceChange.size(), 1u) << stage.what;
  }
  // Six starts for eight stages: the first loading scene starts nothing, and the second lets the
  // menu music run on.
  EXPECT_THAT(Starts("Music_"),
              ElementsAre("Music_Menu", "Music_Game", "Music_matching", "Music_Game", "Music_Menu", "Music_Game"));

  // The music goes on in a scene without a manager, whose end left nothing subscribed.
  LoadScene("plain");
  // The playing source sits under the surviving root, so it does not depend on a manager.
  EXPECT_EQ(PlayingMusic(), std::vector<std::string>{"Music_Game"});
  EXPECT_TRUE(Env().onVoiceChange.empty());
}

TEST_F(AudioManagerTest, ReenteringAPlayingSceneMusicDoesNotRestartIt) {
  // All three loads choose Music_Game. Each new manager must notice that the source is already
  // playing, although an earlier manager started it.
  Enter("cao");
  Enter("cao");
  Enter("freshman");
  EXPECT_THAT(Starts("Music_"), ElementsAre("Music_Game"));
  EXPECT_EQ(PlayingMusic(), std::vector<std::string>{"Music_Game"});
}

TEST_F(AudioManagerTest, ASecondManagerInTheSceneOnlyMakesTheLiveOneChooseAgain) {
  LoadScene("menu_twice");
  auto second = GameObject::Find("SecondAudio");
  ASSERT_TRUE(second);
  // The second component is gone, but its Awake still ran and called Begin on the live manager.
  // The music was already playing then, so the log holds a single start.
  EXPECT_FALSE(second->GetComponent<AudioManager>());
  EXPECT_EQ(Live()->gameObject().name(), "AudioManager");
  EXPECT_TRUE(log_.Contains("Destroy:SecondAudio:AudioManager"));
  StepSeconds(1.1f);
  // 42 and not more: the second Awake found the list filled and did not register or start
  // DelayGoto again.
  EXPECT_EQ(Registered().size(), 42u);
  EXPECT_THAT(Starts(), ElementsAre("Music_Menu"));
  EXPECT_EQ(Env().onVoiceChange.size(), 1u);
}

// --- Sound setting ------------------------------------------------------------------------------

TEST_F(AudioManagerTest, WithSoundOffAtStartNothingPlaysUntilItIsSwitchedOn) {
  // Set before the scene loads, so the manager meets the setting in Awake and not through a change
  // event.
  Env().Voice(false);
  Enter("test");
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_FALSE(Live()->toggle);
  Live()->click();
  Live()->Fire();
  EXPECT_THAT(PlayingMusic(), IsEmpty());
  EXPECT_THAT(Starts(), IsEmpty());

  // Begin has already set bgm while the sound was off, so Toggle knows which music to start when
  // the setting changes.
  Env().Voice(true);
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_TRUE(Live()->toggle);
  EXPECT_EQ(PlayingMusic(), std::vector<std::string>{"Music_Menu"});
  EXPECT_THAT(Starts(), ElementsAre("Music_Menu"));
}

TEST_F(AudioManagerTest, SwitchingSoundOffSilencesAndOnRestartsTheSceneMusic) {
  Enter("test");
  Enter("cao");  // the lobby's manager is gone: only this one hears the setting
  // Started so that switching the sound off has a playing effect to stop as well as the music.
  Live()->Yulei();
  ASSERT_TRUE(Sound("Effect_yulei")->isPlaying());

  Env().Voice(false);
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_THAT(PlayingMusic(), IsEmpty());
  EXPECT_FALSE(Sound("Effect_yulei")->isPlaying());
  Live()->Upgrade();
  EXPECT_FALSE(Sound("Effect_upgrade")->isPlaying());

  Env().Voice(true);
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_EQ(PlayingMusic(), std::vector<std::string>{"Music_Game"});
  // The second Music_Game is the restart after the sound came back on; nothing resumes from where
  // it was.
  EXPECT_THAT(Starts("Music_"), ElementsAre("Music_Menu", "Music_Game", "Music_Game"));
  // Holds only because Toggle lifts the listener's pause before it starts the music.
  EXPECT_FALSE(AudioLog::Current().entries().back().listenerPaused);

  // A manager made off: the next scene's manager starts paused and silent.
  Env().Voice(false);
  Enter("test");
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_THAT(PlayingMusic(), IsEmpty());
  Env().Voice(true);
  EXPECT_EQ(PlayingMusic(), std::vector<std::string>{"Music_Menu"});
}

// --- Effects ------------------------------------------------------------------------------------

struct DistanceCase {
  const char* sound;
  float dis;
  const char* stem;  // nullptr: nothing plays
  // Expected volume at the start; not looked at when nothing plays.
  float volume;
};

// GoogleTest finds this overload and uses it to print the case in messages, for example Water(15).
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.sound << "(" << c.dis << ")"; }

class DistanceVolumeTest : public AudioManagerTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(DistanceVolumeTest, VolumeGrowsWithDistanceUpToTheLimit) {
  const DistanceCase& c = GetParam();
  Enter("cao");
  // Removes the start of the scene music, so the one entry expected below can only be the effect.
  AudioLog::Current().Clear();
  auto& m = *Live();
  const std::string sound = c.sound;
  if (sound == "Water") m.Water(c.dis);
  if (sound == "Baozha") m.Baozha(c.dis);
  if (sound == "Die") m.Die(c.dis);
  const auto& log = AudioLog::Current().entries();
  if (!c.stem) {
    EXPECT_THAT(log, IsEmpty());
    return;
  }
  ASSERT_EQ(log.size(), 1u);
  // Compares only the beginning of the object name, and the stem in the table includes the copy's
  // number.
  EXPECT_EQ(log[0].object.rfind(c.stem, 0), 0u) << log[0].ToString();
  EXPECT_NEAR(log[0].volume, c.volume, 1e-5f);
}

// Water at 15 gives 15/30 * 0.6 + 0.3 = 0.6, and Die at 30 gives 30/60 * 0.6 + 0.4 = 0.7. Each
// sound has a case exactly at its limit, which still plays, and one just beyond it, which does
// not. The pooled names end in 1 because the counter advances before use.
INSTANTIATE_TEST_SUITE_P(Table, DistanceVolumeTest,
                         ::testing::Values(DistanceCase{"Water", 0.f, "Effect_water1", 0.3f},
                                           DistanceCase{"Water", 15.f, "Effect_water1", 0.6f},
                                           DistanceCase{"Water", 30.f, "Effect_water1", 0.9f},
                                           DistanceCase{"Water", 30.5f, nullptr, 0.f},
                                           DistanceCase{"Baozha", 0.f, "Effect_baozha1", 0.3f},
                                           DistanceCase{"Baozha", 30.f, "Effect_baozha1", 0.9f},
                                           DistanceCase{"Baozha", 31.f, nullptr, 0.f},
                                           DistanceCase{"Die", 0.f, "Effect_die", 0.4f},
                                           DistanceCase{"Die", 30.f, "Effect_die", 0.7f},
                                           DistanceCase{"Die", 60.f, "Effect_die", 1.f},
                                           DistanceCase{"Die", 60.5f, nullptr, 0.f}),
                         [](const auto& info) {
                           // Test names may not contain a dot, so the distance is given in tenths:
                           // 30.5 becomes 305 and stays distinct from 300.
                           std::string d = std::to_string(static_cast<int>(info.param.dis * 10.f));
                           return std::string(info.param.sound) + "_" + d;
                         });

TEST_F(AudioManagerTest, PooledSoundsRotateThroughTheirTenCopies) {
  Enter("cao");
  // One call more than there are copies, so that the rotation is seen to return to copy 1.
  for (int i = 0; i < 11; ++i) {
    Live()->Fire();
    Live()->Water(10.f);
    Live()->Baozha(10.f);
    StepSeconds(0.25f);  // each copy ends before its turn comes again
  }
  // Starts at 1, since the counter moves on before it is used, and copy 0 has its turn after copy
  // 9.
  const std::vector<std::string> order{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1"};
  for (const char* stem : {"Effect_fire", "Effect_water", "Effect_baozha"}) {
    std::vector<std::string> expected;
    for (const auto& n : order) expected.push_back(stem + n);
    EXPECT_EQ(Starts(stem), expected) << stem;
  }
}

TEST_F(AudioManagerTest, NamedEffectsPlayAndAClickRestarts) {
  Enter("test");
  auto& m = *Live();
  m.click();
  Step(0.1f);
  // A second start is logged even if the first click is still sounding, because click stops the
  // effect before playing it.
  m.click();
  m.Upgrade();
  m.Yulei();
  m.MissionComplete();
  EXPECT_THAT(Starts("Effect_"),
              ElementsAre("Effect_button", "Effect_button", "Effect_upgrade", "Effect_yulei", "Effect_mission_complete"));

  // With even, independent draws the chance that 24 of them all pick the same variant is 2 to the
  // power of -23, about one in eight million.
  std::set<std::string> variants;
  for (int i = 0; i < 24; ++i) {
    AudioLog::Current().Clear();
    m.GameStart();
    ASSERT_EQ(Starts().size(), 1u);
    variants.insert(Starts()[0]);
    // An effect that is still playing is not started again, so without this stop the next round
    // could log nothing.
    m.StopEffect(Starts()[0]);
  }
  EXPECT_EQ(variants, (std::set<std::string>{"Effect_begin_0", "Effect_begin_1"}));
}

// --- Jingles ------------------------------------------------------------------------------------

class JingleTest : public AudioManagerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Jingle() { GetParam() ? Live()->Win() : Live()->Fail(); }
  std::string Music() const { return GetParam() ? "Music_Win" : "Music_Fail"; }
};

TEST_P(JingleTest, TheSceneMusicDropsBesideTheJingleAndIsSetToHalfFiveSecondsLater) {
  Enter("cao");
  // A value other than 0.5, to show that the volume is set to 0.5 after the jingle and not put
  // back to what it was.
  Sound("Music_Game")->volume(0.8f);
  Live()->Yulei();
  Jingle();
  // Jingle stops the effects before the music starts.
  EXPECT_FALSE(Sound("Effect_yulei")->isPlaying());
  EXPECT_FLOAT_EQ(Sound("Music_Game")->volume(), 0.3f);
  EXPECT_EQ(PlayingMusic(), (std::vector<std::string>{Music(), "Music_Game"}));
  // 4.9 s and then 0.2 s more enclose the 5 s wait of GameOver.
  StepSeconds(4.9f);
  EXPECT_FLOAT_EQ(Sound("Music_Game")->volume(), 0.3f);
  StepSeconds(0.2f);
  EXPECT_FLOAT_EQ(Sound("Music_Game")->volume(), 0.5f);
}

TEST_P(JingleTest, ASceneLoadWithinTheFiveSecondsStillRestoresTheMusic) {
  Enter("cao");
  Jingle();
  StepSeconds(4.f);
  LoadScene("test");
  // The new scene's manager did not start the jingle or the game music, yet both have been
  // stopped.
  EXPECT_EQ(PlayingMusic(), std::vector<std::string>{"Music_Menu"});
  // 4 s before the load and 1.5 s after it pass the 5 s mark. The coroutine runs on the music
  // source, which survives the load, so it still finishes.
  StepSeconds(1.5f);
  EXPECT_FLOAT_EQ(Sound("Music_Game")->volume(), 0.5f);
  LoadScene("cao");
  ASSERT_FALSE(AudioLog::Current().entries().empty());
  // Returning to the mission starts the game music again, now at 0.5 and not at the lowered 0.3.
  EXPECT_EQ(AudioLog::Current().entries().back().object, "Music_Game");
  EXPECT_FLOAT_EQ(AudioLog::Current().entries().back().volume, 0.5f);
}

TEST_P(JingleTest, BeforeAnySceneMusicOnlyTheJinglePlays) {
  // The loading scene leaves bgm empty on a new manager. getAudio returns none for the empty name
  // without logging, so there is no scene music to turn down.
  LoadScene("Loading");
  Jingle();
  EXPECT_EQ(PlayingMusic(), std::vector<std::string>{Music()});
  EXPECT_FALSE(log_.Contains("getAudio"));
}

// The parameter true stands for Win and false for Fail.
INSTANTIATE_TEST_SUITE_P(WinAndFail, JingleTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Win") : std::string("Fail"); });

// --- Low tier -----------------------------------------------------------------------------------

class LowTierAudioTest : public AudioManagerTest {
 protected:
  // Chooses the device model for the engine; with this one the environment is expected to report
  // the low tier.
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.device_model = "HUAWEI MediaPad 10 FHD";
    return s;
  }
};

TEST_F(LowTierAudioTest, RegistersNothingAndPlaysNothing) {
  Enter("test");
  Enter("cao");
  auto& m = *Live();
  EXPECT_THAT(m.audioSources, IsEmpty());
  // Awake returns for the low tier before it subscribes or registers.
  EXPECT_TRUE(Env().onVoiceChange.empty());
  m.click();
  m.Fire();
  m.Water(1.f);
  m.Baozha(1.f);
  m.Yulei();
  m.Upgrade();
  m.GameStart();
  // Win and Fail must come before MathingOver here. They call getAudio for bgm, which is still
  // empty; once MathingOver has set it, that call would create the Music_Game object and the count
  // below would be 2.
  m.Win();
  m.Fail();
  m.MathingOver();
  m.BGM();
  m.Die(1.f);
  // Longer than the 1 s of DelayGoto and the 5 s of GameOver, so a delayed step would have shown
  // itself.
  StepSeconds(6.f);
  EXPECT_THAT(Starts(), IsEmpty());
  // Only the sinking sound is made, and it stays silent.
  EXPECT_EQ(SoundObjects(), 1u);
  // Die fetches its source through getAudio, which makes the object, but plays by registered name,
  // and nothing is registered.
  ASSERT_TRUE(Sound("Effect_die"));
  EXPECT_FALSE(Sound("Effect_die")->isPlaying());

  // Without a subscription the change does not reach Toggle, so the listener is left as it was.
  Env().Voice(false);
  EXPECT_FALSE(AudioListener::pause());
}

}  // namespace
