#pragma once
// ParticleManager: plays a particle effect from a template for a set time, on the high device
// tier only. Reached through GetInstance on the object "_ParticleManager"; not kept across scene
// loads, and effects in progress end with it.
#include <string>

#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/math.h"
#include "engine/ref.h"

class ParticleManager : public engine::Component {
 public:
  static engine::Ref<ParticleManager> GetInstance();

  bool isEnable = true;

  void Awake() override;
  void OnDestroy() override;

  // A copy of the template at `path` (which must carry a particle emitter) plays at `position`
  // under the manager for `time` seconds, then goes. Nothing on the low tier or while not enabled;
  // a path without such a template is skipped with one log line.
  void Play(const std::string& path, const engine::Vector3& position, float time);

 private:
  engine::Coroutine PlayC(std::string path, engine::Vector3 position, float time);
  static engine::Ref<ParticleManager>& sInstance();
};
