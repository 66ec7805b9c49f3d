/*
 * Connects scenes, the sound setting and game events to the base sound manager. Awake registers
 * the musics on a live manager that has none, starts the delayed registration of the effects and
 * lets Begin pick the scene music; later setting changes arrive through voice and end in Toggle.
 * The effect methods turn an event into a registered name, so they stay silent until DelayGoto has
 * run. The field bgm links Begin, MathingOver, Toggle and Jingle: it holds the music to restart or
 * to turn down.
 */
#include "core/audio_manager.h"

#include <string_view>

#include "core/dev.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/transform.h"

using Korvel::Constant::MyEnvironment;

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Later calls find the root by name, so only the first one creates it and marks it to survive
// scene loads.
engine::Ref<engine::GameObject> SoundRoot() {
  auto root = engine::GameObject::Find(AudioManager::kSoundRoot);
  if (!root) {
    root = engine::GameObject::Create(AudioManager::kSoundRoot);
    engine::DontDestroyOnLoad(root);
  }
  return root;
}

}  // namespace

// Leaves voice_token_ at 0, so that OnDestroy of a copy does not remove the subscription held by
// the original.
AudioManager::AudioManager(const AudioManager& other)
    : AbsSoundManager(other),
      win(other.win),
      fail(other.fail),
      game(other.game),
      match(other.match),
      button(other.button),
      upgrade(other.upgrade),
      die(other.die),
      mission_complete(other.mission_complete),
      bgm(other.bgm),
      fire(other.fire),
      yulei(other.yulei),
      start_0(other.start_0),
      start_1(other.start_1),
      water(other.water),
      baozha(other.baozha),
      environment(other.environment),
      f_n(other.f_n),
      b_n(other.b_n),
      w_n(other.w_n) {}

void AudioManager::Awake() {
  AbsSoundManager::Awake();
  // A duplicate has lost its component by now; the live manager does the work.
  engine::Ref<AudioManager> live = Instance();
  if (!live) return;
  // An empty list marks a manager that has not registered yet. On the low tier the return below
  // also skips Begin, so no scene music is chosen.
  if (live->audioSources.empty()) {
    live->environment = &MyEnvironment::GetInstance();
    if (!live->environment->getHigh()) return;
    // Turns the switch off and pauses the listener before Begin runs. Begin then still sets bgm,
    // but its music does not start.
    if (!live->environment->Voice()) live->Toggle();
    for (const auto& name : live->MusicNames()) live->Register(live->getAudio(name));
    if (live->voice_token_ == 0) {
      live->voice_token_ = live->environment->onVoiceChange.add([live](bool v) {
        if (live) live->voice(v);
      });
    }
    live->StartCoroutine(live->DelayGoto(), "DelayGoto");
  }
  live->Begin();
}

void AudioManager::OnDestroy() {
  // The setting outlives every scene: a dead manager must not be called back.
  if (environment && voice_token_ != 0) environment->onVoiceChange.remove(voice_token_);
  voice_token_ = 0;
}

engine::Ref<engine::AudioSource> AudioManager::getAudio(const std::string& fileName) {
  if (fileName.empty()) return {};
  auto object = engine::GameObject::Find(fileName);
  if (!object) {
    const std::string path = "Audio/" + fileName;
    auto original = engine::Resources::Load(path);
    if (!original) {
      Dev::Log::E("AudioManager.getAudio: no sound object \"" + fileName + "\" and no template \"" + path +
                  "\"; that sound stays silent");
      return {};
    }
    object = engine::Instantiate(*original, &SoundRoot()->transform());
    if (!object) return {};
    // Under its plain name the copy is found by the next Find, in a later scene too, and no second
    // one is made.
    object->name(fileName);
  }
  auto source = object->GetComponent<engine::AudioSource>();
  if (!source) Dev::Log::E("AudioManager.getAudio: the object \"" + fileName + "\" has no audio source");
  return source;
}

// getAudio makes an object named after the stem, and the rename to, say, "Effect_fire0" frees that
// name again. Without the rename, index 1 would get the same object back and not a new copy.
engine::Ref<engine::AudioSource> AudioManager::GetPooled(const std::string& stem, int index) {
  const std::string name = stem + std::to_string(index);
  if (engine::GameObject::Find(name)) return getAudio(name);
  auto source = getAudio(stem);
  if (source) source->gameObject().name(name);
  return source;
}

void AudioManager::Register(const engine::Ref<engine::AudioSource>& source) {
  if (source) audioSources.push_back(source);
}

engine::Coroutine AudioManager::DelayGoto() {
  co_yield engine::WaitForSeconds{1.f};
  if (!environment || !environment->getHigh()) co_return;
  Register(getAudio(button));
  for (int i = 0; i < kPoolSize; ++i) {
    Register(GetPooled(fire, i));
    Register(GetPooled(water, i));
    Register(GetPooled(baozha, i));
  }
  for (const std::string* name : {&die, &yulei, &start_0, &start_1, &upgrade, &mission_complete})
    Register(getAudio(*name));
}

