#include "library/particle_manager.h"

#include "core/component_helper.h"
#include "core/dev.h"
#include "core/game_object_helper.h"
#include "core/sys_info_manager.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/reset.h"
#include "library/res_manager.h"

engine::Ref<ParticleManager>& ParticleManager::sInstance() {
  static engine::Ref<ParticleManager> instance;
  static engine::StaticResetter reset("ParticleManager", [] { instance = nullptr; });
  return instance;
}

engine::Ref<ParticleManager> ParticleManager::GetInstance() {
  auto& s = sInstance();
  if (!s) s = Zb::Components::ComponentHelper::Get<ParticleManager>(GameObjectHelper::FindOrNew("_ParticleManager"));
  return s;
}

void ParticleManager::Awake() { sInstance() = engine::Ref<ParticleManager>(this); }

void ParticleManager::OnDestroy() {
  if (sInstance() == this) sInstance() = nullptr;
}

void ParticleManager::Play(const std::string& path, const engine::Vector3& position, float time) {
  if (!SysInfoManager::SysLevelHigh() || !isEnable) return;
  StartCoroutine(PlayC(path, position, time), "PlayC");
}

engine::Coroutine ParticleManager::PlayC(std::string path, engine::Vector3 position, float time) {
  if (!Zb::Res::ResManager::Load<engine::ParticleEmitter>(path)) {
    Dev::Log::E("ParticleManager: no template with a particle emitter at \"" + path + "\"; nothing played");
    co_return;
  }
  auto copy = Zb::Res::ResManager::Instantiate(path);
  auto emitter = copy->GetComponent<engine::ParticleEmitter>();
  emitter->emit(false);
  copy->transform().position(position);
  copy->transform().SetParent(&transform(), true);
  emitter->emit(true);
  co_yield engine::WaitForSeconds{time};
  engine::Destroy(copy);
}
