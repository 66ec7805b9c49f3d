#pragma once
// ui::Atlas and ui::Sprite. An atlas is a component (usually on a template object such as
// "Atlas/Battle") that knows its sprites by name and their pixel sizes; a sprite widget shows one
// of them. A sprite's fill amount (0..1) is how much of a Filled sprite shows (bars, countdowns).
#include <map>
#include <string>
#include <vector>

#include "engine/ref.h"
#include "ui/widget.h"

namespace ui {

struct SpriteData {
  int width = 0;
  int height = 0;
  // Borders of a sliced sprite, in pixels.
  int borderLeft = 0;
  int borderRight = 0;
  int borderTop = 0;
  int borderBottom = 0;
};

class Atlas : public engine::Component {
 public:
  Atlas() = default;

  // The atlas is known by its object's name.
  const std::string& atlasName() const { return name(); }
  void AddSprite(std::string sprite_name, SpriteData data) { sprites_[std::move(sprite_name)] = data; }
  void AddSprite(std::string sprite_name, int width, int height) { AddSprite(std::move(sprite_name), SpriteData{width, height}); }
  // None when the atlas has no sprite of that name.
  const SpriteData* GetSprite(const std::string& sprite_name) const;
  // Sprite names in name order.
  std::vector<std::string> GetListOfSprites() const;

 private:
  std::map<std::string, SpriteData, std::less<>> sprites_;
};

enum class SpriteType { Simple, Sliced, Tiled, Filled, Advanced };
enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Sprite : public Widget {
 public:
  Sprite() = default;

  const engine::Ref<Atlas>& atlas() const { return atlas_; }
  void atlas(engine::Ref<Atlas> value);
  // The atlas object's name; "" without an atlas.
  std::string atlasName() const;

  const std::string& spriteName() const { return sprite_name_; }
  // An unchanged name costs a compare, and a kept string is not copied for it.
  void spriteName(const std::string& value);
  void spriteName(std::string&& value);
  // The atlas holds the sprite.
  bool isValid() const;

  SpriteType type() const { return type_; }
  void type(SpriteType value);
  FillDirection fillDirection() const { return fill_direction_; }
  void fillDirection(FillDirection value);
  // Clamped to 0..1; NaN is refused (logged) and the old amount kept.
  float fillAmount() const { return fill_amount_; }
  void fillAmount(float value);
  bool invert() const { return invert_; }
  void invert(bool value);

  // Takes the sprite's size from the atlas (Simple and Filled sprites), then whole pixels.
  void MakePixelPerfect() override;

 private:
  engine::Ref<Atlas> atlas_;
  std::string sprite_name_;
  SpriteType type_ = SpriteType::Simple;
  FillDirection fill_direction_ = FillDirection::Radial360;
  float fill_amount_ = 1.f;
  bool invert_ = false;
};

}  // namespace ui
