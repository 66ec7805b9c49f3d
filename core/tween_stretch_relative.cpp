/*
 * Multiplies the blended pair by the size captured in Start, not by the current size, so repeated
 * updates do not compound.
 */
#include "core/tween_stretch_relative.h"

void TweenStretchRelative::Start() {
  stretch = GetComponent<ui::Stretch>();
  if (stretch) origRelativeSize = stretch->relativeSize;
}

void TweenStretchRelative::offset(const engine::Vector2& v) {
  if (stretch) stretch->relativeSize = v;
}

void TweenStretchRelative::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  result = from * (1.f - factor) + to * factor;
  temp = engine::Vector2(result.x * origRelativeSize.x, result.y * origRelativeSize.y);
  offset(temp);
}
