/*
 * Checks AudioSource, AudioListener, AudioLog and AudioClip by stepping game time in quarter
 * seconds and reading back playheads and log entries. Source builds a stopped source with a clip,
 * Quarters moves the clock, and Log gives what the current engine has recorded so far. Play has to
 * come before the steps that are meant to count, as time passes here by stepping. The clip test at
 * the end runs without the fixture and captures log messages itself.
 */
#include "engine/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioLog;
using engine::AudioSource;
using engine::GameObject;
using engine::Ref;
using naval::testing::EngineFixture;

// Frames of a quarter second: exact in binary, so clip ends land on frame boundaries.
class AudioTest : public EngineFixture {
 protected:
  // The object stays inactive until playOnAwake is off and the clip is set. Activating it first
  // would let the default playOnAwake act, and the log counts in the tests would no longer match.
  Ref<AudioSource> Source(const std::string& name, float length, bool loop = false) {
    auto go = GameObject::Create(name);
    go->SetActive(false);
    auto src = go->AddComponent<AudioSource>();
    src->playOnAwake(false);
    src->clip(std::make_shared<AudioClip>(name, length));
    src->loop(loop);
    go->SetActive(true);
    return src;
  }
  void Quarters(int n) { Step(0.25f, n); }
  const std::vector<engine::AudioLogEntry>& Log() { return AudioLog::Current().entries(); }
};

TEST_F(AudioTest, ANonLoopingClipStopsAfterItsLength) {
  auto s = Source("Effect_button", 1.f);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  Quarters(2);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.5f);
  // 0.5 s at the default 44100 samples per second is 22050.
  EXPECT_EQ(s->timeSamples(), 22050);
  Quarters(1);
  EXPECT_TRUE(s->isPlaying());
  Quarters(1);
  EXPECT_FALSE(s->isPlaying());  // exactly its length has passed
  EXPECT_EQ(s->time(), 0.f);

  s->Play();
  Quarters(3);
  s->Play();  // from the start again
  EXPECT_EQ(s->time(), 0.f);
  // 0.75 s after the restart the 1 s clip still runs. Counted from the earlier Play it would be at
  // 1.5 s and over.
  Quarters(3);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, ALoopKeepsPlayingAndWrapsItsTime) {
  auto s = Source("Music_Game", 1.f, true);
  s->Play();
  // 13 quarters are 3.25 s: three passes of the 1 s clip and 0.25 s of the fourth. The unwrapped
  // 3.25 s is past the clip's end, so turning the loop off below ends it without another step.
  Quarters(13);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.25f);
  s->loop(false);  // ends once the playhead is past the clip
  EXPECT_FALSE(s->isPlaying());
  s->Stop();
  EXPECT_EQ(s->time(), 0.f);
}

TEST_F(AudioTest, PauseFreezesTheSourceAndUnPauseGoesOn) {
  auto s = Source("Music_Menu", 1.f);
  s->Play();
  Quarters(2);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  // 2 s pass here, twice the clip's length, so a clock that kept running would have ended it.
  Quarters(8);
  EXPECT_FLOAT_EQ(s->time(), 0.5f);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  Quarters(1);
  EXPECT_FLOAT_EQ(s->time(), 0.75f);
  Quarters(1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Log().size(), 1u);  // resuming is not a new start
}

TEST_F(AudioTest, TheListenerPauseFreezesEverySourceUntilResumed) {
  auto a = Source("Music_Game", 1.f);
  auto b = Source("Effect_fire0", 2.f);
  auto ui = Source("Effect_button", 1.f);
  ui->ignoreListenerPause(true);
  a->Play();
  b->Play();
  ui->Play();
  Quarters(2);
  AudioListener::pause(true);
  // 3 s pass. The button sound had 0.5 s left and ends, while the two held sources stay where they
  // were.
  Quarters(12);
  EXPECT_TRUE(a->isPlaying());  // held, not ended
  EXPECT_FLOAT_EQ(a->time(), 0.5f);
  EXPECT_FALSE(ui->isPlaying());  // ran on and ended
  b->Play();  // a start under the pause is logged as silent
  EXPECT_TRUE(Log().back().listenerPaused);
  AudioListener::pause(false);
  Quarters(1);
  EXPECT_FLOAT_EQ(a->time(), 0.75f);
  // The restart under the pause put b back at 0, so this one quarter gives 0.25 and not 0.75.
  EXPECT_FLOAT_EQ(b->time(), 0.25f);
  Quarters(1);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());

  AudioListener::pause(true);
  // The pause is process-wide, so without this reset it would carry over into whatever runs next.
  engine::StaticReset::ResetAll();
  EXPECT_FALSE(AudioListener::pause());
}

