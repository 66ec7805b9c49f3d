/*
 * Spins an object at a frame-rate-independent speed: 0.5 gives 180 degrees a second.
 */
#include "battle/zhangai.h"

#include "engine/time.h"
#include "engine/transform.h"

void zhangai::Update() {
  engine::Transform& tr = transform();
  tr.localRotation(tr.localRotation() * engine::Euler(speed * 360.f * engine::Time::deltaTime()));
}
