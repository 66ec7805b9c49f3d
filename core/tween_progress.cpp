/*
 * Writes the linear blend of from and to into the sprite's fill amount.
 */
#include "core/tween_progress.h"

void TweenProgress::Awake() { sprite = GetComponent<ui::Sprite>(); }

void TweenProgress::offset(float v) {
  if (sprite) sprite->fillAmount(v);
}

void TweenProgress::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  offset(from * (1.f - factor) + to * factor);
}
