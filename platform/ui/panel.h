#pragma once
// ui::Panel: a group of widgets with its own alpha and depth, optionally clipped to a rectangle.
//
// A clipping panel shows only what lies inside its clip region, given in the panel's local space
// as (centre x, centre y, width, height) plus the clip offset. Scrolling moves the panel's object
// and shifts the clip offset back by the same amount (Scroll), so the clipped area stays where it
// is on screen while the content moves under it.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ray.h"
#include "ui/widget.h"

namespace ui {

enum class Clipping { None, SoftClip };

class Panel : public engine::Component {
 public:
  Panel() = default;

  float alpha() const { return alpha_; }
  // Clamped to 0..1.
  void alpha(float value);
  float finalAlpha() const;

  int depth() const { return depth_; }
  void depth(int value) { depth_ = value; }

  Clipping clipping() const { return clipping_; }
  void clipping(Clipping value) { clipping_ = value; }
  bool hasClipping() const { return clipping_ != Clipping::None; }
  // (centre x, centre y, width, height) in the panel's local space.
  const engine::Vector4& baseClipRegion() const { return base_clip_; }
  void baseClipRegion(const engine::Vector4& value) { base_clip_ = value; }
  const engine::Vector2& clipOffset() const { return clip_offset_; }
  void clipOffset(const engine::Vector2& value) { clip_offset_ = value; }
  const engine::Vector2& clipSoftness() const { return clip_softness_; }
  void clipSoftness(const engine::Vector2& value) { clip_softness_ = value; }
  // The base region moved by the clip offset.
  engine::Vector4 finalClipRegion() const;

  // The clip region's corners (or the screen's, for a panel without clipping), relative to the
  // panel's object and in UI space.
  Corners localCorners() const;
  Corners worldCorners() const;
  // Axis-aligned screen rectangle of the world corners.
  engine::Rect screenRect() const;

  // Inside the clip region (always true without clipping).
  bool IsVisible(const engine::Vector3& world_point) const;
  // The widget's rectangle overlaps the clip region.
  bool IsVisible(const Widget& widget) const;

  // Moves the panel by `delta` in its parent's space and the clip offset back by the same amount.
  void Scroll(const engine::Vector3& delta);

  // The nearest panel on the object or above it.
  static engine::Ref<Panel> Find(const engine::Transform& t);

 private:
  float alpha_ = 1.f;
  int depth_ = 0;
  Clipping clipping_ = Clipping::None;
  engine::Vector4 base_clip_{0.f, 0.f, 300.f, 200.f};
  engine::Vector2 clip_offset_{0.f};
  engine::Vector2 clip_softness_{4.f, 4.f};
};

}  // namespace ui
