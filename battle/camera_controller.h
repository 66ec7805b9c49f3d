#pragma once
// The battle camera rig as far as the weapons and the battle controller use it: the aim points
// the player's guns and torpedoes read, the bearing count the guns write, and the player ship it
// follows. A minimal first cut; the camera itself (drag, scope, lock, spotting) completes it.
#include "battle/link.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

class ShipController;

class CameraController : public engine::Component {
 public:
  engine::Ref<engine::Transform> ship;  // the player ship
  battle::Link<ShipController> shc;
  engine::Vector3 eee{0.f};               // rig angles: x pitch, y yaw
  engine::Vector3 mubiao{0.f};            // sea aim point: turrets train on it, torpedoes go to it
  int p = 0;                              // player turrets bearing on the aim point (the guns count it)
  engine::Ref<engine::Transform> target;  // the locked enemy ship
  engine::Vector3 dajidian{0.f};          // gun aim point

  // Takes the player ship's range and turns the rig to the ship's heading.
  void calc();
};
