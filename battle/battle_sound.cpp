/*
 * Notes each battle sound in a process-wide list and then passes it on to the audio manager under
 * the same name. The list is emptied by Clear or by the registered resetter, and Played returns a
 * live reference to it, so its contents change with later calls.
 */
#include "battle/battle_sound.h"

#include "core/audio_manager.h"
#include "engine/reset.h"

namespace battle {

namespace {
std::vector<SoundPlayed>& Log() {
  static std::vector<SoundPlayed> log;
  return log;
}
void Play(const char* name, float distance) {
  // At 4096 entries the oldest 2048 go before the new one is added, leaving 2049 in order.
  auto& log = Log();
  // Bounded: only the recent past matters to anyone reading it.
  if (log.size() >= 4096) log.erase(log.begin(), log.begin() + 2048);
  log.push_back({name, distance});
}
engine::StaticResetter reset("battle::Sound", [] { Log().clear(); });
}  // namespace

void Sound::Fire() {
  Play("Fire", 0.f);
  AudioManager::Instance()->Fire();
}
void Sound::Yulei() {
  Play("Yulei", 0.f);
  AudioManager::Instance()->Yulei();
}
void Sound::Baozha(float distance) {
  Play("Baozha", distance);
  AudioManager::Instance()->Baozha(distance);
}
void Sound::Water(float distance) {
  Play("Water", distance);
  AudioManager::Instance()->Water(distance);
}
void Sound::Die(float distance) {
  Play("Die", distance);
  AudioManager::Instance()->Die(distance);
}
const std::vector<SoundPlayed>& Sound::Played() { return Log(); }
void Sound::Clear() { Log().clear(); }

}  // namespace battle
