#pragma once
// Zb.Sounds.AbsSoundManager<TInstance>: a scene-wide sound manager over named audio sources that
// the subclass registers. Sources play as music or as effects; what was started is kept in two
// bounded lists, oldest first. Every delayed step waits game time and runs on the manager's
// component, so it ends with the manager. A source that is absent (never registered, or destroyed
// since) makes every operation on it do nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "core/dev.h"
#include "core/singleton_script.h"
#include "engine/audio.h"
#include "engine/coroutine.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

namespace Zb::Sounds {

template <class TInstance>
class AbsSoundManager : public Zb::Qn::SingletonScript<TInstance> {
 public:
  using Source = engine::Ref<engine::AudioSource>;
  using SourceList = std::vector<Source>;

  SourceList audioSources;    // the registered sources, looked up by object name
  SourceList currentMusics;   // started as music, oldest first
  SourceList currentEffects;  // started as effects, oldest first
  bool toggle = true;         // the sound switch
  int musicCount = 10;
  int effectCount = 10;

  // --- By name: each looks the source up and passes it on; an unknown name does nothing. ---

  virtual bool IsPlaying(const std::string& name) { return IsPlaying(GetAudioSource(name)); }
  virtual void PlayMusic(const std::string& name) { PlayMusic(GetAudioSource(name)); }
  virtual void StopMusic(const std::string& name) { StopMusic(GetAudioSource(name)); }
  virtual void PauseMusic(const std::string& name) { PauseMusic(GetAudioSource(name)); }
  // Stops every listed music; the list keeps its entries.
  virtual void StopAllMusic() { StopAll(currentMusics); }
  virtual void PlayEffect(const std::string& name) { PlayEffect(GetAudioSource(name)); }
  virtual void PlayEffect(const std::string& name, float delay) { PlayEffectDelay(GetAudioSource(name), delay); }
  // Sets the volume even when the switch is off or the effect already plays.
  virtual void PlayEffect(float volume, const std::string& name) {
    Source source = GetAudioSource(name);
    if (!source) {
      Dev::Log::E("PlayEffect: no sound named \"" + name + "\" is registered; nothing played");
      return;
    }
    source->volume(volume);
    PlayEffect(source);
  }
  virtual void PlayEffectQueue(const std::vector<std::string>& names) {
    SourceList sources;
    sources.reserve(names.size());
    for (const auto& n : names) sources.push_back(GetAudioSource(n));
    PlayEffectQueue(sources);
  }
  virtual void StopEffect(const std::string& name) { StopEffect(GetAudioSource(name)); }
  virtual void PauseEffect(const std::string& name) { PauseEffect(GetAudioSource(name)); }
  // Stops every listed effect; the list keeps its entries.
  virtual void StopAllEffect() { StopAll(currentEffects); }

  // --- Positioned effects: a copy of the source's object plays at the position and is destroyed
  // after its clip. They ignore the switch, and copies of one source may overlap. ---

  virtual void PlayEffect(const std::string& name, const engine::Vector3& position) {
    PlayEffect(GetAudioSource(name), position);
  }
  virtual void PlayEffect(const std::string& name, const engine::Vector3& position, float delay) {
    PlayEffect(GetAudioSource(name), position, delay);
  }
  virtual void PlayEffect(const Source& source, const engine::Vector3& position) {
    this->StartCoroutine(PlayEffectC(source, position), "PlayEffectC");
  }
  virtual engine::Coroutine PlayEffectC(Source source, engine::Vector3 position) {
    if (!source) co_return;
    Source copy = engine::Instantiate(*source, &this->transform());
    if (!copy) co_return;
    engine::Ref<engine::GameObject> object(copy->gameObject());
    object->transform().position(position);
    copy->Play();
    Enqueue(copy, &currentEffects, effectCount);
    co_yield engine::WaitForSeconds{ClipLength(copy)};
    Dequeue(copy, &currentEffects);
    engine::Destroy(object);
  }
  virtual void PlayEffect(const Source& source, const engine::Vector3& position, float delay) {
    this->StartCoroutine(PlayEffectC(source, position, delay), "PlayEffectC");
  }
  virtual engine::Coroutine PlayEffectC(Source source, engine::Vector3 position, float delay) {
    co_yield engine::WaitForSeconds{delay};
    PlayEffect(source, position);
  }

