#pragma once
// GameEntity: the scene mirror of a server entity in an online battle (a ship, a pooled shell or
// torpedo, a crate). Ships the server moves are smoothed toward the server's place each frame;
// the player's ship and ships this client simulates for the server upload their scene place at
// each physics step. It also holds the server's hit points for the ship. Server units: the scene
// position is always ten times the mirror's position.
#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/value.h"

class EGameObject;

class GameEntity : public engine::Component {
 public:
  // Closer than this (as 3-vectors of degrees) the mirror takes the server heading as it is.
  static constexpr float kHeadingSnap = 0.0004f;

  bool isPlayer = false;
  // A pooled shell or torpedo: never moves itself.
  bool isPaodan = false;
  // This client simulates the ship for the server.
  bool isControl = false;
  int team = 0;
  // Catch-up speed of the smoothing, server units per second.
  float speed = 3.f;
  engine::Vector3 destPosition{0.f};
  // Scene order: x pitch, y yaw, z roll.
  engine::Vector3 destDirection{0.f};
  engine::Vector3 move_speed{0.f};
  float last_time = 0.f;
  float during_time = 0.f;
  bool entityEnabled = false;
  // The mirrored entity, held by id: an entity that is gone reads as none.
  engine::EntityId en;
  std::string entity_name;
  int hp = 0, max_hp = 0;

  // The mirrored entity; nullptr when none or gone.
  EGameObject* entity() const;

  engine::Vector3 position() const { return position_; }
  // Stores v and places the scene object at v * 10.
  void position(const engine::Vector3& v);
  engine::Vector3 eulerAngles() const { return euler_; }
  // Keeps only the yaw: (0, v.y, 0), applied to the scene object.
  void eulerAngles(const engine::Vector3& v);
  engine::Quaternion rotation() const { return engine::Euler(euler_); }
  void rotation(const engine::Quaternion& q) { eulerAngles(engine::EulerAngles(q)); }
  void entityEnable() { entityEnabled = true; }
  void entityDisable() { entityEnabled = false; }
  void reset(const engine::Vector3& position, const engine::Vector3& direction);
  void set_direction(const engine::Value&) {}
  void set_position(const engine::Value&) {}
  void OnJump() {}

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Smooth();

  engine::Vector3 position_{0.f};
  engine::Vector3 euler_{0.f};
  bool listening_ = false;
};
