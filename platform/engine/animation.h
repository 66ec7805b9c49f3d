#pragma once
// The legacy animation component: named clips with a length, a default clip, and a play clock on
// game time. Nothing is posed; tests read which clip plays.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {

enum class WrapMode { Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationClip {
  std::string name;
  float length = 1.f;  // seconds
  WrapMode wrapMode = WrapMode::Once;
};

class Animation : public Component {
 public:
  // The default clip, played by Play() and at enable when playAutomatically.
  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  void clip(std::shared_ptr<AnimationClip> c) { clip_ = std::move(c); }
  bool playAutomatically() const { return play_automatically_; }
  void playAutomatically(bool v) { play_automatically_ = v; }

  // Adds or replaces the clip of that name.
  void AddClip(std::shared_ptr<AnimationClip> c);
  std::shared_ptr<AnimationClip> GetClip(std::string_view name) const;
  const std::vector<std::shared_ptr<AnimationClip>>& clips() const { return clips_; }
  int GetClipCount() const { return static_cast<int>(clips_.size()); }

  // Starts the default clip from its beginning; false without one.
  bool Play();
  // Starts the named clip; false (logged) when there is none of that name.
  bool Play(std::string_view name);
  void Stop() { playing_.reset(); }
  // A looping clip plays until stopped; a clip played once stops after its length.
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;
  // The clip started last, while it plays.
  std::shared_ptr<AnimationClip> playingClip() const;

  void OnEnable() override;

 private:
  bool Begin(const std::shared_ptr<AnimationClip>& c);

  std::shared_ptr<AnimationClip> clip_;
  std::vector<std::shared_ptr<AnimationClip>> clips_;
  bool play_automatically_ = true;
  std::shared_ptr<AnimationClip> playing_;
  double started_ = 0;
};

}  // namespace engine
