#pragma once
// Small geometry shared by cameras, renderers, the UI and physics queries, in the engine's
// convention (see math.h): rays, axis-aligned boxes and planes (defined with the collision layer's
// value types) and 2D rectangles.
#include "engine/math.h"
#include "engine/physics_types.h"

namespace engine {

// Rectangle from its lower-left corner (x, y) with width and height.
struct Rect {
  float x = 0.f;
  float y = 0.f;
  float width = 0.f;
  float height = 0.f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
  }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  Vector2 position() const { return Vector2(x, y); }
  Vector2 size() const { return Vector2(width, height); }
  Vector2 center() const { return Vector2(x + width * 0.5f, y + height * 0.5f); }
  // The lower and left edges are inside, the upper and right ones are not.
  constexpr bool Contains(const Vector2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool Overlaps(const Rect& o) const {
    return o.x < x + width && o.x + o.width > x && o.y < y + height && o.y + o.height > y;
  }

  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
