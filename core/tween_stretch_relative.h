#pragma once
// TweenStretchRelative: scales a stretched widget relative to its size at start: from and to are
// multiples of the stretch's relative size as it was when the tween started.
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/anchor.h"
#include "ui/tween.h"

class TweenStretchRelative : public ui::Tweener {
 public:
  TweenStretchRelative() = default;

  engine::Vector2 from{1.f};
  engine::Vector2 to{1.f};
  // The stretch's relative size at start.
  engine::Vector2 origRelativeSize{1.f};
  // The last mixed multiple and the relative size made of it.
  engine::Vector2 result{1.f};
  engine::Vector2 temp{1.f};
  // Taken at start, not at creation, so that the scene's size at start is the unit.
  engine::Ref<ui::Stretch> stretch;

  void Start() override;

  // The stretch's relative size; (0, 0) before start or without a stretch (writing then does
  // nothing).
  engine::Vector2 offset() const { return stretch ? stretch->relativeSize : engine::Vector2(0.f); }
  void offset(const engine::Vector2& v);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
