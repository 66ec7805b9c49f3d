/*
 * Holds a sprite's display state and looks its name up in the atlas it refers to. Each setter
 * compares the new value with the stored one and calls MarkAsChanged only on a real difference, so
 * setting the same value every frame costs little. The name is resolved at each lookup, so it may
 * be set before the atlas.
 */
#include "ui/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace ui {

const SpriteData* Atlas::GetSprite(const std::string& sprite_name) const {
  auto it = sprites_.find(sprite_name);
  // Points into the map's own entry, which later AddSprite calls do not move; adding the same name
  // again overwrites it in place.
  return it == sprites_.end() ? nullptr : &it->second;
}

std::vector<std::string> Atlas::GetListOfSprites() const {
  std::vector<std::string> out;
  out.reserve(sprites_.size());
  for (const auto& [n, d] : sprites_) out.push_back(n);
  return out;
}

void Sprite::atlas(engine::Ref<Atlas> value) {
  if (value == atlas_) return;
  atlas_ = std::move(value);
  MarkAsChanged();
}

std::string Sprite::atlasName() const { return atlas_ ? atlas_->atlasName() : std::string(); }

void Sprite::spriteName(const std::string& value) {
  if (value == sprite_name_) return;
  sprite_name_ = value;
  MarkAsChanged();
}

void Sprite::spriteName(std::string&& value) {
  if (value == sprite_name_) return;
  sprite_name_ = std::move(value);
  MarkAsChanged();
}

bool Sprite::isValid() const { return atlas_ && atlas_->GetSprite(sprite_name_) != nullptr; }

void Sprite::type(SpriteType value) {
  if (value == type_) return;
  type_ = value;
  MarkAsChanged();
}

void Sprite::fillDirection(FillDirection value) {
  if (value == fill_direction_) return;
  fill_direction_ = value;
  MarkAsChanged();
}

void Sprite::fillAmount(float value) {
  // Tested first because NaN passes through clamp and differs from itself, so it would be stored
  // and mark the widget on every call.
  if (std::isnan(value)) {
    engine::Log::Error("ui", "fill amount of '" + name() + "' set to NaN; kept " + std::to_string(fill_amount_));
    return;
  }
  // Clamping before the compare means 1.3 on a full sprite becomes 1 and changes nothing.
  value = std::clamp(value, 0.f, 1.f);
  if (value == fill_amount_) return;
  fill_amount_ = value;
  MarkAsChanged();
}

void Sprite::invert(bool value) {
  if (value == invert_) return;
  invert_ = value;
  MarkAsChanged();
}

void Sprite::MakePixelPerfect() {
  if ((type_ == SpriteType::Simple || type_ == SpriteType::Filled) && atlas_) {
    if (const SpriteData* d = atlas_->GetSprite(sprite_name_)) SetDimensions(d->width, d->height);
  }
  Widget::MakePixelPerfect();
}

}  // namespace ui
