#pragma once
// A pooled torpedo: runs straight at constant speed; in a battle computed on the device it finds
// its hit, damages the ship it meets (of either side) and expires after its life time.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"

class torpedo : public engine::Component {
 public:
  static constexpr float kRadius = 0.2f;
  static constexpr float kReach = 0.5f;

  engine::Vector3 dir{0.f};            // velocity
  engine::Ref<engine::GameObject> tx;  // wake, set in the template
  float dispear_time = 0.f;
  float speed = 3.f;
  float shanghai = 0.f;
  bool player = false;
  engine::Vector3 s_position{0.f};
  int ll = 0;

  void Awake() override;
  void Update() override;

  void go(const engine::Vector3& position, const engine::Vector3& dir, float dispear_time, float shanghai, float speed);
  engine::Vector3 calcPosition(float time) const;
};
