/*
 * Turns a reference rectangle into a position (Anchor) or a size (Stretch) for the object that
 * carries the component. Each Update does its work first and only then, with runOnlyOnce, switches
 * the component off. Both classes ask ContainerRect for the rectangle on every run and keep no
 * copy, so a moved container or a new screen size counts from the next run on. Anchor writes the
 * transform's position, while Stretch writes either the widget's dimensions or the local scale.
 */
#include "ui/anchor.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/transform.h"
#include "ui/panel.h"
#include "ui/widget.h"

namespace ui {

engine::Rect ContainerRect(const engine::GameObject* container) {
  if (container) {
    if (auto w = container->GetComponent<Widget>()) return w->screenRect();
    // A panel that does not clip is passed over, so its container counts as the whole screen, as
    // does one with neither component.
    if (auto p = container->GetComponent<Panel>(); p && p->hasClipping()) return p->screenRect();
  }
  return engine::Rect(0.f, 0.f, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
}

// --- Anchor ------------------------------------------------------------------------------------

void Anchor::Update() {
  Place();
  if (runOnlyOnce) enabled(false);
}

engine::Vector2 Anchor::TargetPoint() const {
  const engine::Rect r = ContainerRect(container.get());
  // Starting from the centre lets a side override just the axis it pins: Top sets y and leaves x
  // in the middle.
  float x = r.x + r.width * 0.5f, y = r.y + r.height * 0.5f;
  switch (side) {
    case AnchorSide::BottomLeft: x = r.xMin(); y = r.yMin(); break;
    case AnchorSide::Left: x = r.xMin(); break;
    case AnchorSide::TopLeft: x = r.xMin(); y = r.yMax(); break;
    case AnchorSide::Top: y = r.yMax(); break;
    case AnchorSide::TopRight: x = r.xMax(); y = r.yMax(); break;
    case AnchorSide::Right: x = r.xMax(); break;
    case AnchorSide::BottomRight: x = r.xMax(); y = r.yMin(); break;
    case AnchorSide::Bottom: y = r.yMin(); break;
    case AnchorSide::Center: break;
  }
  return {x + relativeOffset.x * r.width + pixelOffset.x, y + relativeOffset.y * r.height + pixelOffset.y};
}

void Anchor::Place() {
  const engine::Vector2 p = TargetPoint();
  engine::Transform& t = transform();
  t.position(engine::Vector3(p.x, p.y, t.position().z));
}

// --- Stretch -----------------------------------------------------------------------------------

void Stretch::Update() {
  Apply();
  if (runOnlyOnce) enabled(false);
}

void Stretch::Apply() {
  if (style == StretchStyle::None) return;
  const engine::Rect r = ContainerRect(container.get());
  const float pad_x = borderPadding.x * 2.f, pad_y = borderPadding.y * 2.f;
  bool set_x = false, set_y = false;
  float w = 0.f, h = 0.f;
  switch (style) {
    case StretchStyle::None: return;
    case StretchStyle::Horizontal:
      w = r.width * relativeSize.x - pad_x;
      set_x = true;
      break;
    case StretchStyle::Vertical:
      h = r.height * relativeSize.y - pad_y;
      set_y = true;
      break;
    case StretchStyle::Both:
      w = r.width * relativeSize.x - pad_x;
      h = r.height * relativeSize.y - pad_y;
      set_x = set_y = true;
      break;
    case StretchStyle::BasedOnHeight:
      // Both sizes derive from the height, so a 1000 x 600 rectangle with relativeSize (0.5, 0.25)
      // gives 300 x 150 before padding, whatever its width.
      w = r.height * relativeSize.x - pad_x;
      h = r.height * relativeSize.y - pad_y;
      set_x = set_y = true;
      break;
    case StretchStyle::FillKeepingRatio:
    case StretchStyle::FitInternalKeepingRatio: {
      // Protects the divisions below; a zero or negative initial size leaves the object as it is.
      if (initialSize.x <= 0.f || initialSize.y <= 0.f) return;
      const float sx = r.width / initialSize.x, sy = r.height / initialSize.y;
      // The larger factor covers the rectangle, the smaller stays within it. For 200 x 100 in 800
      // x 600 the factors are 4 and 6: filling gives 1200 x 600, fitting 800 x 400.
      const float s = style == StretchStyle::FillKeepingRatio ? std::max(sx, sy) : std::min(sx, sy);
      w = initialSize.x * s * relativeSize.x - pad_x;
      h = initialSize.y * s * relativeSize.y - pad_y;
      set_x = set_y = true;
      break;
    }
  }
  if (auto widget = GetComponent<Widget>()) {
    // SetDimensions takes both sizes, so an axis the style does not drive is handed its current
    // value.
    const int nw = set_x ? static_cast<int>(std::lround(w)) : widget->width();
    const int nh = set_y ? static_cast<int>(std::lround(h)) : widget->height();
    widget->SetDimensions(nw, nh);
    return;
  }
  // Without a widget the size becomes a scale factor, unrounded; the axes not set here, z among
  // them, keep theirs.
  engine::Vector3 scale = transform().localScale();
  if (set_x) scale.x = w;
  if (set_y) scale.y = h;
  transform().localScale(scale);
}

}  // namespace ui
