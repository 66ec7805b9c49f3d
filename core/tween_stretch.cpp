/*
 * Writes the blend of from and to, axis by axis, into the stretch's relative size.
 */
#include "core/tween_stretch.h"

void TweenStretch::Awake() { stretch = GetComponent<ui::Stretch>(); }

void TweenStretch::offset(const engine::Vector2& v) {
  if (stretch) stretch->relativeSize = v;
}

void TweenStretch::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  offset(from * (1.f - factor) + to * factor);
}
