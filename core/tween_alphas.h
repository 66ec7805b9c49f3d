#pragma once
// TweenAlphas: fades two groups of sprites against each other, back and forth: the sprites of
// alpha1 take the mixed alpha a, those of alpha2 take 1 - a.
#include <vector>

#include "engine/ref.h"
#include "ui/sprite.h"
#include "ui/tween.h"

class TweenAlphas : public ui::Tweener {
 public:
  TweenAlphas() = default;

  std::vector<engine::Ref<ui::Sprite>> alpha1;
  std::vector<engine::Ref<ui::Sprite>> alpha2;
  float from = 1.f;
  float to = 0.f;
  // The last alpha set.
  float alpha = 0.f;
  // Seconds of one way; becomes the tween's duration at creation.
  float dur = 0.9f;

  // Always ping-pong, over dur.
  void Awake() override;

  float offset() const { return alpha; }
  void offset(float a);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
