/*
 * Copies the target's position plus offset and its rotation every frame, or destroys its object.
 */
#include "battle/follow.h"

#include "engine/engine.h"
#include "engine/game_object.h"

void follow::Update() {
  if (!t) {
    engine::Destroy(&gameObject());
    return;
  }
  transform().position(t->position() + offset);
  transform().rotation(t->rotation());
}
