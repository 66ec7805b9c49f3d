#pragma once
// A ship's torpedo launcher: reloads, tests that the aim point lies on the beam, and launches a
// fan of pooled torpedoes from the launch point on that side; launches on its own for a
// computer-controlled ship.
#include "battle/link.h"
#include "battle/ship_controller.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

class GameController;

class torpedoController : public engine::Component {
 public:
  // The fan spreads from -5 to +5 degrees around the aim.
  static constexpr float kFanHalfWidth = 5.f;
  // Aim points nearer than this to the bow or the stern are not on the beam.
  static constexpr float kBeamLimit = 30.f;

  float time = 3.f;
  float shanghai = 50.f;
  float dispear_time = 0.f;
  float fudong = 0.f;
  float speed = 7.f;
  float interval = 0.f;
  engine::Ref<engine::Transform> t1, t2;  // launch points for aims on the left and on the right
  battle::Link<GameController> game;
  battle::Link<ShipController> ship;
  int num = 0;

  void Start() override;
  void LateUpdate() override;

  // 0 not loaded, -1 the aim point is not on the beam, 1 launched.
  int kaipao(const engine::Vector3& m);
  // Loaded and the battery's aim point on the beam.
  bool pd() const;
  void refresh() { time = 0.f; }
  static float tonghao(float a, float b) { return a * b >= 0.f ? a : -a; }

  // Beam test of an aim point; `right` tells the side (t2) when it passes.
  bool OnBeam(const engine::Vector3& m, bool* right = nullptr) const;
  // Direction of torpedo i of a salvo of n around the horizontal aim v (n of 1 runs along v).
  static engine::Vector3 FanDirection(const engine::Vector3& v, int i, int n);
};
