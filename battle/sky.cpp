/*
 * Scaling the step by deltaTime keeps the horizontal scroll speed independent of frame rate;
 * without a renderer, nothing happens.
 */
#include "battle/sky.h"

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/time.h"

void sky::Update() {
  auto r = GetComponent<engine::Renderer>();
  if (!r) return;
  auto m = r->material();
  m->mainTextureOffset(m->mainTextureOffset() + engine::Vector2(t * kRate * engine::Time::deltaTime(), 0.f));
}
