/*
 * Turns a fixed table of sounds into templates. Registration stores one builder per table row
 * under a path made from the row's name, and the builder makes a single object whose audio source
 * is set up from that row. The table is the one place where lengths, looping and volumes are set.
 */
#include "assets/templates/audio_templates.h"

#include <array>
#include <memory>

#include "engine/audio.h"
#include "engine/engine.h"

namespace assets {

namespace {

// Scene musics loop; the two jingles and every effect play once. The musics start at 0.5, the
// volume the jingles' end restores.
constexpr std::array<AudioTemplate, 15> kSounds{{
    {"Music_Win", 6.f, false, 0.5f},
    {"Music_Fail", 5.f, false, 0.5f},
    {"Music_Menu", 96.f, true, 0.5f},
    {"Music_matching", 64.f, true, 0.5f},
    {"Music_Game", 128.f, true, 0.5f},
    {"Effect_button", 0.25f, false, 1.f},
    {"Effect_fire", 1.25f, false, 0.8f},
    {"Effect_water", 1.f, false, 0.6f},
    {"Effect_baozha", 1.5f, false, 0.6f},
    {"Effect_die", 3.f, false, 1.f},
    {"Effect_yulei", 1.5f, false, 1.f},
    {"Effect_begin_0", 2.5f, false, 1.f},
    {"Effect_begin_1", 2.5f, false, 1.f},
    {"Effect_upgrade", 1.5f, false, 1.f},
    {"Effect_mission_complete", 3.f, false, 1.f},
}};

}  // namespace

// The view stays valid for the whole run because the table has static storage.
std::span<const AudioTemplate> AudioTemplates() { return kSounds; }

engine::Ref<engine::GameObject> BuildAudio(const AudioTemplate& sound) {
  auto root = engine::GameObject::Create(sound.name);
  auto source = root->AddComponent<engine::AudioSource>();
  source->playOnAwake(false);
  source->clip(std::make_shared<engine::AudioClip>(sound.name, sound.length));
  source->loop(sound.loop);
  source->volume(sound.volume);
  return root;
}

void RegisterAudioTemplates() {
  // The builder keeps its own copy of the row, so "Audio/Effect_fire" yields a 1.25 second clip at
  // volume 0.8.
  for (const AudioTemplate& sound : kSounds)
    engine::Engine::RegisterTemplate(std::string("Audio/") + sound.name, [sound] { return BuildAudio(sound); });
}

}  // namespace assets
