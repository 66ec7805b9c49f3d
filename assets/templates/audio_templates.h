#pragma once
// The sound templates "Audio/<name>": one object named after the sound with an audio source whose
// clip, loop flag and initial volume come with the template. The audio manager starts them itself,
// so none plays on its own when it is instantiated. Scenes and tests call RegisterAudioTemplates
// before the first audio manager is made; registering again is harmless.
#include <span>
#include <string>

#include "engine/game_object.h"
#include "engine/ref.h"

namespace assets {

struct AudioTemplate {
  const char* name;  // sound name, also the clip's name
  float length;      // seconds
  bool loop;
  float volume;
};

// Every sound template, the musics first.
std::span<const AudioTemplate> AudioTemplates();
// The template of that entry, built as a template root.
engine::Ref<engine::GameObject> BuildAudio(const AudioTemplate& sound);
void RegisterAudioTemplates();

}  // namespace assets
