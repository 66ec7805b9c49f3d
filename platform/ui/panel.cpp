/*
 * Computes a panel's clip rectangle in local, UI and screen space, tests points and widgets
 * against it, and scrolls the panel beneath it. The visibility tests go through screenRect, which
 * is built from worldCorners. Scroll changes the object's position and the clip offset together,
 * and both have to change for the clipped area to stay put.
 */
#include "ui/panel.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace ui {

void Panel::alpha(float value) {
  // NaN fails every comparison, so std::clamp would let it through into alpha_.
  if (std::isnan(value)) {
    engine::Log::Error("ui", "alpha of panel '" + name() + "' set to NaN; kept " + std::to_string(alpha_));
    return;
  }
  alpha_ = std::clamp(value, 0.f, 1.f);
}

float Panel::finalAlpha() const { return EffectiveAlpha(gameObject()); }

engine::Vector4 Panel::finalClipRegion() const {
  return {base_clip_.x + clip_offset_.x, base_clip_.y + clip_offset_.y, base_clip_.z, base_clip_.w};
}

Corners Panel::worldCorners() const {
  if (!hasClipping()) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    return {engine::Vector3(0.f, 0.f, 0.f), engine::Vector3(0.f, h, 0.f), engine::Vector3(w, h, 0.f),
            engine::Vector3(w, 0.f, 0.f)};
  }
  Corners c = localCorners();
  for (auto& p : c) p = transform().TransformPoint(p);
  return c;
}

Corners Panel::localCorners() const {
  // The two corner methods call each other, but on opposite sides of this test: without clipping
  // the screen is the source, with clipping the region is, so the calls end after one step.
  if (!hasClipping()) {
    Corners c = worldCorners();
    for (auto& p : c) p = transform().InverseTransformPoint(p);
    return c;
  }
  const engine::Vector4 r = finalClipRegion();
  // The region is stored by its centre: (0, 0, 300, 200) spans x from -150 to 150 and y from -100
  // to 100.
  const float x0 = r.x - r.z * 0.5f, x1 = r.x + r.z * 0.5f;
  const float y0 = r.y - r.w * 0.5f, y1 = r.y + r.w * 0.5f;
  return {engine::Vector3(x0, y0, 0.f), engine::Vector3(x0, y1, 0.f), engine::Vector3(x1, y1, 0.f),
          engine::Vector3(x1, y0, 0.f)};
}

engine::Rect Panel::screenRect() const { return BoundsOf(worldCorners()); }

bool Panel::IsVisible(const engine::Vector3& world_point) const {
  if (!hasClipping()) return true;
  const engine::Rect r = screenRect();
  return world_point.x >= r.xMin() && world_point.x <= r.xMax() && world_point.y >= r.yMin() &&
         world_point.y <= r.yMax();
}

bool Panel::IsVisible(const Widget& widget) const {
  if (!hasClipping()) return true;
  const engine::Rect r = screenRect();
  const engine::Rect w = widget.screenRect();
  // Strict comparisons: a widget that only touches the edge is not visible, whereas a point on the
  // edge is.
  return w.xMin() < r.xMax() && w.xMax() > r.xMin() && w.yMin() < r.yMax() && w.yMax() > r.yMin();
}

void Panel::Scroll(const engine::Vector3& delta) {
  engine::Transform& t = transform();
  t.localPosition(t.localPosition() + delta);
  // The same step seen from the panel's own space, where the clip region lives.
  const engine::Vector3 scale = t.localScale();
  // Undoes rotation, then scale. At scale 2 without rotation, a delta of 10 becomes 5 local units;
  // taking 5 off the offset moves the region back by 10 in the parent's space. An axis with zero
  // scale gets 0 instead of a division by zero.
  engine::Vector3 local = engine::Inverse(t.localRotation()) * delta;
  local.x = scale.x != 0.f ? local.x / scale.x : 0.f;
  local.y = scale.y != 0.f ? local.y / scale.y : 0.f;
  clip_offset_ -= engine::Vector2(local.x, local.y);
}

engine::Ref<Panel> Panel::Find(const engine::Transform& t) {
  for (const engine::Transform* p = &t; p; p = p->parent())
    if (auto panel = p->gameObject().GetComponent<Panel>()) return panel;
  return {};
}

}  // namespace ui
