/*
 * Checks the sound manager base class by driving a bare subclass through scripted frames of the
 * game clock. Sources are put straight into the manager's list, play, stop and queue calls are
 * made on it, and the results are read from the audio log, the sources' own state and the two
 * lists of current sounds. The times in the checks follow from clip lengths and delays counted
 * from the moment of the call, so the order of calls and steps within a test matters.
 */
#include "core/abs_sound_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioLog;
using engine::AudioSource;
using engine::GameObject;
using engine::Ref;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to the base, so the tests see the base's behaviour alone. The base takes the
// derived class as its template argument, which is why a subclass is needed at all.
class Sounds : public Zb::Sounds::AbsSoundManager<Sounds> {};

// One frame at 60 fps, about 0.0167 s. It is both the step of the clock and the slack allowed when
// a start time is checked.
constexpr float kFrame = 1.f / 60.f;

class SoundManagerTest : public naval::testing::EngineFixture {
 protected:
  // The engine fixture is set up first, because the manager is created as a component on an engine
  // object.
  void SetUp() override {
    EngineFixture::SetUp();
    manager_ = GameObject::Create("Sounds")->AddComponent<Sounds>();
  }

  // Registers a source by pushing it into the manager's public list, so registration order is the
  // order of the Add calls. The returned ref lets a test look at the source without going through
  // the manager.
  Ref<AudioSource> Add(const std::string& name, float length, bool loop = false) {
    auto go = GameObject::Create(name);
    // The object stays inactive until the source has its clip and loop flag and playOnAwake is
    // off. When it is activated it has nothing to start by itself, and the log holds just what the
    // manager started.
    go->SetActive(false);
    auto src = go->AddComponent<AudioSource>();
    src->playOnAwake(false);
    src->clip(std::make_shared<AudioClip>(name, length));
    src->loop(loop);
    go->SetActive(true);
    manager_->audioSources.push_back(src);
    return src;
  }

  // Object names of the sounds started so far, in order.
  static std::vector<std::string> Started() {
    std::vector<std::string> out;
    for (const auto& e : AudioLog::Current().entries()) out.push_back(e.object);
    return out;
  }
  static std::vector<std::string> Names(const Sounds::SourceList& list) {
    std::vector<std::string> out;
    // A ref to a destroyed source tests false and must not be dereferenced, so it gets a
    // placeholder name.
    for (const auto& s : list) out.push_back(s ? s->gameObject().name() : "<none>");
    return out;
  }
  // Steps 60 fps frames until the game clock reaches `t`.
  void StepTo(double t) {
    while (engine::Time::time() < t - 1e-6) Step(kFrame);
  }
  // The start was recorded in the first frame at or after `t`.
  static void ExpectStartedAt(const engine::AudioLogEntry& e, double t) {
    // For t = 0.5 the recorded time must lie between 0.4999 and about 0.5168: one frame later at
    // most, with 1e-4 on both sides for rounding.
    EXPECT_GE(e.time, t - 1e-4) << e.ToString();
    EXPECT_LT(e.time, t + kFrame + 1e-4) << e.ToString();
  }

  Ref<Sounds> manager_;
};

// --- Lookup and absent sources ------------------------------------------------------------------

TEST_F(SoundManagerTest, LookupTakesTheFirstExactNameAndUnknownNamesDoNothing) {
  // Two sources share a name to show that the earlier registration wins. The third has that name
  // as its prefix, so a lookup by prefix would show up too.
  auto first = Add("Music_Menu", 10.f, true);
  auto second = Add("Music_Menu", 10.f, true);
  Add("Music_Menu_Long", 10.f, true);
  EXPECT_EQ(manager_->GetAudioSource("Music_Menu"), first);
  EXPECT_NE(manager_->GetAudioSource("Music_Menu"), second);
  // "Music" is the beginning of every registered name but equal to none, which makes it a stricter
  // probe than an unrelated word.
  EXPECT_FALSE(manager_->GetAudioSource("Music"));
  EXPECT_FALSE(manager_->GetAudioSource(""));

  // Goes through the forms that take a name: plain, delayed, queued, positioned, and positioned
  // with a delay.
  Sounds& m = *manager_;
  EXPECT_FALSE(m.IsPlaying("Music"));
  m.PlayMusic("Music");
  m.StopMusic("Music");
  m.PauseMusic("Music");
  m.PlayEffect("Music");
  m.PlayEffect("Music", 0.5f);
  m.StopEffect("Music");
  m.PauseEffect("Music");
  m.PlayEffectQueue(std::vector<std::string>{"Music", "Nope"});
  m.PlayEffect("Music", engine::Vector3(1.f, 0.f, 0.f));
  m.PlayEffect("Music", engine::Vector3(1.f, 0.f, 0.f), 0.5f);
  // The delayed calls above wait 0.5 s, so a full second has to pass before an empty log proves
  // anything.
  StepSeconds(1.f);
  EXPECT_THAT(Started(), IsEmpty());
  EXPECT_THAT(m.currentMusics, IsEmpty());
  EXPECT_THAT(m.currentEffects, IsEmpty());
  EXPECT_EQ(manager_->transform().children().size(), 0u);
}

