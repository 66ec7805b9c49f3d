/*
 * Advances the object along its current rotation, then nudges its yaw, so a new heading first
 * shapes the next frame's movement.
 */
#include "battle/move.h"

#include "engine/random.h"
#include "engine/time.h"
#include "engine/transform.h"

void move::Update() {
  const float dt = engine::Time::deltaTime();
  engine::Transform& tr = transform();
  tr.position(tr.position() + tr.rotation() * speed * dt);
  const float r = engine::Random::Range(-1.f, 1.f);
  engine::Vector3 e = tr.eulerAngles();
  e.y += r * kMaxDrift * dt;
  tr.eulerAngles(e);
}
