#pragma once
// Audio: clips with a length, sources that play them on a clock, a process-wide listener pause and
// volume, and a per-engine log of every sound started. Nothing is heard.
//
// The play clock is game time (frozen at time scale 0) less the spans spent under
// AudioListener::pause, so a global pause freezes every source where it is and unpausing resumes
// them (a source with ignoreListenerPause runs on plain game time). A non-looping source stops
// playing once its clip length (divided by its pitch) has passed on that clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

class Engine;

class AudioClip {
 public:
  // A clip of `length` seconds; samples = round(length × frequency).
  AudioClip(std::string name, float length, int frequency = 44100, int channels = 2);
  // From a sample count, as the original engine makes clips; bad arguments give none (logged).
  static std::shared_ptr<AudioClip> Create(std::string name, int length_samples, int channels, int frequency);

  const std::string& name() const { return name_; }
  void name(std::string v) { name_ = std::move(v); }
  float length() const { return length_; }
  int samples() const { return samples_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  std::string name_;
  float length_;
  int frequency_;
  int channels_;
  int samples_;
};

struct AudioLogEntry {
  std::string clip;    // clip name
  std::string object;  // the source's object name
  float volume = 1.f;  // the source's volume (× the one-shot's volume scale)
  bool loop = false;
  bool oneShot = false;
  bool delayed = false;          // started by PlayDelayed when its delay ran out
  bool mute = false;
  bool listenerPaused = false;   // started under AudioListener::pause: silent until unpaused
  int frame = 0;
  float time = 0.f;  // game time of the frame it was recorded in

  // "Effect_button on Effect_button vol 1.00 frame 12 t 0.200" and flags, C locale.
  std::string ToString() const;
  bool operator==(const AudioLogEntry&) const = default;
};

// Every start of a sound in the current engine, in order.
class AudioLog {
 public:
  explicit AudioLog(Engine&) {}
  static AudioLog& Current();

  const std::vector<AudioLogEntry>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }
  // Called for each new entry (the CLI prints them as they come); returns an id for Unsubscribe.
  int Subscribe(std::function<void(const AudioLogEntry&)> fn);
  void Unsubscribe(int id);
  void Record(AudioLogEntry entry);

 private:
  std::vector<AudioLogEntry> entries_;
  std::vector<std::pair<int, std::function<void(const AudioLogEntry&)>>> listeners_;
  int next_id_ = 1;
};

class AudioListener : public Component {
 public:
  // Pauses all audio output of the process (every source's clock stops).
  static bool pause();
  static void pause(bool value);
  // Master volume, 0..1.
  static float volume();
  static void volume(float value);
};

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource : public Component {
 public:
  AudioSource() = default;
  // A copy has the settings; it starts stopped (playOnAwake plays it).
  AudioSource(const AudioSource& o);

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void clip(std::shared_ptr<AudioClip> c) { clip_ = std::move(c); }
  // Kept within 0..1; NaN is refused (logged).
  float volume() const { return volume_; }
  void volume(float v);
  // Playback rate: 2 plays twice as fast; 0 or less freezes the play clock.
  float pitch() const { return pitch_; }
  void pitch(float v);
  bool loop() const { return loop_; }
  void loop(bool v) { loop_ = v; }
  bool mute() const { return mute_; }
  void mute(bool v) { mute_ = v; }
  bool playOnAwake() const { return play_on_awake_; }
  void playOnAwake(bool v) { play_on_awake_ = v; }
  bool ignoreListenerPause() const { return ignore_listener_pause_; }
  void ignoreListenerPause(bool v);
  bool ignoreListenerVolume() const { return ignore_listener_volume_; }
  void ignoreListenerVolume(bool v) { ignore_listener_volume_ = v; }
  float spatialBlend() const { return spatial_blend_; }
  void spatialBlend(float v) { spatial_blend_ = v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
  float minDistance() const { return min_distance_; }
  void minDistance(float v) { min_distance_ = v; }
  float maxDistance() const { return max_distance_; }
  void maxDistance(float v) { max_distance_ = v; }
  int priority() const { return priority_; }
  void priority(int v) { priority_ = v < 0 ? 0 : (v > 256 ? 256 : v); }
  float panStereo() const { return pan_stereo_; }
  void panStereo(float v) { pan_stereo_ = v; }
  float dopplerLevel() const { return doppler_level_; }
  void dopplerLevel(float v) { doppler_level_ = v; }
  AudioRolloffMode rolloffMode() const { return rolloff_; }
  void rolloffMode(AudioRolloffMode m) { rolloff_ = m; }

  // Starts the clip from the beginning (a playing source restarts). No clip: logged, nothing plays.
  void Play();
  // Starts the clip from the beginning after `delay` seconds of the play clock; it counts as
  // playing while it waits. The start is logged when it happens.
  void PlayDelayed(float delay);
  // Plays `clip` once on top of whatever the source plays; the source's own clip is untouched.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume_scale = 1.f);
  // Ends everything the source plays, one-shots and a pending delayed start included.
  void Stop();
  // Freezes everything the source plays; UnPause goes on from there.
  void Pause();
  void UnPause();

  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Seconds into the clip (wrapped when looping); 0 when stopped or finished. Setting it moves the
  // playhead (kept within the clip).
  float time() const;
  void time(float seconds);
  int timeSamples() const;

  void OnEnable() override;
  void OnDisable() override;

  // Starts a delayed play whose time has come; true when it started (called by the audio clock).
  bool StartIfDue();
  bool waitingToStart() const { return state_ == State::Scheduled; }

 private:
  enum class State { Stopped, Scheduled, Playing };
  double Clock() const;
  double Now() const { return paused_ ? freeze_clock_ : Clock(); }
  double Rate() const { return pitch_ > 0.f ? static_cast<double>(pitch_) : 0.0; }
  double Position(double now) const;
  bool MainPlaying(double now) const;
  void Shift(double delta);
  void Record(const AudioClip& c, float volume, bool one_shot, bool delayed) const;

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.f;
  float pitch_ = 1.f;
  bool loop_ = false;
  bool mute_ = false;
  bool play_on_awake_ = true;
  bool ignore_listener_pause_ = false;
  bool ignore_listener_volume_ = false;
  float spatial_blend_ = 0.f;
  float min_distance_ = 1.f;
  float max_distance_ = 500.f;
  int priority_ = 128;
  float pan_stereo_ = 0.f;
  float doppler_level_ = 1.f;
  AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;

  // Play clock values (seconds on this source's clock).
  State state_ = State::Stopped;
  double anchor_clock_ = 0;  // when the playhead was at anchor_position_
  double anchor_position_ = 0;
  double due_ = 0;           // Scheduled: when it starts
  std::vector<double> one_shot_ends_;
  bool paused_ = false;
  double freeze_clock_ = 0;
};

}  // namespace engine
