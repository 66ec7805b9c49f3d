#pragma once
// The small battle entities: a pickup crate, a shell in flight, a turret burst report and a
// running torpedo. Each relays its server calls as main-thread events, and only while the
// entity has a scene object (the world bridge sets and clears it).
#include <cstdint>

#include "engine/math.h"
#include "online/e_game_object.h"

class Box : public EGameObject {
 public:
  explicit Box(std::int32_t id);
  // Fires "onBoxEat"(the crate's "type", target_id).
  void onEat(std::int32_t target_id);
};

class Paodan : public EGameObject {
 public:
  explicit Paodan(std::int32_t id);
  void onBoom(float time);
  void paodanDispear();
};

// A turret burst at a position: the game shows nothing for it.
class Paota : public EGameObject {
 public:
  explicit Paota(std::int32_t id);
  void onBoom(const engine::Vector3& position, float time);
};

class Torpedo : public EGameObject {
 public:
  explicit Torpedo(std::int32_t id);
  void onBoom(float time);
  void Dispear();
};