TEST_F(AudioTest, GameTimeDrivesTheClockSoTimeScaleZeroHoldsIt) {
  auto s = Source("Music_Win", 1.f);
  s->Play();
  engine::Time::timeScale(0.f);
  // Frames still run at scale 0 but add no game time. The four quarters at scale 1 then make up
  // the whole second.
  Quarters(10);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f);
  engine::Time::timeScale(1.f);
  Quarters(4);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PitchScalesThePlayRate) {
  auto s = Source("Effect_water0", 1.f);
  s->pitch(2.f);
  s->Play();
  Quarters(1);
  EXPECT_FLOAT_EQ(s->time(), 0.5f);
  // A new pitch applies from the current position on: 0.25 s at rate 2 gives 0.5, and 0.25 s at
  // rate 1 makes 0.75. Applying rate 1 to the whole 0.5 s since Play would read 0.5.
  s->pitch(1.f);  // from here at normal speed
  Quarters(1);
  EXPECT_FLOAT_EQ(s->time(), 0.75f);
  Quarters(1);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PlayDelayedStartsWhenItsDelayRunsOut) {
  auto s = Source("Effect_begin_0", 1.f);
  // This step sets the start time apart from the delay: asked for at 0.25 s with 0.5 s to wait,
  // the clip starts at 0.75 s, in frame 3.
  Quarters(1);
  s->PlayDelayed(0.5f);
  EXPECT_TRUE(s->isPlaying());  // waiting counts as playing
  EXPECT_TRUE(Log().empty());
  Quarters(1);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(s->time(), 0.f);
  Quarters(1);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_TRUE(Log()[0].delayed);
  EXPECT_EQ(Log()[0].frame, 3);
  EXPECT_FLOAT_EQ(Log()[0].time, 0.75f);
  Quarters(3);
  EXPECT_FLOAT_EQ(s->time(), 0.75f);
  Quarters(1);
  EXPECT_FALSE(s->isPlaying());

  // A stop cancels a pending start; a zero delay starts at once.
  s->PlayDelayed(1.f);
  s->Stop();
  // 2 s is twice the cancelled delay, so a start left pending would have been logged by now.
  Quarters(8);
  EXPECT_EQ(Log().size(), 1u);
  s->PlayDelayed(0.f);
  EXPECT_EQ(Log().size(), 2u);
  EXPECT_FALSE(Log()[1].delayed);
}

TEST_F(AudioTest, OneShotsPlayOverTheSourceAndStopWithIt) {
  auto s = Source("Effect_fire0", 0.5f);
  s->volume(0.8f);
  auto boom = std::make_shared<AudioClip>("Effect_baozha0", 1.f);
  s->PlayOneShot(boom, 0.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->clip()->name(), "Effect_fire0");  // untouched
  EXPECT_EQ(s->time(), 0.f);
  // 0.75 s is longer than the source's own 0.5 s clip, so it is the 1 s one-shot that keeps
  // isPlaying true.
  Quarters(3);
  EXPECT_TRUE(s->isPlaying());
  Quarters(1);
  EXPECT_FALSE(s->isPlaying());

  s->PlayOneShot(boom);
  s->Play();
  s->Stop();
  EXPECT_FALSE(s->isPlaying());

  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[0].clip, "Effect_baozha0");
  EXPECT_TRUE(Log()[0].oneShot);
  // Source volume 0.8 × scale 0.5 = 0.4. The next entry has the default scale of 1 and keeps 0.8.
  EXPECT_FLOAT_EQ(Log()[0].volume, 0.4f);
  EXPECT_FLOAT_EQ(Log()[1].volume, 0.8f);

  s->PlayOneShot(nullptr);
  EXPECT_TRUE(log_.Contains("PlayOneShot was given no clip"));
  EXPECT_EQ(Log().size(), 3u);
}

