#pragma once
// TweenProgress: tweens the fill amount of the sprite on its object.
#include "engine/ref.h"
#include "ui/sprite.h"
#include "ui/tween.h"

class TweenProgress : public ui::Tweener {
 public:
  TweenProgress() = default;

  float from = 0.f;
  float to = 1.f;
  // The sprite on the same object, taken at creation.
  engine::Ref<ui::Sprite> sprite;

  void Awake() override;

  // The fill; 0 without a sprite.
  float offset() const { return sprite ? sprite->fillAmount() : 0.f; }
  void offset(float v);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
