/*
 * Works out audio playback by arithmetic on a clock and logs each start of a clip; nothing is
 * mixed or sent to a device here. A source stores an anchor, a clock time and the position at that
 * time, and derives its position on demand. The clock is game time, less the spans of listener
 * pause unless the source ignores them. Delayed plays wait in the clock's list until its frame
 * hook starts them.
 */
#include "engine/audio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/reset.h"
#include "engine/time.h"

namespace engine {
namespace {

// Static state outside any engine. AudioClock keeps its own copy of the pause flag, and
// AudioListener::pause sets both.
bool g_pause = false;
float g_volume = 1.f;
StaticResetter g_reset_listener("engine.AudioListener", [] {
  g_pause = false;
  g_volume = 1.f;
});

// 64 characters hold even the largest float, 39 digits, with sign, point and the few decimals
// asked for here.
std::string Fixed(float v, int digits) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  return std::string(buf, res.ptr);
}

// The engine's audio clock: game time less the spans under the listener pause; it also starts
// delayed plays when their time comes, at the beginning of a frame.
struct AudioClock {
  // A clock made while the listener is already paused counts that pause from now on.
  explicit AudioClock(Engine& e) : engine(e), paused(g_pause), paused_since(e.time().time) {
    hook = e.AddHook(FramePhase::BeginFrame, [this] { StartDue(); });
  }
  // The hook captures this, so it must go with the clock; copying is deleted for the same reason.
  ~AudioClock() { engine.RemoveHook(hook); }
  AudioClock(const AudioClock&) = delete;
  AudioClock& operator=(const AudioClock&) = delete;

  // With game time 10, 2 seconds of earlier pauses and a pause running since 7, the result is 10 -
  // 2 - 3 = 5, and it stays 5 until the pause ends.
  double Now(bool ignore_pause) const {
    const double game = engine.time().time;
    if (ignore_pause) return game;
    return game - paused_total - (paused ? game - paused_since : 0.0);
  }

  void SetPaused(bool p) {
    // A repeated pause must not move paused_since forward, or the span so far would count as
    // playing time.
    if (p == paused) return;
    const double game = engine.time().time;
    if (p)
      paused_since = game;
    else
      paused_total += game - paused_since;
    paused = p;
  }

  void StartDue() {
    // Iterates over a copy, because starting a source calls the log's listeners, and one of them
    // may schedule another play.
    const auto waiting = scheduled;
    for (const auto& s : waiting)
      if (s) s->StartIfDue();
    std::erase_if(scheduled, [](const Ref<AudioSource>& s) { return !s || !s->waitingToStart(); });
  }