  // --- On sources ---

  // The first registered source whose object is named `name` exactly.
  Source GetAudioSource(const std::string& name) const {
    for (const auto& s : audioSources)
      if (s && s->gameObject().name() == name) return s;
    return {};
  }

  bool IsPlaying(const Source& source) const { return source && source->isPlaying(); }

  void PlayMusic(const Source& source) {
    if (!toggle || !source) return;
    Enqueue(source, &currentMusics, musicCount);
    source->Play();
    if (!source->loop()) StopMusicDelay(source, ClipLength(source));
  }
  void PlayMusicDelay(const Source& source, float delay) {
    this->StartCoroutine(PlayMusicDelayC(source, delay), "PlayMusicDelayC");
  }
  void StopMusic(const Source& source) {
    if (!source) return;
    source->Stop();
    Dequeue(source, &currentMusics);
  }
  void StopMusicDelay(const Source& source, float delay) {
    this->StartCoroutine(StopMusicDelayC(source, delay), "StopMusicDelayC");
  }
  void PauseMusic(const Source& source) {
    if (source) source->Pause();
  }

  // Does nothing while the effect still plays: stop it first to restart it.
  void PlayEffect(const Source& source) {
    if (!toggle || !source || source->isPlaying()) return;
    Enqueue(source, &currentEffects, effectCount);
    source->Play();
    if (!source->loop()) StopEffectDelay(source, ClipLength(source));
  }
  // The switch and the playing state are tested when the step fires.
  void PlayEffectDelay(const Source& source, float delay) {
    this->StartCoroutine(PlayEffectDelayC(source, delay), "PlayEffectDelayC");
  }
  void StopEffect(const Source& source) {
    if (!source) return;
    source->Stop();
    Dequeue(source, &currentEffects);
  }
  void StopEffectDelay(const Source& source, float delay) {
    this->StartCoroutine(StopEffectDelayC(source, delay), "StopEffectDelayC");
  }
  void PauseEffect(const Source& source) {
    if (source) source->Pause();
  }

  // One after another: the first 0.2 s from now, each later one when the one before ends.
  // Absent entries are skipped without a gap.
  void PlayEffectQueue(const SourceList& sources) {
    float sum = 0.f;
    for (const auto& s : sources) {
      if (!s) continue;
      PlayEffectDelay(s, sum + 0.2f);
      sum += ClipLength(s);
    }
  }

  // Appends the source unless the list already holds it; a full list first stops and drops its
  // oldest entry. Entries whose source was destroyed are dropped first: they play nothing.
  static void Enqueue(const Source& audioSource, SourceList* list, int maxCount) {
    if (!list || !audioSource) return;
    std::erase_if(*list, [](const Source& s) { return !s; });
    if (std::find(list->begin(), list->end(), audioSource) != list->end()) return;
    if (!list->empty() && static_cast<int>(list->size()) >= maxCount) {
      if (list->front()) list->front()->Stop();
      list->erase(list->begin());
    }
    list->push_back(audioSource);
  }
  static void Dequeue(const Source& audioSource, SourceList* list) {
    if (!list || !audioSource) return;
    auto it = std::find(list->begin(), list->end(), audioSource);
    if (it != list->end()) list->erase(it);
  }

 protected:
  engine::Coroutine PlayMusicDelayC(Source source, float delay) {
    co_yield engine::WaitForSeconds{delay};
    PlayMusic(source);
  }
  engine::Coroutine StopMusicDelayC(Source source, float delay) {
    co_yield engine::WaitForSeconds{delay};
    StopMusic(source);
  }
  engine::Coroutine PlayEffectDelayC(Source source, float delay) {
    co_yield engine::WaitForSeconds{delay};
    PlayEffect(source);
  }
  engine::Coroutine StopEffectDelayC(Source source, float delay) {
    co_yield engine::WaitForSeconds{delay};
    StopEffect(source);
  }

  // Seconds of the source's clip; a source without a clip plays nothing and counts 0.
  static float ClipLength(const Source& source) {
    return source && source->clip() ? source->clip()->length() : 0.f;
  }

 private:
  static void StopAll(const SourceList& list) {
    for (const auto& s : list)
      if (s) s->Stop();
  }
};

}  // namespace Zb::Sounds
