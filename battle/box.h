#pragma once
// A pick-up crate of a mission: gives the player's ship its bonus when it sails through.
#include "battle/link.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"

class GameController;

class box : public engine::Component {
 public:
  engine::Ref<engine::GameObject> icon;  // minimap icon, from the HUD when placed
  battle::Link<GameController> game;
  int type = 0;  // 1 hit points, 2 damage, 3 speed, 4 silver

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;
};