TEST_F(SoundManagerTest, SettingTheVolumeOfAnUnknownNameIsLoggedAndChangesNothing) {
  auto known = Add("Effect_button", 1.f);
  // The name lacks a letter on purpose. This overload takes the volume first, while a float after
  // the name is a delay.
  manager_->PlayEffect(0.25f, "Effect_buton");
  EXPECT_TRUE(log_.Contains("Effect_buton"));
  EXPECT_FLOAT_EQ(known->volume(), 1.f);
  EXPECT_THAT(Started(), IsEmpty());
}

TEST_F(SoundManagerTest, ADestroyedSourceCountsAsNoneEverywhere) {
  auto music = Add("Music_Game", 2.f);
  auto effect = Add("Effect_die", 2.f);
  auto kept = Add("Effect_yulei", 2.f, true);
  // Only these two start before the destruction. The effect is merely scheduled, once plain and
  // once positioned, both due at 0.5 s, when its source no longer exists.
  manager_->PlayMusic(music);
  manager_->PlayEffect(kept);
  manager_->PlayEffectDelay(effect, 0.5f);  // falls due after its source is gone
  manager_->PlayEffect(effect, engine::Vector3(0.f), 0.5f);
  engine::Destroy(music->gameObject());
  engine::Destroy(effect->gameObject());
  // A frame runs between Destroy and the checks that the refs have become none.
  Step(kFrame);
  ASSERT_FALSE(music);
  ASSERT_FALSE(effect);

  Sounds& m = *manager_;
  EXPECT_FALSE(m.IsPlaying("Music_Game"));
  EXPECT_FALSE(m.IsPlaying(music));
  m.PlayMusic(music);
  m.StopMusic(music);
  m.PauseMusic(music);
  m.PlayEffect(effect);
  m.StopEffect(effect);
  m.PauseEffect(effect);
  m.PlayEffect(effect, engine::Vector3(0.f));
  m.StopAllMusic();
  m.StopAllEffect();
  // The calls with dead refs do not keep StopAllEffect from reaching the living, looping effect.
  EXPECT_FALSE(kept->isPlaying());
  // Three seconds cover the two delayed starts at 0.5 s as well as the 2 s length of the destroyed
  // music, so leftover scheduled steps have had their turn.
  StepSeconds(3.f);
  EXPECT_THAT(Started(), ElementsAre("Music_Game", "Effect_yulei"));
  EXPECT_EQ(manager_->transform().children().size(), 0u);

}

TEST_F(SoundManagerTest, ADeadEntryGivesUpItsPlaceInAFullList) {
  auto older = Add("Music_Menu", 10.f, true);
  auto gone = Add("Music_Game", 10.f, true);
  auto next = Add("Music_matching", 10.f, true);
  // With room for two, the list is full once the second music plays. If the dead entry still
  // counted, the third music would push out the oldest, and Music_Menu would be stopped.
  manager_->musicCount = 2;
  manager_->PlayMusic(older);
  manager_->PlayMusic(gone);
  engine::Destroy(gone->gameObject());
  Step(kFrame);
  manager_->PlayMusic(next);
  EXPECT_THAT(Names(manager_->currentMusics), ElementsAre("Music_Menu", "Music_matching"));
  EXPECT_TRUE(older->isPlaying());
  EXPECT_TRUE(next->isPlaying());
}

// --- Playing lists ------------------------------------------------------------------------------

