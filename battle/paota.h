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
  // How far the yaw read back from the rotation Euler(0, yaw, 0) can lie from the yaw, in degrees.
  static constexpr float kYawReadBack = 1e-3f;
  // Whether Traverse from every start yaw within kYawReadBack of `yaw` gives {yt, 0}: yt inside
  // the arc and well within one step of `yaw`.
  static bool StaysOnBearing(float yaw, float yt, float jj, float step);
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
  // The yaw of this local rotation; read again only for another rotation than the last one.
  float StartYaw(const engine::Quaternion& local);

  // The last traverse step's yaw and the local rotation it set. While the turret still has that
  // rotation, its yaw reads back as the set yaw within kYawReadBack.
  bool stepped_ = false;
  float set_yaw_ = 0.f;
  engine::Quaternion set_rotation_{1.f, 0.f, 0.f, 0.f};
  // The last local rotation whose yaw was read, and that yaw.
  bool read_ = false;
  engine::Quaternion read_rotation_{1.f, 0.f, 0.f, 0.f};
  float read_yaw_ = 0.f;
};
