#pragma once
// TweenStretch: tweens the relative size of the stretch component on its object.
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/anchor.h"
#include "ui/tween.h"

class TweenStretch : public ui::Tweener {
 public:
  TweenStretch() = default;

  engine::Vector2 from{1.f};
  engine::Vector2 to{1.f};
  // The stretch on the same object, taken at creation.
  engine::Ref<ui::Stretch> stretch;

  void Awake() override;

  // The relative size; (0, 0) without a stretch, where writing does nothing.
  engine::Vector2 offset() const { return stretch ? stretch->relativeSize : engine::Vector2(0.f); }
  void offset(const engine::Vector2& v);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