struct ListCase {
  // Names the case in failure messages and forms the suffix of the generated test name.
  const char* kind;
  std::function<void(Sounds&, const Sounds::Source&)> play;
  // Gives the manager's own list by reference, so it shows the state at the time of the call.
  std::function<Sounds::SourceList&(Sounds&)> list;
};

class SoundListTest : public SoundManagerTest, public ::testing::WithParamInterface<ListCase> {};

// Sources 0 to 9 fill the list to its default limit of ten. Playing source 10 stops source 0 and
// drops it, which leaves 1 to 10 in order of starting.
TEST_P(SoundListTest, AnEleventhEntryStopsAndDropsTheOldest) {
  std::vector<Ref<AudioSource>> sources;
  for (int i = 0; i < 11; ++i) sources.push_back(Add("Sound" + std::to_string(i), 10.f, true));
  for (int i = 0; i < 10; ++i) GetParam().play(*manager_, sources[i]);
  EXPECT_EQ(GetParam().list(*manager_).size(), 10u);
  GetParam().play(*manager_, sources[10]);

  const auto& list = GetParam().list(*manager_);
  ASSERT_EQ(list.size(), 10u) << GetParam().kind;
  EXPECT_EQ(list.front(), sources[1]);
  EXPECT_EQ(list.back(), sources[10]);
  EXPECT_FALSE(sources[0]->isPlaying());
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(sources[i]->isPlaying()) << i;
}

// The list lambdas spell out their reference return type. Without it the type would be deduced as
// a plain value, and the function would not refer to the manager's own list.
INSTANTIATE_TEST_SUITE_P(
    MusicAndEffects, SoundListTest,
    ::testing::Values(
        ListCase{"music", [](Sounds& m, const Sounds::Source& s) { m.PlayMusic(s); },
                 [](Sounds& m) -> Sounds::SourceList& { return m.currentMusics; }},
        ListCase{"effect", [](Sounds& m, const Sounds::Source& s) { m.PlayEffect(s); },
                 [](Sounds& m) -> Sounds::SourceList& { return m.currentEffects; }}),
    [](const auto& info) { return std::string(info.param.kind); });

// Pausing a sound and stopping all of them silence the sources but leave the lists as they are.
// Only stopping a single sound takes its entry out.
TEST_F(SoundManagerTest, StopAllKeepsTheListsAndAReplayKeepsOneEntry) {
  auto menu = Add("Music_Menu", 10.f, true);
  auto game = Add("Music_Game", 10.f, true);
  auto fire = Add("Effect_fire", 10.f, true);
  manager_->PlayMusic("Music_Menu");
  manager_->PlayMusic("Music_Game");
  manager_->PlayEffect("Effect_fire");

  manager_->PauseMusic("Music_Menu");
  manager_->PauseEffect("Effect_fire");
  EXPECT_FALSE(menu->isPlaying());
  EXPECT_THAT(Names(manager_->currentMusics), ElementsAre("Music_Menu", "Music_Game"));
  EXPECT_THAT(Names(manager_->currentEffects), ElementsAre("Effect_fire"));

  manager_->StopAllMusic();
  manager_->StopAllEffect();
  EXPECT_FALSE(game->isPlaying());
  EXPECT_FALSE(fire->isPlaying());
  EXPECT_THAT(Names(manager_->currentMusics), ElementsAre("Music_Menu", "Music_Game"));
  EXPECT_THAT(Names(manager_->currentEffects), ElementsAre("Effect_fire"));

  manager_->PlayMusic("Music_Menu");  // already listed: plays again, listed once
  EXPECT_TRUE(menu->isPlaying());
  EXPECT_THAT(Names(manager_->currentMusics), ElementsAre("Music_Menu", "Music_Game"));

  // Unlike StopAllMusic and StopAllEffect above, the single forms remove the entry as well as
  // stopping the source.
  manager_->StopMusic("Music_Menu");
  manager_->StopEffect("Effect_fire");
  EXPECT_FALSE(menu->isPlaying());
  EXPECT_THAT(Names(manager_->currentMusics), ElementsAre("Music_Game"));
  EXPECT_THAT(manager_->currentEffects, IsEmpty());
}

// --- Switch, restarts and scheduled stops --------------------------------------------------------

