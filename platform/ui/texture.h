#pragma once
// ui::Texture: a widget that shows a whole texture (a render texture of the hangar view, a
// downloaded picture), or a texture known only by name when the picture itself does not matter.
#include <memory>
#include <string>

#include "engine/ray.h"
#include "engine/texture.h"
#include "ui/widget.h"

namespace ui {

class Texture : public Widget {
 public:
  Texture() = default;

  const std::shared_ptr<engine::Texture>& mainTexture() const { return texture_; }
  void mainTexture(std::shared_ptr<engine::Texture> value);
  // The texture's own name when one is set, else the name given by textureName(value).
  std::string textureName() const;
  void textureName(std::string value);

  // Part of the texture shown, in 0..1 texture coordinates; the whole texture by default.
  const engine::Rect& uvRect() const { return uv_rect_; }
  void uvRect(const engine::Rect& value);

  // Takes the texture's pixel size (times the uv rectangle), then whole pixels.
  void MakePixelPerfect() override;

 private:
  std::shared_ptr<engine::Texture> texture_;
  std::string texture_name_;
  engine::Rect uv_rect_{0.f, 0.f, 1.f, 1.f};
};

}  // namespace ui
