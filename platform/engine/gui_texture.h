#pragma once
// An overlay picture drawn in screen space: its object's position gives a point of the screen in
// 0..1 (viewport) units, the pixel inset a rectangle in pixels around it.
#include <memory>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ray.h"
#include "engine/texture.h"

namespace engine {

class GUITexture : public Component {
 public:
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void texture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  Rect pixelInset() const { return pixel_inset_; }
  void pixelInset(const Rect& r) { pixel_inset_ = r; }

  // The picture's rectangle on the screen, in pixels from the lower-left corner.
  Rect GetScreenRect() const;
  // Whether the screen point (pixels) lies on the picture; never while disabled or inactive.
  bool HitTest(const Vector2& screen_position) const;

 private:
  std::shared_ptr<Texture> texture_;
  Rect pixel_inset_;
};

}  // namespace engine
