/*
 * Registers audio sources under object names and checks, in stepped game time, what the sound
 * manager starts, stops and keeps in its two lists. The delayed stop after a clip removes the list
 * entry, while pausing and the StopAll calls leave it in place. Sources loop where a delayed stop
 * would disturb the check.
 */
#include "library/zb_abs_sound_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::AudioSource;
using engine::GameObject;
using engine::Ref;

class Sounds : public Zb::Sounds::ZbAbsSoundManager<Sounds> {};

class ZbSoundManagerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    sounds_ = Sounds::Instance();
  }
  // Makes a source that the manager finds by its object name; length is the clip's seconds, which
  // decide when a non-looping sound is stopped.
  Ref<AudioSource> Source(const std::string& name, float length, bool loop = false) {
    auto s = GameObject::Create(name)->AddComponent<AudioSource>();
    s->playOnAwake(false);
    s->clip(std::make_shared<engine::AudioClip>(name, length));
    s->loop(loop);
    sounds_->audioSources.push_back(s);
    return s;
  }
  // Object names of the sounds started so far, with their game time.
  std::vector<std::string> Started() {
    std::vector<std::string> out;
    for (auto& e : engine::AudioLog::Current().entries()) {
      char at[16];
      std::snprintf(at, sizeof at, "@%.1f", e.time);
      out.push_back(e.object + at);
    }
    return out;
  }
  // A reference whose object is destroyed is listed as dead rather than dereferenced, so a failed
  // comparison shows it.
  static std::vector<std::string> Names(const std::vector<Ref<AudioSource>>& list) {
    std::vector<std::string> out;
    for (auto& s : list) out.push_back(s ? s->gameObject().name() : "dead");
    return out;
  }
  Ref<Sounds> sounds_;
};

TEST_F(ZbSoundManagerTest, TheEleventhMusicPushesOutTheOldestAndARepeatKeepsOneEntry) {
  std::vector<Ref<AudioSource>> music;
  for (int i = 0; i < 11; ++i) music.push_back(Source("m" + std::to_string(i), 60.f, true));
  for (int i = 0; i < 10; ++i) sounds_->PlayMusic("m" + std::to_string(i));
  // m3 is in the list already and adds no second entry, so m0 stays until m10, the eleventh
  // distinct name, needs room.
  sounds_->PlayMusic("m3");
  EXPECT_EQ(sounds_->currentMusics.size(), 10u);
  sounds_->PlayMusic("m10");
  EXPECT_FALSE(music[0]->isPlaying());
  EXPECT_EQ(sounds_->currentMusics.front(), music[1]);
  EXPECT_EQ(sounds_->currentMusics.back(), music[10]);
  EXPECT_EQ(sounds_->currentMusics.size(), 10u);

  // Neither this nor StopAllMusic takes an entry out, so the later play of m5 must not add another
  // beside the old one.
  sounds_->PauseMusic("m5");
  EXPECT_EQ(sounds_->currentMusics.size(), 10u);
  sounds_->StopAllMusic();
  EXPECT_EQ(sounds_->currentMusics.size(), 10u);
  EXPECT_FALSE(music[5]->isPlaying());
  sounds_->PlayMusic("m5");
  EXPECT_EQ(std::count(sounds_->currentMusics.begin(), sounds_->currentMusics.end(), music[5]), 1);
  EXPECT_TRUE(sounds_->IsPlaying("m5"));
}

TEST_F(ZbSoundManagerTest, ANonLoopingMusicIsStoppedByTheFirstDelayedStopAfterAReplay) {
  auto theme = Source("theme", 5.f);
  sounds_->PlayMusic("theme");
  StepSeconds(3.f, 10.f);
  sounds_->PlayMusic("theme");  // 2 s into the replay the first stop comes due
  // The clock reaches 5.05: the stop set by the first play at 0 fires at 5, though the replayed
  // clip would last until 8, and it removes the list entry as well.
  StepSeconds(2.05f, 10.f);
  EXPECT_FALSE(theme->isPlaying());
  EXPECT_TRUE(sounds_->currentMusics.empty());
  StepSeconds(3.f, 10.f);
  EXPECT_FALSE(theme->isPlaying());
  EXPECT_EQ(Started(), (std::vector<std::string>{"theme@0.0", "theme@3.0"}));
}

