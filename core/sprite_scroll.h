#pragma once
// SpriteScroll: a sprite's fill amount that rolls to a new value, linearly in game time over
// `interval` seconds from the fill shown; a new target during a roll restarts from what is shown.
#include "engine/component.h"
#include "engine/ref.h"
#include "ui/sprite.h"

class SpriteScroll : public engine::Component {
 public:
  SpriteScroll() = default;

  // The sprite on the same object, taken at creation.
  engine::Ref<ui::Sprite> pic;
  // Start and end fill of the running roll.
  float num = 0.f;
  float target_num = 0.f;
  // Seconds left of the running roll; 0 when none runs.
  float time = 0.f;
  // The fill shown now.
  float now_num = 0.f;
  float interval = 1.f;

  // Takes the sprite; an object without one loses this component (logged).
  void Awake() override;
  void Update() override;

  // Shows fill n at once and stops any roll. A NaN fill (a 0 / 0 ratio) is refused, logged.
  void setNum(float n);
  // Rolls to n; nothing when n is already the target. With an interval of 0 or less n shows at once.
  void changeNum(float n);

 private:
  bool Refused(float n) const;
  void Show(float value);
};
