#pragma once
// TweenAnchor: moves a widget by tweening the relative offset of the anchor on its object (an
// anchor that runs every frame places the widget from it).
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/anchor.h"
#include "ui/tween.h"

class TweenAnchor : public ui::Tweener {
 public:
  TweenAnchor() = default;

  engine::Vector2 from{0.f};
  engine::Vector2 to{0.f};
  // The anchor on the same object, taken at creation.
  engine::Ref<ui::Anchor> anchor;

  void Awake() override;

  // The anchor's relative offset; (0, 0) without an anchor, where writing does nothing.
  engine::Vector2 offset() const;
  void offset(const engine::Vector2& v);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