TEST_F(SoundManagerTest, WithTheSwitchOffOnlyPositionedEffectsPlay) {
  Add("Music_Menu", 10.f, true);
  Add("Effect_button", 1.f);
  manager_->toggle = false;
  manager_->PlayMusic("Music_Menu");
  manager_->PlayEffect("Effect_button");
  manager_->PlayEffect("Effect_button", 0.1f);
  // Runs past the 0.1 s delay, so the delayed form has also had its chance to play.
  StepSeconds(0.5f);
  EXPECT_THAT(Started(), IsEmpty());
  EXPECT_THAT(manager_->currentMusics, IsEmpty());

  // The positioned form does not look at the switch. It plays a copy of the source, hence the
  // "(Clone)" in the logged name.
  manager_->PlayEffect("Effect_button", engine::Vector3(3.f, 0.f, 4.f));
  EXPECT_THAT(Started(), ElementsAre("Effect_button(Clone)"));
}

TEST_F(SoundManagerTest, APlayingEffectIsNotRestartedAndTheFirstScheduledStopCutsAReplay) {
  auto die = Add("Effect_die", 2.f);
  manager_->PlayEffect("Effect_die");
  StepTo(0.5);
  manager_->PlayEffect("Effect_die");  // still playing: nothing
  EXPECT_EQ(Started().size(), 1u);

  manager_->StopEffect("Effect_die");
  StepTo(1.0);
  manager_->PlayEffect("Effect_die");
  EXPECT_EQ(Started().size(), 2u);
  StepTo(1.9);
  EXPECT_TRUE(die->isPlaying());
  StepTo(2.0 + 2 * kFrame);  // the stop scheduled by the first start
  EXPECT_FALSE(die->isPlaying());
  EXPECT_THAT(manager_->currentEffects, IsEmpty());
}

// Music, unlike an effect, does start again while it is playing, so the log ends with two starts.
// The first start schedules a stop at 5.0 and the replay at 3.0 schedules another at 8.0; the
// earlier one ends the replay.
TEST_F(SoundManagerTest, ANonLoopingMusicReplayedIsStoppedByTheFirstStop) {
  auto win = Add("Music_Win", 5.f);
  manager_->PlayMusic("Music_Win");
  StepTo(3.0);
  manager_->PlayMusic("Music_Win");
  EXPECT_THAT(Names(manager_->currentMusics), ElementsAre("Music_Win"));
  StepTo(4.9);
  EXPECT_TRUE(win->isPlaying());
  StepTo(5.0 + 2 * kFrame);
  EXPECT_FALSE(win->isPlaying());  // 2 s into the replay
  EXPECT_THAT(manager_->currentMusics, IsEmpty());
  StepTo(8.5);  // the second stop finds it stopped
  EXPECT_FALSE(win->isPlaying());
  EXPECT_EQ(Started().size(), 2u);
}

// The switch is read when a delayed step falls due, not when it is scheduled. Effect_a falls due
// at 0.5 with the switch off and is lost; Effect_b falls due at 1.0 with the switch on again and
// plays.
TEST_F(SoundManagerTest, DelayedStepsTestTheSwitchWhenTheyFire) {
  Add("Effect_a", 1.f);
  auto b = Add("Effect_b", 1.f);
  auto m = Add("Music_Menu", 10.f, true);
  manager_->PlayEffect("Effect_a", 0.5f);  // scheduled on, fires off
  manager_->toggle = false;
  manager_->PlayEffectDelay(b, 1.f);  // scheduled off, fires on
  StepTo(0.7);
  EXPECT_THAT(Started(), IsEmpty());
  manager_->toggle = true;
  StepTo(1.1);
  EXPECT_THAT(Started(), ElementsAre("Effect_b"));

  // Both delays count from this call at about 1.1, so the start falls due near 1.6 and the stop
  // near 2.1. The checks at 1.8 and 2.3 lie on either side of the stop.
  manager_->PlayMusicDelay(m, 0.5f);
  manager_->StopMusicDelay(m, 1.f);
  StepTo(1.8);
  EXPECT_TRUE(m->isPlaying());
  EXPECT_THAT(Names(manager_->currentMusics), ElementsAre("Music_Menu"));
  StepTo(2.3);
  EXPECT_FALSE(m->isPlaying());
  EXPECT_THAT(manager_->currentMusics, IsEmpty());
  EXPECT_THAT(Started(), ElementsAre("Effect_b", "Music_Menu"));
}

