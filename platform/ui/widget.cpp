/*
 * Holds a widget's size, pivot, colour and depth, and answers questions about its geometry and
 * visibility. The setters compare first and call MarkAsChanged only when the stored value differs.
 * Geometry runs one way: pivot and size give the local corners, the transform turns them into
 * world corners, and the screen rectangle and centre come from those. Alpha and clipping are found
 * by walking up the parents on each call.
 */
#include "ui/widget.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "ui/panel.h"

namespace ui {

engine::Vector2 PivotOffset(Pivot pivot) {
  switch (pivot) {
    case Pivot::TopLeft: return {0.f, 1.f};
    case Pivot::Top: return {0.5f, 1.f};
    case Pivot::TopRight: return {1.f, 1.f};
    case Pivot::Left: return {0.f, 0.5f};
    case Pivot::Center: return {0.5f, 0.5f};
    case Pivot::Right: return {1.f, 0.5f};
    case Pivot::BottomLeft: return {0.f, 0.f};
    case Pivot::Bottom: return {0.5f, 0.f};
    case Pivot::BottomRight: return {1.f, 0.f};
  }
  // Reached only by a value outside the enumeration, which is then treated as Center.
  return {0.5f, 0.5f};
}

float EffectiveAlpha(const engine::GameObject& go) {
  float a = 1.f;
  // The walk starts at the object itself, and an object with neither component leaves the product
  // as it is.
  for (const engine::Transform* t = &go.transform(); t; t = t->parent()) {
    const engine::GameObject& g = t->gameObject();
    if (auto w = g.GetComponent<Widget>()) a *= w->alpha();
    if (auto p = g.GetComponent<Panel>()) a *= p->alpha();
  }
  return a;
}

void Widget::depth(int value) {
  if (depth_ == value) return;
  depth_ = value;
  MarkAsChanged();
}

void Widget::color(const engine::Color& value) {
  if (color_ == value) return;
  color_ = value;
  MarkAsChanged();
}

void Widget::alpha(float value) {
  // This test must come before the clamp: comparisons with NaN are false, so std::clamp would let
  // it through and it would spoil every product below this widget.
  if (std::isnan(value)) {
    engine::Log::Error("ui", "alpha of '" + name() + "' set to NaN; kept " + std::to_string(color_.a));
    return;
  }
  value = std::clamp(value, 0.f, 1.f);
  if (color_.a == value) return;
  color_.a = value;
  MarkAsChanged();
}

float Widget::finalAlpha() const { return EffectiveAlpha(gameObject()); }

void Widget::width(int value) { SetDimensions(value, height_); }
void Widget::height(int value) { SetDimensions(width_, value); }

void Widget::SetDimensions(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  // Compared after clamping, so a negative width on a widget of width 0 is no change.
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  MarkAsChanged();
  // Runs once both sizes are stored, so an override reads the new ones.
  OnResize();
}

void Widget::pivot(Pivot value) {
  if (pivot_ == value) return;
  pivot_ = value;
  MarkAsChanged();
}

Corners Widget::localCorners() const {
  const engine::Vector2 po = pivotOffset();
  // A 40 x 20 widget with a Center pivot gets x from -20 to 20 and y from -10 to 10.
  const float x0 = -po.x * static_cast<float>(width_);
  const float y0 = -po.y * static_cast<float>(height_);
  const float x1 = x0 + static_cast<float>(width_);
  const float y1 = y0 + static_cast<float>(height_);
  return {engine::Vector3(x0, y0, 0.f), engine::Vector3(x0, y1, 0.f), engine::Vector3(x1, y1, 0.f),
          engine::Vector3(x1, y0, 0.f)};
}

Corners Widget::worldCorners() const {
  Corners c = localCorners();
  const engine::Transform& t = transform();
  for (auto& p : c) p = t.TransformPoint(p);
  return c;
}

engine::Rect BoundsOf(const Corners& c) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return engine::Rect::MinMaxRect(x0, y0, x1, y1);
}

engine::Rect Widget::screenRect() const { return BoundsOf(worldCorners()); }

engine::Vector3 Widget::worldCenter() const {
  const Corners c = worldCorners();
  // The midpoint of two opposite corners stays the centre under rotation and for any pivot.
  return (c[0] + c[2]) * 0.5f;
}

bool Widget::isVisible() const {
  if (!enabled() || !gameObject().activeInHierarchy() || finalAlpha() <= 0.001f) return false;
  for (const engine::Transform* t = &transform(); t; t = t->parent()) {
    auto p = t->gameObject().GetComponent<Panel>();
    if (p && p->hasClipping() && !p->IsVisible(*this)) return false;
  }
  return true;
}

engine::Ref<Panel> Widget::panel() const { return Panel::Find(transform()); }

int Widget::raycastDepth() const {
  auto p = panel();
  // Panel depth 2 with widget depth 5 gives 2005.
  return (p ? p->depth() * 1000 : 0) + depth_;
}

void Widget::MakePixelPerfect() {
  engine::Vector3 pos = transform().localPosition();
  pos.x = std::round(pos.x);
  pos.y = std::round(pos.y);
  transform().localPosition(pos);
}

}  // namespace ui
