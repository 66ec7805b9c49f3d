/*
 * Keeps a number label over a ship on screen: go() sets the target and restarts the clock, and
 * LateUpdate projects the target's position each frame into the anchor's offset. Label and anchor
 * are both optional.
 */
#include "battle/hp.h"

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "ui/anchor.h"
#include "ui/label.h"

void hp::go(engine::Transform& target) {
  t = engine::Ref<engine::Transform>(&target);
  time = 0.f;
  if (auto label = GetComponent<ui::Label>()) label->alpha(1.f);
}

void hp::LateUpdate() {
  if (!t) {
    engine::Destroy(&gameObject());
    return;
  }
  time += engine::Time::deltaTime();
  if (time >= duration) engine::Destroy(&gameObject());
  auto label = GetComponent<ui::Label>();
  if (label && time > duration * 0.5f) label->alpha((duration - time) / duration * 0.5f);
  auto cam = engine::Camera::main();
  if (!cam) return;
  const engine::Vector3 screen = cam->WorldToScreenPoint(t->position() + engine::Vector3(0.f, 1.5f, 0.f));
  // A point behind the camera still gets screen coordinates, so the label shows only at a positive
  // depth.
  if (label) label->enabled(screen.z > 0.f);
  if (auto anchor = GetComponent<ui::Anchor>()) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    if (w > 0.f && h > 0.f)
      anchor->relativeOffset = engine::Vector2(screen.x / w, screen.y / h) + engine::Vector2(0.f, 0.1f * time);
  }
}
