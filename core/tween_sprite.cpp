/*
 * Chooses one of two sprite names per update and writes it to the target.
 */
#include "core/tween_sprite.h"

void TweenSprite::offset(const std::string& name) {
  if (target) target->spriteName(name);
}

void TweenSprite::OnUpdate(float factor, bool isFinished) { offset(factor < 0.5f && !isFinished ? from : to); }
