#pragma once
// One gun turret under a ship's gun battery: traverses toward the aim point within its firing
// arc, reloads, and fires a salvo of pooled shells (one per muzzle) or, online, reports the shot.
#include <string>
#include <vector>

#include "battle/link.h"
#include "battle/ship_controller.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/value.h"

class GameController;

class paota : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> paokou;  // muzzles, the turret's direct children
  float time = 2.f;                                    // reload countdown; loaded at <= 0
  float paodan_time = 0.f;                             // flight time at maximum range
  float max_distance = 0.f;
  float reload_time = 2.f;
  float jj = 140.f;        // firing arc half-width, degrees
  float palstance = 30.f;  // traverse rate, degrees per second
  float f = 0.f;           // traverse time left: 0 bears, FLT_MAX outside the arc
  float baojilv = 0.f;
  float offset = 1.f;
  float max_dam = 0.f;
  float min_dam = 5.f;
  int num = 0;
  battle::Link<GameController> game;
  engine::Ref<engine::GameObject> penhuo;
  battle::Link<ShipController> ship;
  int start = 0;
  float jiange = 3.f;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // One traverse step toward the point.
  void LookAt(const engine::Vector3& position);
  // The same step toward pp at the turret's own height.
  void LookAt2(const engine::Vector3& position, const engine::Vector3& pp);
  static float suan(float a, float b, float c);
  // The player's shot and the computer's shot; false when the turret cannot fire now.
  bool kaipao(const GameEntityRef& entity);
  bool kaipao2(const GameEntityRef& entity);
  float reload() const;
  void refresh() { time = 0.f; }
  // Handler of "onFire": the server confirms a shot of turret n of the entity's ship.
  void onFire(engine::EntityId en, int n);
  // The next muzzle's position and its spread offset (for shells the server announces).
  std::vector<engine::Vector3> StartPosition();

 private:
  bool Salvo(bool player, const GameEntityRef& entity);
};
