#pragma once
// A ship's sinking (down and rolling) and its return after an online respawn; turrets explode in
// place.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/transform.h"

class ShipAnimation : public engine::Component {
 public:
  static constexpr float kSinkRate = 0.5f;        // units per second
  static constexpr float kRollRate = 90.f / 5.f;  // degrees per second

  bool dead = false;
  engine::Ref<engine::Transform> tt;  // the part that sinks and rolls
  float zuo = 1.f;
  engine::Ref<engine::GameObject> g;  // the sinking explosion

  void Start() override;
  void Update() override;

  void die();
  void relive();
};

// Rocks a scene prop about its x axis between two angles.
class ShipShake : public engine::Component {
 public:
  // Keys (time, value, in tangent, out tangent) of a cubic Hermite curve; linear 0..1 by default.
  struct Key {
    float time, value, in_tangent, out_tangent;
  };
  std::vector<Key> animationCurve{{0.f, 0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 0.f}};
  float from = 0.f, to = 0.f;
  float duration = 1.f;
  float time = 0.f;

  void Start() override { time = 0.6f * duration; }
  void Update() override;

  float Evaluate(float t) const;
};
