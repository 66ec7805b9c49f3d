#pragma once
// A battle map's settings on its root: play-area size, the anchors at which ships, turrets and
// crates are placed, lighting, fog and the minimap picture.
#include "engine/color.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/transform.h"

class Changjing : public engine::Component {
 public:
  float map_size = 0.f;  // half side of the square play area
  int num = 0;
  engine::Ref<engine::Transform> enemy_position;  // anchors of ships and crates (its children)
  engine::Ref<engine::Transform> ship_position;   // the player's anchor
  engine::Ref<engine::Transform> paota_position;  // anchors of turrets (its children)
  engine::Color fogColor{0.6f, 0.7f, 0.8f, 1.f};
  engine::Color ambientLight{0.4f, 0.4f, 0.4f, 1.f};
  float fog_start = 50.f;
  float fog_end = 700.f;

  void Awake() override;
  void Update() override;
};

// A scene marker without behaviour.
class SpawnPoint : public engine::Component {
 public:
  int changjing = 0;
};
