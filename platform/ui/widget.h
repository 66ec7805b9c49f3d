#pragma once
// ui::Widget: the base of everything the toolkit draws (labels, sprites, textures).
//
// UI space: the objects of a UI tree are placed in screen pixels, x to the right, y up, (0, 0) at
// the bottom-left corner of the screen; a UI object's world position is its screen position.
// A widget is a rectangle of width x height around its object's position, placed by its pivot:
// the pivot is the point of the rectangle that sits on the object's position.
//
// Alpha is multiplied down the tree: a widget's final alpha is its own alpha times the alpha of
// every widget and panel on its object and above it. Nothing is cached; reads are always current.
#include <array>
#include <cstdint>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ray.h"

namespace engine {
class GameObject;
}

namespace ui {

class Panel;

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Where the pivot lies as fractions of the size from the left and the bottom edge:
// BottomLeft (0, 0), Center (0.5, 0.5), TopRight (1, 1).
engine::Vector2 PivotOffset(Pivot pivot);

// Corner order everywhere in the toolkit: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
using Corners = std::array<engine::Vector3, 4>;
// The screen rectangle that holds the four corners.
engine::Rect BoundsOf(const Corners& c);

// Own alpha of every widget and panel on `go` and its ancestors, multiplied.
float EffectiveAlpha(const engine::GameObject& go);

class Widget : public engine::Component {
 public:
  Widget() = default;

  int depth() const { return depth_; }
  void depth(int value);

  const engine::Color& color() const { return color_; }
  void color(const engine::Color& value);
  // The colour's alpha.
  float alpha() const { return color_.a; }
  void alpha(float value);
  // Own alpha times every widget and panel alpha above (see the top of this file).
  float finalAlpha() const;

  int width() const { return width_; }
  void width(int value);
  int height() const { return height_; }
  void height(int value);
  void SetDimensions(int w, int h);
  engine::Vector2 localSize() const { return engine::Vector2(static_cast<float>(width_), static_cast<float>(height_)); }

  // Changing the pivot keeps the object where it is and moves the rectangle around it.
  Pivot pivot() const { return pivot_; }
  void pivot(Pivot value);
  engine::Vector2 pivotOffset() const { return PivotOffset(pivot_); }

  // Rectangle corners relative to the object (before its scale and rotation).
  Corners localCorners() const;
  // The corners in UI space (screen pixels).
  Corners worldCorners() const;
  // Axis-aligned screen rectangle around the world corners.
  engine::Rect screenRect() const;
  engine::Vector3 worldCenter() const;

  // Drawn: enabled, active in the hierarchy, final alpha above 0.001 and not clipped away by a
  // clipping panel above it.
  bool isVisible() const;

  // A widget marked as a hit target takes touches on its rectangle when its object has no
  // box collider (a collider, when present, always decides).
  bool hitTarget() const { return hit_target_; }
  void hitTarget(bool value) { hit_target_ = value; }

  // The nearest panel on this object or above it; none outside any panel.
  engine::Ref<Panel> panel() const;
  // Order of touches and drawing: panel depth x 1000 + widget depth.
  int raycastDepth() const;

  // Asks for a redraw; counted so tests can see that a change reached the widget.
  void MarkAsChanged() { ++changes_; }
  int changeCount() const { return changes_; }

  // Whole-pixel position and size; derived widgets take the size of their picture first.
  virtual void MakePixelPerfect();

 protected:
  // Called after the size changed (labels and stretch-driven colliders use it).
  virtual void OnResize() {}

 private:
  int depth_ = 0;
  engine::Color color_ = engine::Color::white;
  int width_ = 100;
  int height_ = 100;
  Pivot pivot_ = Pivot::Center;
  bool hit_target_ = false;
  int changes_ = 0;
};

}  // namespace ui
