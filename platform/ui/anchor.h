#pragma once
// ui::Anchor and ui::Stretch: placing and sizing from the screen or from a container.
//
// The reference rectangle is the container's widget rectangle, else its clipping panel's region,
// else (no container) the whole screen. Both run in Update; with runOnlyOnce (the default) they do
// their work once and then switch themselves off, and again each time they are enabled; without
// it they follow the screen and the container every frame.
//
// Anchor: the object's position = the chosen side of the rectangle + relativeOffset x the
// rectangle's size + pixelOffset (its z is kept).
// Stretch: the widget on the object (its local scale when it has none) takes the rectangle's size
// x relativeSize, less borderPadding on each side, on the axes of its style; the ratio styles keep
// the proportions of initialSize (filling the rectangle, or fitting inside it).
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ray.h"

namespace ui {

enum class AnchorSide { BottomLeft, Left, TopLeft, Top, TopRight, Right, BottomRight, Bottom, Center };
enum class StretchStyle { None, Horizontal, Vertical, Both, BasedOnHeight, FillKeepingRatio, FitInternalKeepingRatio };

// The reference rectangle of a container (see the top of this file), in screen pixels.
engine::Rect ContainerRect(const engine::GameObject* container);

class Anchor : public engine::Component {
 public:
  Anchor() = default;

  // Kept for the scenes; UI space is screen space, so the camera is not needed to place.
  engine::Ref<engine::Camera> uiCamera;
  engine::Ref<engine::GameObject> container;
  AnchorSide side = AnchorSide::Center;
  bool runOnlyOnce = true;
  engine::Vector2 relativeOffset{0.f};
  engine::Vector2 pixelOffset{0.f};

  void Update() override;
  // Places the object now.
  void Place();
  // Where Place puts the object (x, y).
  engine::Vector2 TargetPoint() const;
};

class Stretch : public engine::Component {
 public:
  Stretch() = default;

  engine::Ref<engine::Camera> uiCamera;
  engine::Ref<engine::GameObject> container;
  StretchStyle style = StretchStyle::None;
  bool runOnlyOnce = true;
  engine::Vector2 relativeSize{1.f, 1.f};
  engine::Vector2 initialSize{1.f, 1.f};
  engine::Vector2 borderPadding{0.f};

  void Update() override;
  // Sizes the object now.
  void Apply();
};

}  // namespace ui