TEST_F(AudioTest, VolumeStaysWithinZeroAndOne) {
  auto s = Source("Effect_die", 1.f);
  struct Case {
    float set, expected;
  } cases[] = {{0.5f, 0.5f}, {1.7f, 1.f}, {-0.2f, 0.f}, {0.f, 0.f}, {1.f, 1.f}};
  for (const auto& c : cases) {
    s->volume(c.set);
    EXPECT_EQ(s->volume(), c.expected) << c.set;
  }
  s->volume(std::nanf(""));
  // The last case above left the volume at 1, and the refused NaN does not change it.
  EXPECT_EQ(s->volume(), 1.f);
  EXPECT_TRUE(log_.Contains("volume must be a number"));
  AudioListener::volume(3.f);
  EXPECT_EQ(AudioListener::volume(), 1.f);
}

TEST_F(AudioTest, PlayOnAwakePlaysWhenEnabledAndDisablingStops) {
  auto go = GameObject::Create("Music_Menu");
  // Inactive while it is set up, so that playOnAwake finds the clip in place when the object is
  // activated.
  go->SetActive(false);
  auto s = go->AddComponent<AudioSource>();
  s->clip(std::make_shared<AudioClip>("menu", 30.f));
  s->loop(true);
  EXPECT_TRUE(Log().empty());
  go->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  s->enabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->enabled(true);
  // One start from the activation and one from enabling the source again.
  EXPECT_EQ(Log().size(), 2u);

  // A copy has the settings and plays on its own awake; the original keeps going.
  auto copy = engine::Instantiate(*go)->GetComponent<AudioSource>();
  EXPECT_TRUE(copy->isPlaying());
  EXPECT_TRUE(copy->loop());
  EXPECT_EQ(copy->clip(), s->clip());
  EXPECT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[2].object, "Music_Menu(Clone)");

  auto silent = GameObject::Create("silent")->AddComponent<AudioSource>();  // no clip: nothing
  silent->Play();
  EXPECT_FALSE(silent->isPlaying());
  EXPECT_TRUE(log_.Contains("'silent' has no clip"));
}

TEST_F(AudioTest, TheLogRecordsEveryStartAndTellsSubscribers) {
  auto s = Source("Effect_upgrade", 2.f, true);
  s->mute(true);
  Quarters(2);
  std::vector<std::string> heard;
  const int id = AudioLog::Current().Subscribe([&](const engine::AudioLogEntry& e) { heard.push_back(e.ToString()); });
  s->volume(0.3f);
  s->Play();
  AudioLog::Current().Unsubscribe(id);
  // This start is still logged, which makes two entries, but the subscriber is gone and its list
  // stays at one line.
  s->Play();
  ASSERT_EQ(Log().size(), 2u);
  const auto& e = Log()[0];
  EXPECT_EQ(e.clip, "Effect_upgrade");
  EXPECT_EQ(e.object, "Effect_upgrade");
  EXPECT_FLOAT_EQ(e.volume, 0.3f);
  EXPECT_TRUE(e.loop);
  EXPECT_TRUE(e.mute);
  EXPECT_EQ(e.frame, 2);
  EXPECT_FLOAT_EQ(e.time, 0.5f);
  EXPECT_EQ(heard, (std::vector<std::string>{"Effect_upgrade on Effect_upgrade vol 0.30 frame 2 t 0.500 loop muted"}));
  AudioLog::Current().Clear();
  EXPECT_TRUE(Log().empty());
}

TEST(AudioClipData, LengthSamplesAndBadArguments) {
  engine::LogCapture log;
  AudioClip c("Music_Win", 2.5f, 22050, 1);
  // 2.5 s × 22050 = 55125 samples.
  EXPECT_EQ(c.samples(), 55125);
  auto made = AudioClip::Create("beep", 44100, 2, 44100);
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->length(), 1.f);
  EXPECT_EQ(made->samples(), 44100);
  EXPECT_EQ(AudioClip::Create("bad", 10, 0, 44100), nullptr);
  AudioClip negative("neg", -3.f);
  EXPECT_EQ(negative.length(), 0.f);
  // One error is for the clip with 0 channels, the other for the negative length, which became 0.
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 2u);
}

}  // namespace
