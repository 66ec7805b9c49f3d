#include "engine/gui_texture.h"

#include "engine/application.h"
#include "engine/game_object.h"

namespace engine {

Rect GUITexture::GetScreenRect() const {
  const Vector3 p = transform().position();
  const Vector3 s = transform().lossyScale();
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // The scale stretches the picture by a share of the screen, as the inset does by pixels.
  const float w = pixel_inset_.width + s.x * sw, h = pixel_inset_.height + s.y * sh;
  const float x = p.x * sw + pixel_inset_.x - s.x * sw * 0.5f, y = p.y * sh + pixel_inset_.y - s.y * sh * 0.5f;
  return Rect(x, y, w, h);
}

bool GUITexture::HitTest(const Vector2& screen_position) const {
  if (!enabled() || !gameObject().activeInHierarchy()) return false;
  return GetScreenRect().Contains(screen_position);
}

}  // namespace engine
