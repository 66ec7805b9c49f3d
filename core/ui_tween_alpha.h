#pragma once
// UITweenAlpha: pulses the alpha of the "_Color" of the material on its object's renderer, from
// `from` to `to` and back within `duration` seconds, then rests `stop` seconds (also before the
// first pulse). Game time.
#include "engine/color.h"
#include "engine/component.h"

class UITweenAlpha : public engine::Component {
 public:
  UITweenAlpha() = default;

  // The last alpha set.
  float t = 1.f;
  // Clock within the cycle; below 0 while resting.
  float time = 0.f;
  float duration = 1.f;
  float from = 1.f;
  float to = 0.2f;
  // Rest between pulses, in seconds.
  float stop = 0.f;
  bool go = true;
  // The material colour, its alpha replaced by the pulse.
  engine::Color cc = engine::Color::white;

  void Start() override;
  void Update() override;
};
