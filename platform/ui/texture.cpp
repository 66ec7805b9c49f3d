/*
 * Setters and sizing for a widget that shows a texture. Each setter returns early on an equal
 * value and otherwise stores it and marks the widget as changed.
 */
#include "ui/texture.h"

#include <cmath>

namespace ui {

void Texture::mainTexture(std::shared_ptr<engine::Texture> value) {
  if (value == texture_) return;
  texture_ = std::move(value);
  MarkAsChanged();
}

std::string Texture::textureName() const { return texture_ ? texture_->name() : texture_name_; }

void Texture::textureName(std::string value) {
  if (value == texture_name_) return;
  texture_name_ = std::move(value);
  MarkAsChanged();
}

void Texture::uvRect(const engine::Rect& value) {
  if (value == uv_rect_) return;
  uv_rect_ = value;
  MarkAsChanged();
}

void Texture::MakePixelPerfect() {
  if (texture_) {
    // A 256-wide texture with a uv width of 0.5 gives 128; without a texture only the base class's
    // step runs.
    const int w = static_cast<int>(std::lround(static_cast<float>(texture_->width()) * uv_rect_.width));
    const int h = static_cast<int>(std::lround(static_cast<float>(texture_->height()) * uv_rect_.height));
    SetDimensions(w, h);
  }
  Widget::MakePixelPerfect();
}

}  // namespace ui