// The volume is written to the source before it is decided whether the effect may start, so it
// stays set even when the switch is off.
TEST_F(SoundManagerTest, TheVolumeFormSetsTheVolumeEvenWhenNothingPlays) {
  auto fire = Add("Effect_fire", 1.f);
  manager_->toggle = false;
  manager_->PlayEffect(0.25f, "Effect_fire");
  EXPECT_FLOAT_EQ(fire->volume(), 0.25f);
  EXPECT_THAT(Started(), IsEmpty());

  manager_->toggle = true;
  manager_->PlayEffect(0.5f, "Effect_fire");
  manager_->PlayEffect(0.75f, "Effect_fire");  // already playing: only the volume changes
  EXPECT_FLOAT_EQ(fire->volume(), 0.75f);
  // The log keeps the volume at the moment of the start, 0.5, while the source itself already has
  // 0.75.
  ASSERT_EQ(AudioLog::Current().entries().size(), 1u);
  EXPECT_FLOAT_EQ(AudioLog::Current().entries()[0].volume, 0.5f);
}

// --- Queues -------------------------------------------------------------------------------------

TEST_F(SoundManagerTest, AQueuePlaysEachWhenTheOneBeforeEndsSkippingUnknownNames) {
  Add("Effect_one", 1.f);
  Add("Effect_two", 2.f);
  Add("Effect_three", 0.5f);
  // The first start is expected 0.2 s after the call. Effect_one lasts 1 s, so Effect_two follows
  // at 1.2, and after its 2 s Effect_three follows at 3.2. The unknown name adds no waiting time.
  manager_->PlayEffectQueue(std::vector<std::string>{"Effect_one", "Effect_none", "Effect_two", "Effect_three"});
  StepTo(4.0);
  const auto& log = AudioLog::Current().entries();
  ASSERT_THAT(Started(), ElementsAre("Effect_one", "Effect_two", "Effect_three"));
  ExpectStartedAt(log[0], 0.2);
  ExpectStartedAt(log[1], 1.2);
  ExpectStartedAt(log[2], 3.2);
}

// --- Positioned effects -------------------------------------------------------------------------

TEST_F(SoundManagerTest, APositionedEffectPlaysACopyThatGoesAfterItsClip) {
  // The first copy lives from 0 to 1.0 and the second from 0.5 to 1.5, so both exist when the
  // children are counted.
  auto baozha = Add("Effect_baozha", 1.f);
  manager_->PlayEffect("Effect_baozha", engine::Vector3(1.f, 2.f, 3.f));
  StepTo(0.5);
  manager_->PlayEffect(baozha, engine::Vector3(-4.f, 0.f, 0.f));  // overlaps the first copy

  auto copies = manager_->transform().children();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->gameObject().name(), "Effect_baozha(Clone)");
  EXPECT_EQ(copies[0]->position(), engine::Vector3(1.f, 2.f, 3.f));
  EXPECT_EQ(copies[1]->position(), engine::Vector3(-4.f, 0.f, 0.f));
  // The copies themselves are the entries in the list, one for each call, so two copies of one
  // sound count twice.
  EXPECT_EQ(manager_->currentEffects.size(), 2u);
  EXPECT_FALSE(baozha->isPlaying());  // the registered source itself stays silent
  EXPECT_THAT(Started(), ElementsAre("Effect_baozha(Clone)", "Effect_baozha(Clone)"));

  // Past 1.0 the first copy has left both the manager's children and the list, while the second
  // has half a second to go.
  StepTo(1.0 + 2 * kFrame);
  EXPECT_EQ(manager_->transform().children().size(), 1u);
  EXPECT_EQ(manager_->currentEffects.size(), 1u);
  StepTo(1.5 + 2 * kFrame);
  EXPECT_EQ(manager_->transform().children().size(), 0u);
  EXPECT_THAT(manager_->currentEffects, IsEmpty());
}

// The checks at 0.4 and 0.6 enclose the 0.5 s delay, and what starts is again a copy.
TEST_F(SoundManagerTest, ADelayedPositionedEffectWaitsItsDelay) {
  Add("Effect_water", 1.f);
  manager_->PlayEffect("Effect_water", engine::Vector3(0.f, 0.f, 5.f), 0.5f);
  StepTo(0.4);
  EXPECT_THAT(Started(), IsEmpty());
  StepTo(0.6);
  ASSERT_THAT(Started(), ElementsAre("Effect_water(Clone)"));
  ExpectStartedAt(AudioLog::Current().entries()[0], 0.5);
}

}  // namespace
