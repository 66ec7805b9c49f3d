#pragma once
// The game's sound manager. It registers every sound once (the five musics at creation, the
// effects a second later), picks the music of the scene by the scene's name, plays the named
// effects of battle, HUD and menus (gun fire, splashes and explosions as rotating pools of ten
// copies, some with a volume by distance) and follows the player's sound setting. On the low
// device tier it registers nothing and plays nothing.
//
// The sound objects live under one root object that survives scene loads, so the manager of the
// next scene finds them again by name: the music goes on, and the pools are not made again.
#include <array>
#include <cstdint>
#include <string>

#include "content/my_environment.h"
#include "core/abs_sound_manager.h"
#include "engine/audio.h"
#include "engine/coroutine.h"
#include "engine/game_object.h"
#include "engine/ref.h"

class AudioManager : public Zb::Sounds::AbsSoundManager<AudioManager> {
 public:
  // The surviving root that holds every sound object.
  static constexpr const char* kSoundRoot = "_AudioSources";
  static constexpr const char* kMenuMusic = "Music_Menu";
  static constexpr int kPoolSize = 10;

  AudioManager() = default;
  // A copy has the settings and the registrations; it has not subscribed to anything.
  AudioManager(const AudioManager& other);

  std::string win = "Music_Win";
  std::string fail = "Music_Fail";
  std::string game = "Music_Game";
  std::string match = "Music_matching";
  std::string button = "Effect_button";
  std::string upgrade = "Effect_upgrade";
  std::string die = "Effect_die";
  std::string mission_complete = "Effect_mission_complete";
  std::string bgm;  // the current scene music
  std::string fire = "Effect_fire";
  std::string yulei = "Effect_yulei";
  std::string start_0 = "Effect_begin_0";
  std::string start_1 = "Effect_begin_1";
  std::string water = "Effect_water";
  std::string baozha = "Effect_baozha";
  Korvel::Constant::MyEnvironment* environment = nullptr;
  int f_n = 0;
  int b_n = 0;
  int w_n = 0;

  // The creation step: registration on a new live manager, then the scene music.
  void Awake() override;
  // Ends the subscription to the sound setting.
  void OnDestroy() override;

  // The object named `fileName` when the scene has one; otherwise a copy of the template
  // "Audio/" + `fileName` under the sound root. Its source; none for an empty name or a name
  // with neither an object nor a template (logged). Registers nothing.
  engine::Ref<engine::AudioSource> getAudio(const std::string& fileName);
  // Waits 1 s, then registers the effects.
  engine::Coroutine DelayGoto();
  // Chooses the scene music by the loaded scene's name and starts it unless it already plays.
  void Begin();
  // Follows the sound setting: pauses or resumes all audio output and restarts the scene music.
  void Toggle();
  // Handler of the sound-setting change; the argument is not used.
  void voice(bool voice);

  void click();
  void Upgrade();
  void Yulei();
  void MissionComplete();
  void BGM();
  void GameStart();
  void MathingOver();
  void Fire();
  // Splash, explosion and sinking sounds by distance from the player's ship: heard within 30
  // (a sinking within 60), louder the farther they are.
  void Water(float dis);
  void Baozha(float dis);
  void Die(float dis);
  // End-of-mission jingles: the scene music drops to 0.3 beside them and is set to 0.5 after 5 s.
  void Win();
  void Fail();
  // Waits 5 s and sets the source's volume to 0.5. Runs on the source itself, so a scene load
  // within the 5 s does not leave the music quiet.
  static engine::Coroutine GameOver(engine::Ref<engine::AudioSource> source);

  // The registered music names, in registration order.
  std::array<std::string, 5> MusicNames() const { return {win, fail, kMenuMusic, match, game}; }

 private:
  // A pooled copy: the object already named stem + index when one exists, else a fresh copy of
  // the stem's template renamed so.
  engine::Ref<engine::AudioSource> GetPooled(const std::string& stem, int index);
  void Register(const engine::Ref<engine::AudioSource>& source);
  // StopAllMusic, then every registered music still playing is stopped too: a manager of an
  // earlier scene may have started it.
  void StopRegisteredMusic();
  // The scene music `name` alone; nothing when it is not registered.
  void SwitchMusic(const std::string& name);
  void PlayByDistance(const std::string& name, float dis, float limit, float base);
  void Jingle(const std::string& music);

  Korvel::Constant::Delegate<bool>::Token voice_token_ = 0;
};
