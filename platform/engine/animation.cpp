/*
 * Keeps a list of named clips and works out from game time which one is playing. Both Play
 * overloads end in Begin, which stores the clip and its start time; nothing runs per frame.
 */
#include "engine/animation.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

void Animation::AddClip(std::shared_ptr<AnimationClip> c) {
  if (!c) return;
  // A replaced clip moves to the end of the list. clip_ and playing_ hold their own pointers and
  // still refer to the old one.
  std::erase_if(clips_, [&](const auto& k) { return k->name == c->name; });
  clips_.push_back(std::move(c));
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) const {
  for (const auto& c : clips_)
    if (c->name == name) return c;
  return nullptr;
}

bool Animation::Begin(const std::shared_ptr<AnimationClip>& c) {
  playing_ = c;
  started_ = Engine::Current().time().time;
  return true;
}

bool Animation::Play() {
  if (!clip_) return false;
  return Begin(clip_);
}

bool Animation::Play(std::string_view name) {
  auto c = GetClip(name);
  // The default clip can be played by name even if it was never added to the list.
  if (!c && clip_ && clip_->name == name) c = clip_;
  if (!c) {
    Log::Warning("engine", "Animation on '" + gameObject().name() + "' has no clip '" + std::string(name) + "'");
    return false;
  }
  return Begin(c);
}

bool Animation::isPlaying() const { return playingClip() != nullptr; }

bool Animation::IsPlaying(std::string_view name) const {
  auto c = playingClip();
  return c && c->name == name;
}

std::shared_ptr<AnimationClip> Animation::playingClip() const {
  if (!playing_) return nullptr;
  if (playing_->wrapMode != WrapMode::Once) return playing_;
  // A 0.5 s clip started at 2.0 plays until just before 2.5. playing_ is not cleared when the time
  // is up.
  return Engine::Current().time().time - started_ < playing_->length ? playing_ : nullptr;
}

void Animation::OnEnable() {
  // playing_ stays set after a clip has run out, so enabling again does not restart it unless
  // Stop() came between.
  if (play_automatically_ && clip_ && !playing_) Play();
}

}  // namespace engine
