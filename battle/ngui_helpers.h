#pragma once
// Small show-and-hide helpers of the HUD and menu widgets: the popup notice, the screen placement
// and the components that replay tweens, spring scroll content back or run particles whenever
// their object shows.
#include <string>
#include <vector>

#include "core/tween_anchor.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/particles.h"
#include "engine/ref.h"
#include "ui/label.h"
#include "ui/tweens.h"

// A notice that pops in and fades out `time` seconds later (the tweens' settings decide how).
class PopText : public engine::Component {
 public:
  engine::Ref<ui::TweenScale> ts;
  engine::Ref<ui::TweenAlpha> ta;
  engine::Ref<ui::Label> label;

  void Awake() override;
  void show(const std::string& s, float time);
};

// Places its object once, at start, at a fraction of the screen through the UI camera above it.
class Location : public engine::Component {
 public:
  engine::Vector2 offset{0.f};  // scene: fractions of the screen width and height

  void Start() override;
};

// Replays its anchor tween from the beginning each time the object shows again.
class EnableMove : public engine::Component {
 public:
  engine::Vector2 from{0.f}, to{0.f};
  engine::Ref<TweenAnchor> tw;

  void Awake() override;
  void OnDisable() override;
};

// Springs scroll content back to its top when the object shows while its anchor is off.
class EnableReset : public engine::Component {
 public:
  void OnEnable() override;
};

// Plays the particle systems under the object while it shows.
class EnableStop : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> ps;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};
