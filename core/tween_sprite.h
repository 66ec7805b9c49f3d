#pragma once
// TweenSprite: switches a sprite between two pictures: `from` in the first half of the tween,
// `to` from the middle on and always once the tween has finished, whichever way it played.
#include <string>

#include "engine/ref.h"
#include "ui/sprite.h"
#include "ui/tween.h"

class TweenSprite : public ui::Tweener {
 public:
  TweenSprite() = default;

  // Set in the scene; any sprite, not only one on this object.
  engine::Ref<ui::Sprite> target;
  std::string from;
  std::string to;

  // The target's sprite name; "" without a target, where writing does nothing.
  std::string offset() const { return target ? target->spriteName() : std::string(); }
  void offset(const std::string& name);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