void AudioManager::StopRegisteredMusic() {
  StopAllMusic();
  for (const auto& name : MusicNames()) {
    auto source = GetAudioSource(name);
    if (source && source->isPlaying()) StopMusic(source);
  }
}

// StopAllMusic comes before the lookup, so an unregistered name still stops the music this manager
// has listed, though nothing new starts.
void AudioManager::SwitchMusic(const std::string& name) {
  StopAllMusic();
  if (!GetAudioSource(name)) return;
  StopRegisteredMusic();
  PlayMusic(name);
}

// The tests are substring matches and their order counts: a name with both "cao" and "ri" gets the
// game music. A loading scene returns before bgm is touched, so on a new manager bgm stays empty.
void AudioManager::Begin() {
  const std::string& scene = engine::SceneManager::GetActiveSceneName();
  if (Contains(scene, "Loading")) return;
  if (Contains(scene, "cao") || Contains(scene, "freshman")) {
    bgm = game;
  } else if (Contains(scene, "ri")) {
    // Stopping first makes the IsPlaying test below fail, so the matching music begins anew even
    // if it was already playing.
    StopRegisteredMusic();
    bgm = match;
  } else {
    bgm = kMenuMusic;
  }
  if (!IsPlaying(bgm)) SwitchMusic(bgm);
}

void AudioManager::Toggle() {
  toggle = (environment ? *environment : MyEnvironment::GetInstance()).Voice();
  // Done before SwitchMusic, so the restarted music begins on a listener that is no longer paused.
  engine::AudioListener::pause(!toggle);
  StopAllMusic();
  StopAllEffect();
  if (toggle && !IsPlaying(bgm)) SwitchMusic(bgm);
}

void AudioManager::voice(bool) { Toggle(); }

// PlayEffect leaves a playing effect alone, so the stop is what makes a quick second click
// audible.
void AudioManager::click() {
  StopEffect(button);
  PlayEffect(button);
}

void AudioManager::Upgrade() { PlayEffect(upgrade); }
void AudioManager::Yulei() { PlayEffect(yulei); }
void AudioManager::MissionComplete() { PlayEffect(mission_complete); }
void AudioManager::BGM() { PlayMusic(bgm); }

void AudioManager::GameStart() {
  if (engine::Random::value() < 0.5f)
    PlayEffect(start_0);
  else
    PlayEffect(start_1);
}

void AudioManager::MathingOver() {
  bgm = game;
  if (!IsPlaying(bgm)) SwitchMusic(bgm);
}

// The counter moves before it is used: the first shot plays copy 1, and copy 0 comes tenth. A shot
// can thus overlap the ones before it.
void AudioManager::Fire() {
  f_n = (f_n + 1) % kPoolSize;
  PlayEffect(fire + std::to_string(f_n));
}

void AudioManager::PlayByDistance(const std::string& name, float dis, float limit, float base) {
  // Only registered copies are set and played: before the pools exist (and on the low tier)
  // there is nothing to make.
  auto source = GetAudioSource(name);
  if (!source) return;
  // With dis 15, limit 30 and base 0.3 this gives 0.3 + 0.3 = 0.6. It is set before PlayEffect so
  // that the sound starts at that volume.
  source->volume(engine::Mathf::Lerp(0.f, 0.6f, dis / limit) + base);
  PlayEffect(source);
}

void AudioManager::Water(float dis) {
  if (dis > 30.f) return;
  w_n = (w_n + 1) % kPoolSize;
  PlayByDistance(water + std::to_string(w_n), dis, 30.f, 0.3f);
}

void AudioManager::Baozha(float dis) {
  if (dis > 30.f) return;
  b_n = (b_n + 1) % kPoolSize;
  PlayByDistance(baozha + std::to_string(b_n), dis, 30.f, 0.3f);
}

// getAudio may create the object, whereas PlayEffect needs it registered, so before registration
// the volume is set but nothing is heard. At distance 30 the volume is 0.3 + 0.4 = 0.7.
void AudioManager::Die(float dis) {
  if (dis > 60.f) return;
  auto source = getAudio(die);
  if (source) source->volume(engine::Mathf::Lerp(0.f, 0.6f, dis / 60.f) + 0.4f);
  PlayEffect(die);
}

// PlayMusic does not stop other musics, so the jingle sounds over the lowered scene music. With
// bgm empty there is no source to lower, and only the jingle plays.
void AudioManager::Jingle(const std::string& music) {
  StopAllEffect();
  auto scene_music = getAudio(bgm);
  if (scene_music) scene_music->volume(0.3f);
  PlayMusic(music);
  if (scene_music) scene_music->StartCoroutine(GameOver(scene_music), "GameOver");
}

void AudioManager::Win() { Jingle(win); }
void AudioManager::Fail() { Jingle(fail); }

engine::Coroutine AudioManager::GameOver(engine::Ref<engine::AudioSource> source) {
  co_yield engine::WaitForSeconds{5.f};
  // The source may have been destroyed during the wait.
  if (source) source->volume(0.5f);
}
