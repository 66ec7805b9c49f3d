#pragma once
// A pooled shell: flies on its parabola from a muzzle to an aim point, and in a battle computed
// on the device finds its own hit, damages an enemy ship, bursts or falls into the sea and
// returns itself to the pool.
#include <vector>

#include "battle/ballistics.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/render.h"

class paodan : public engine::Component {
 public:
  // Hit-test radius of a shell, and of the tutorial's easier shells.
  static constexpr float kRadius = 0.02f;
  static constexpr float kTutorialRadius = 0.5f;
  // Online look-ahead: flight times past now at which the path is tested for a hit.
  static constexpr float kLookAhead[] = {0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f};

  float g = battle::kShellGravity;
  float t = 0.f;
  engine::Vector3 v1{0.f};
  float shanghai = 0.f;
  int pengzhuang = 0;
  engine::Vector3 position{0.f};
  engine::Ref<engine::Transform> ship;  // the firing ship
  bool isbaozha = false;
  bool isluoshui = false;
  int team = 0;
  std::vector<engine::Ref<engine::Renderer>> rr;

  void Awake() override;
  void Update() override;

  // Launch from `start` toward `target` scattered within |dx| + |dz| <= offset, arriving after
  // `time` seconds.
  void go(const engine::Vector3& start, const engine::Vector3& target, float time, float offset, float shanghai);
  engine::Vector3 CalcPosition(float time) const;
  void bao(const engine::Vector3& point);
  void luoshui(const engine::Vector3& point);
  // Waits `time` seconds, then switches every renderer off.
  engine::Coroutine yanchibaozha(float time);

 private:
  void DeviceStep(const engine::Vector3& p);
  void OnlineStep(const engine::Vector3& p);
  // False when no collider the look-ahead tests could be met by its path from `p`.
  bool LookAheadMayHit(const engine::Vector3& p) const;
};
