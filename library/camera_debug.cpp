/*
 * Each frame draws three rays from the object's position along its own rotated axes, leaving the
 * transform unchanged.
 */
#include "library/camera_debug.h"

#include "core/dev.h"
#include "engine/color.h"
#include "engine/transform.h"

void CameraDebug::Update() {
  const auto& t = transform();
  Dev::DrawRay(t.position(), t.right(), engine::Color::red);
  Dev::DrawRay(t.position(), t.up(), engine::Color::green);
  Dev::DrawRay(t.position(), t.forward(), engine::Color::blue);
}