  Engine& engine;
  bool paused;
  double paused_since;
  double paused_total = 0;
  int hook = 0;
  std::vector<Ref<AudioSource>> scheduled;
};

AudioClock& TheClock() { return Engine::Current().Extension<AudioClock>(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clips and the log

AudioClip::AudioClip(std::string name, float length, int frequency, int channels)
    : name_(std::move(name)), length_(length), frequency_(frequency), channels_(channels) {
  // The negated comparison also catches NaN, which fails every comparison.
  if (!(length_ >= 0.f) || !std::isfinite(length_)) {
    Log::Error("engine", "AudioClip '" + name_ + "': length must be a finite number of seconds >= 0; made 0");
    length_ = 0.f;
  }
  if (frequency_ <= 0 || channels_ <= 0) {
    Log::Error("engine", "AudioClip '" + name_ + "': frequency and channels must be positive; made 44100 Hz stereo");
    frequency_ = 44100;
    channels_ = 2;
  }
  samples_ = static_cast<int>(std::lround(static_cast<double>(length_) * frequency_));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int length_samples, int channels, int frequency) {
  if (length_samples < 0 || channels <= 0 || frequency <= 0) {
    Log::Error("engine", "AudioClip::Create '" + name + "': samples must be >= 0 and channels and frequency positive");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(std::move(name),
                                          static_cast<float>(static_cast<double>(length_samples) / frequency),
                                          frequency, channels);
  // Sets the exact count again: a float holds 24 significant bits, so a count above 16777216 may
  // not survive the way through seconds and back.
  clip->samples_ = length_samples;
  return clip;
}

std::string AudioLogEntry::ToString() const {
  std::string s = clip + " on " + object + " vol " + Fixed(volume, 2) + " frame " + std::to_string(frame) + " t " +
                  Fixed(time, 3);
  if (loop) s += " loop";
  if (oneShot) s += " one-shot";
  if (delayed) s += " delayed";
  if (mute) s += " muted";
  if (listenerPaused) s += " (listener paused)";
  return s;
}

AudioLog& AudioLog::Current() { return Engine::Current().Extension<AudioLog>(); }

int AudioLog::Subscribe(std::function<void(const AudioLogEntry&)> fn) {
  listeners_.emplace_back(next_id_, std::move(fn));
  return next_id_++;
}

void AudioLog::Unsubscribe(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void AudioLog::Record(AudioLogEntry entry) {
  entries_.push_back(std::move(entry));
  // A callback may subscribe, unsubscribe or record again, so both the list and the entry are
  // copied first. A listener removed during the round still gets this entry.
  const auto listeners = listeners_;
  const AudioLogEntry copy = entries_.back();
  for (const auto& [id, fn] : listeners) fn(copy);
}

// ---------------------------------------------------------------------------------------------
// Listener

bool AudioListener::pause() { return g_pause; }

void AudioListener::pause(bool value) {
  g_pause = value;
  TheClock().SetPaused(value);
}

float AudioListener::volume() { return g_volume; }

void AudioListener::volume(float value) {
  if (std::isnan(value)) {
    Log::Error("engine", "AudioListener.volume must be a number; kept " + Fixed(g_volume, 2));
    return;
  }
  g_volume = std::clamp(value, 0.f, 1.f);
}

// ---------------------------------------------------------------------------------------------
// Source

AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip_(o.clip_),
      volume_(o.volume_),
      pitch_(o.pitch_),
      loop_(o.loop_),
      mute_(o.mute_),
      play_on_awake_(o.play_on_awake_),
      ignore_listener_pause_(o.ignore_listener_pause_),
      ignore_listener_volume_(o.ignore_listener_volume_),
      spatial_blend_(o.spatial_blend_),
      min_distance_(o.min_distance_),
      max_distance_(o.max_distance_),
      priority_(o.priority_),
      pan_stereo_(o.pan_stereo_),
      doppler_level_(o.doppler_level_),
      rolloff_(o.rolloff_) {}

double AudioSource::Clock() const { return TheClock().Now(ignore_listener_pause_); }

// Anchored at position 1 at clock 10 with rate 2, clock 12 gives 1 + 2 * 2 = 5. The result may lie
// past the clip's end; callers wrap or cut it.
double AudioSource::Position(double now) const {
  switch (state_) {
    case State::Playing: return anchor_position_ + (now - anchor_clock_) * Rate();
    case State::Scheduled: return now >= due_ ? (now - due_) * Rate() : 0.0;
    case State::Stopped: break;
  }
  return 0.0;
}

// State Playing only means started; whether a clip has run out is derived here. A delayed play
// counts as playing while it waits.
bool AudioSource::MainPlaying(double now) const {
  if (!clip_ || state_ == State::Stopped) return false;
  if (state_ == State::Scheduled && now < due_) return true;
  return loop_ || Position(now) < static_cast<double>(clip_->length());
}

// Moves every stored clock time by the same amount, so the distances to a clock that jumped by
// delta stay as they were.
void AudioSource::Shift(double delta) {
  anchor_clock_ += delta;
  due_ += delta;
  for (double& end : one_shot_ends_) end += delta;
}

void AudioSource::Record(const AudioClip& c, float volume, bool one_shot, bool delayed) const {
  AudioLogEntry e;
  e.clip = c.name();
  e.object = gameObject().name();
  e.volume = volume;
  e.loop = !one_shot && loop_;
  e.oneShot = one_shot;
  e.delayed = delayed;
  e.mute = mute_;
  e.listenerPaused = g_pause && !ignore_listener_pause_;
  e.frame = Time::frameCount();
  e.time = Time::time();
  AudioLog::Current().Record(std::move(e));
}

void AudioSource::volume(float v) {
  if (std::isnan(v)) {
    Log::Error("engine", "AudioSource '" + name() + "': volume must be a number; kept " + Fixed(volume_, 2));
    return;
  }
  volume_ = std::clamp(v, 0.f, 1.f);
}

void AudioSource::pitch(float v) {
  if (!std::isfinite(v)) {
    Log::Error("engine", "AudioSource '" + name() + "': pitch must be finite; kept " + Fixed(pitch_, 2));
    return;
  }
  // Fixes the position reached so far before the rate changes. Otherwise the new rate would also
  // apply to the time already played, and the position would jump.
  if (state_ == State::Playing) {
    const double now = Now();
    anchor_position_ = Position(now);
    anchor_clock_ = now;
  }
  pitch_ = v;
}

void AudioSource::ignoreListenerPause(bool v) {
  if (v == ignore_listener_pause_) return;
  // The two clocks differ by the listener's paused spans. Shifting by that difference keeps the
  // position and the remaining delay unchanged by the switch.
  const double before = Clock();
  ignore_listener_pause_ = v;
  const double delta = Clock() - before;
  if (paused_) freeze_clock_ += delta;
  Shift(delta);
}

void AudioSource::Play() {
  if (!clip_) {
    Log::Warning("engine", "AudioSource '" + name() + "' has no clip to play");
    return;
  }
  paused_ = false;
  state_ = State::Playing;
  anchor_clock_ = Clock();
  anchor_position_ = 0;
  Record(*clip_, volume_, false, false);
}

void AudioSource::PlayDelayed(float delay) {
  if (!clip_) {
    Log::Warning("engine", "AudioSource '" + name() + "' has no clip to play");
    return;
  }
  // Zero, negative and NaN delays all play at once.
  if (!(delay > 0.f)) {
    Play();
    return;
  }
  paused_ = false;
  state_ = State::Scheduled;
  due_ = Clock() + static_cast<double>(delay);
  auto& waiting = TheClock().scheduled;
  // A source is listed once; calling again while it waits just moves due_. The log entry is
  // written at the start, not here.
  if (std::find(waiting.begin(), waiting.end(), Ref<AudioSource>(this)) == waiting.end()) waiting.emplace_back(this);
}

bool AudioSource::StartIfDue() {
  if (state_ != State::Scheduled || paused_ || Clock() < due_) return false;
  state_ = State::Playing;
  // Anchors at the due time, not at the frame's: due at 1.50 and started at 1.52, the clip is
  // already 0.02 in at rate 1.
  anchor_clock_ = due_;
  anchor_position_ = 0;
  Record(*clip_, volume_, false, true);
  return true;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume_scale) {
  if (!clip) {
    Log::Error("engine", "AudioSource '" + name() + "': PlayOneShot was given no clip");
    return;
  }
  const double now = Now();
  std::erase_if(one_shot_ends_, [now](double end) { return end <= now; });
  const double rate = Rate();
  // A 3 second clip at rate 2 ends 1.5 seconds from now. At a rate of zero or below it has no end,
  // and Stop() removes it.
  one_shot_ends_.push_back(rate > 0 ? now + clip->length() / rate : std::numeric_limits<double>::infinity());
  Record(*clip, volume_ * volume_scale, true, false);
}

// A waiting source stays in the clock's list; StartIfDue passes over it because of the state.
void AudioSource::Stop() {
  state_ = State::Stopped;
  paused_ = false;
  anchor_position_ = 0;
  one_shot_ends_.clear();
}

void AudioSource::Pause() {
  if (paused_) return;
  freeze_clock_ = Clock();
  paused_ = true;
}

void AudioSource::UnPause() {
  if (!paused_) return;
  // Paused at clock 5 and resumed at 8, everything moves by 3, as if the pause had taken no time.
  Shift(Clock() - freeze_clock_);
  paused_ = false;
}

// The source's own pause reports false, but a listener pause just stops the clock, so a source
// that obeys it still counts as playing.
bool AudioSource::isPlaying() const {
  if (paused_) return false;
  const double now = Clock();
  if (MainPlaying(now)) return true;
  return std::any_of(one_shot_ends_.begin(), one_shot_ends_.end(), [now](double end) { return end > now; });
}

float AudioSource::time() const {
  if (!clip_ || state_ == State::Stopped) return 0.f;
  const double len = clip_->length();
  const double p = Position(Now());
  // 2.5 seconds into a looping 2 second clip reads 0.5. The length check keeps fmod from dividing
  // by zero.
  if (loop_ && len > 0) return static_cast<float>(std::fmod(p, len));
  return p >= len ? 0.f : static_cast<float>(p);
}

void AudioSource::time(float seconds) {
  if (!clip_ || state_ != State::Playing) return;
  const double now = Now();
  // Seeking has no effect once the clip has run out, nor, by the check above, on a delayed play
  // still waiting.
  if (!MainPlaying(now)) return;
  anchor_position_ = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(clip_->length()));
  anchor_clock_ = now;
}

int AudioSource::timeSamples() const {
  return clip_ ? static_cast<int>(std::lround(static_cast<double>(time()) * clip_->frequency())) : 0;
}

void AudioSource::OnEnable() {
  if (play_on_awake_ && clip_) Play();
}

// Stopping drops position, pause and one-shots, so enabling again starts afresh instead of
// resuming.
void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
