#pragma once
// UIStretcher: sizes a widget to the screen relative to a design resolution (origScreenWidth x
// origScreenHeight) through the toolkit's stretch component on the same object.
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "ui/anchor.h"

class UIStretcher : public engine::Component {
 public:
  // Width: scale with the screen width keeping proportions; Height: with the screen height; Min:
  // whichever of the two grew less (decided once, then kept); Both: each axis on its own.
  enum class ScaleType { Width = 0, Height = 1, Min = 2, Both = 3 };

  UIStretcher() = default;

  // Relative to the design resolution; otherwise relativeSize of the container.
  bool scale = true;
  ScaleType scaleType = ScaleType::Min;
  engine::Ref<engine::Camera> uiCamera;
  bool runOnlyOnce = false;
  // The widget's size at the design resolution.
  int width = 0;
  int height = 0;
  int origScreenWidth = 800;
  int origScreenHeight = 480;
  engine::Ref<ui::Stretch> uiStretch;
  engine::Vector2 relativeSize{1.f};
  engine::Ref<engine::GameObject> container;

  // Set, then switches itself off with runOnlyOnce.
  void Awake() override;

  bool Scale() const { return scale; }
  void Scale(bool value);

  // Hands the sizing to the stretch component (added when missing): both axes, the camera,
  // runOnlyOnce, and either GetRelativeSize of the screen or relativeSize of the container.
  void Set();
  // The widget's share of the screen (see ScaleType). Min is replaced for good by Width or
  // Height here. A design or screen size of 0 or less gives (1, 1), logged.
  engine::Vector2 GetRelativeSize();
};