TEST_F(ZbSoundManagerTest, EffectsPlayOnceAtATimeAfterADelayOrAsAQueue) {
  auto hit = Source("hit", 1.f);
  auto boom = Source("boom", 2.f);
  sounds_->PlayEffect("hit");
  sounds_->PlayEffect("hit");  // already playing: nothing
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_TRUE(hit->isPlaying());
  StepSeconds(1.05f, 20.f);
  EXPECT_TRUE(sounds_->currentEffects.empty());  // stopped after its clip
  engine::AudioLog::Current().Clear();

  const float t0 = engine::Time::time();
  sounds_->PlayEffectQueue({"hit", "unregistered", "boom"});
  StepSeconds(2.f, 20.f);
  auto log = engine::AudioLog::Current().entries();
  ASSERT_EQ(log.size(), 2u);
  // The queue starts hit 0.2 s in and boom once hit's 1 s clip is over, at 1.2; the unregistered
  // name between them takes no time.
  EXPECT_NEAR(log[0].time - t0, 0.2f, 0.06f);
  EXPECT_NEAR(log[1].time - t0, 1.2f, 0.06f);
  EXPECT_EQ(log[1].object, "boom");

  engine::AudioLog::Current().Clear();
  sounds_->PlayEffect("boom", 0.5f);
  // Stops the boom still sounding from the queue, which began near 1.2 s with a 2 s clip when only
  // about 2 s have passed. It does not cancel the delayed play requested just before.
  sounds_->StopEffect("boom");
  StepSeconds(1.f, 20.f);
  ASSERT_EQ(Started().size(), 1u);  // the delayed play comes though boom was stopped meanwhile
  sounds_->PauseEffect("boom");
  EXPECT_EQ(sounds_->currentEffects.size(), 1u);
  sounds_->StopAllEffect();
  EXPECT_FALSE(boom->isPlaying());
  EXPECT_EQ(sounds_->currentEffects.size(), 1u);
}

TEST_F(ZbSoundManagerTest, AnUnregisteredNameDoesNothing) {
  Source("known", 1.f);
  const std::string wrongCase = "Known";
  sounds_->PlayMusic(wrongCase);
  sounds_->StopMusic(wrongCase);
  sounds_->PauseMusic(wrongCase);
  sounds_->StopEffect(wrongCase);
  sounds_->PauseEffect(wrongCase);
  // The trailing space is the point: names must match exactly.
  sounds_->PlayEffect(std::string("known "));
  sounds_->PlayEffect(std::string("nobody"), 0.1f);
  // Runs past the 0.1 s delay, so the delayed play of the unknown name has come due as well.
  StepSeconds(0.5f);
  EXPECT_FALSE(sounds_->IsPlaying("nobody"));
  EXPECT_TRUE(Started().empty());
  EXPECT_TRUE(sounds_->currentMusics.empty());
  EXPECT_TRUE(sounds_->currentEffects.empty());
}

TEST_F(ZbSoundManagerTest, DestroyedSourcesCountAsNoneAndLeaveTheLists) {
  auto a = Source("a", 5.f);
  auto b = Source("b", 5.f);
  auto c = Source("c", 5.f);
  sounds_->PlayMusic("a");
  sounds_->PlayEffect("b");
  // c is destroyed before its 1 s delay is over, so it never starts and never enters
  // currentEffects.
  sounds_->PlayEffect("c", 1.f);
  engine::Destroy(&a->gameObject());
  engine::Destroy(&c->gameObject());
  // These frames let the destruction take effect and Update sweep the dead references out of the
  // lists.
  Step();
  Step();
  EXPECT_TRUE(sounds_->currentMusics.empty());
  EXPECT_EQ(sounds_->currentEffects, (std::vector<Ref<AudioSource>>{b}));
  EXPECT_EQ(Names(sounds_->audioSources), (std::vector<std::string>{"b"}));
  StepSeconds(6.f);  // the delayed steps of the gone sources find none
  EXPECT_FALSE(sounds_->IsPlaying("a"));
  EXPECT_EQ(Started().size(), 2u);
}

TEST_F(ZbSoundManagerTest, ACountBelowOneKeepsOneEntry) {
  for (int count : {0, -3, 1}) {
    // Empties only the list: the y of the previous pass loops on, but the count in the names keeps
    // it apart from this pass's sources.
    sounds_->currentEffects.clear();
    sounds_->effectCount = count;
    auto x = Source("x" + std::to_string(count), 9.f, true);
    auto y = Source("y" + std::to_string(count), 9.f, true);
    sounds_->PlayEffect(x->gameObject().name());
    sounds_->PlayEffect(y->gameObject().name());
    EXPECT_EQ(Names(sounds_->currentEffects), (std::vector<std::string>{y->gameObject().name()})) << count;
    EXPECT_FALSE(x->isPlaying());
    EXPECT_TRUE(y->isPlaying());
  }
}

}  // namespace
