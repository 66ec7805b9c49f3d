/*
 * Sets the camera's pose from the target once, then only casts a ray forward and records the hit
 * distance, or -1 for none.
 */
#include "library/camera_follow.h"

#include "core/dev.h"
#include "engine/color.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/transform.h"

namespace {
constexpr int kIgnoredLayer = 8;
}

void CameraFollow::OnEnable() {
  // placed_ is set only once a target exists, so enabling without one leaves the placement to a
  // later enable.
  if (placed_ || !target) return;
  placed_ = true;
  const auto& t = target->transform();
  const engine::Quaternion rotation = engine::Euler(viewAngle, t.eulerAngles().y, 0.f);
  transform().rotation(rotation);
  transform().position(t.position() + rotation * engine::Vector3(0.f, 0.f, -distance));
}

void CameraFollow::Update() {
  const auto& t = transform();
  engine::RaycastHit hit;
  // The inverted mask has every bit set except bit 8.
  if (engine::Physics::Raycast(t.position(), t.forward(), hit, engine::Mathf::Infinity, ~(1 << kIgnoredLayer))) {
    last_hit_ = hit.distance;
    Dev::DrawRay(t.position(), t.forward() * hit.distance, engine::Color::yellow);
  } else {
    last_hit_ = -1.f;
    Dev::DrawRay(t.position(), t.forward() * 1000.f, engine::Color::white);
  }
}
