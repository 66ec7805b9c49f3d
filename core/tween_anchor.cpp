/*
 * Each update writes a mix of from and to into the anchor: halfway from (0, -0.5) to (0.5, 0.5) is
 * (0.25, 0).
 */
#include "core/tween_anchor.h"

void TweenAnchor::Awake() { anchor = GetComponent<ui::Anchor>(); }

engine::Vector2 TweenAnchor::offset() const { return anchor ? anchor->relativeOffset : engine::Vector2(0.f); }

void TweenAnchor::offset(const engine::Vector2& v) {
  if (anchor) anchor->relativeOffset = v;
}

void TweenAnchor::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  offset(from * (1.f - factor) + to * factor);
}
