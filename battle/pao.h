#pragma once
// A ship's gun battery: trains the ship's turrets on an aim point each frame, picks which turret
// fires and when, triggers the player's torpedo launcher and tells the HUD why a shot was refused.
#include <map>
#include <vector>

#include "battle/link.h"
#include "battle/ship_controller.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

class CameraController;
class GameController;
class paota;
class torpedoController;

class pao : public engine::Component {
 public:
  // Spacing of the player's shots while the fire button is held.
  static constexpr float kFireInterval = 0.4f;
  // A computer's fresh lead prediction this far from its trained point renews the point.
  static constexpr float kLeadDrift = 5.f;

  battle::Link<CameraController> ca;
  engine::Vector3 v{0.f};
  float time = 0.f;
  bool hua = false;
  float fire_time = 0.f;
  int num = 0;
  battle::Link<ShipController> ship;
  std::vector<battle::Link<paota>> paotas;
  battle::Link<torpedoController> tc;
  engine::Vector3 mubiao{0.f};
  battle::Link<GameController> game;
  bool fire = false;                        // the fire button is held (HUD)
  bool yulei = false;                       // the torpedo button is held (HUD)
  bool fire_down = false;                   // a fire press not yet handled (HUD)
  float reload = 0.f;                       // readiness of the best bearing turret, 0..1
  std::map<int, battle::Link<paota>> hash;  // turret number -> turret
  float ai_fangx = 0.f;                     // the computer's lead time
  engine::Vector3 dajidian{0.f};            // shell aim point
  float fangx_time = 0.f;

  void Start() override;
  void Update() override;

  // Respawn: every turret and the launcher loaded at once.
  void relive();
  // The one of a and b angularly nearer to c.
  static float suan(float a, float b, float c);
  // Readiness of one turret, 0..1.
  static float Readiness(const paota& t);

 private:
  bool TryTurrets();
  void Refused();
  void PlayerStep(bool low_tier);
  void ComputerStep(bool low_tier);
  void RemoteStep();

  IslandSight sight_;  // to the target, over the islands
};
