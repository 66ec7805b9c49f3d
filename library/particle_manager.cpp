/*
 * Plays an effect by copying a template under the manager and destroying the copy after a set
 * time. Play checks the device tier and the enable flag, then hands over to a coroutine that does
 * the work across frames.
 */
#include "library/particle_manager.h"

#include "core/dev.h"
#include "core/sys_info_manager.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "library/named_instance.h"
#include "library/res_manager.h"

engine::Ref<ParticleManager>& ParticleManager::sInstance() { return Zb::NamedInstance<ParticleManager>::Slot(); }

engine::Ref<ParticleManager> ParticleManager::GetInstance() {
  return Zb::NamedInstance<ParticleManager>::Get("_ParticleManager");
}

void ParticleManager::Awake() { sInstance() = engine::Ref<ParticleManager>(this); }

void ParticleManager::OnDestroy() {
  // Clears the slot only if it still holds this object, so a later manager is not forgotten.
  if (sInstance() == this) sInstance() = nullptr;
}

void ParticleManager::Play(const std::string& path, const engine::Vector3& position, float time) {
  if (!SysInfoManager::SysLevelHigh() || !isEnable) return;
  StartCoroutine(PlayC(path, position, time), "PlayC");
}

// Path and position are taken by value because the coroutine outlives the references passed to
// Play.
engine::Coroutine ParticleManager::PlayC(std::string path, engine::Vector3 position, float time) {
  if (!Zb::Res::ResManager::Load<engine::ParticleEmitter>(path)) {
    Dev::Log::E("ParticleManager: no template with a particle emitter at \"" + path + "\"; nothing played");
    co_return;
  }
  auto copy = Zb::Res::ResManager::Instantiate(path);
  auto emitter = copy->GetComponent<engine::ParticleEmitter>();
  // Emission is off while the copy is moved, so no particles start at the template's own position.
  emitter->emit(false);
  copy->transform().position(position);
  copy->transform().SetParent(&transform(), true);
  emitter->emit(true);
  co_yield engine::WaitForSeconds{time};
  engine::Destroy(copy);
}
