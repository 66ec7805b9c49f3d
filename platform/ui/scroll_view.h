#pragma once
// Scrolling: ui::ScrollView (on a clipping panel's object), ui::SpringPanel (moves a panel toward a
// target) and ui::DragScrollView (lets the widgets of a list drag their scroll view).
//
// A drag moves the panel along the view's movement axes (Panel::Scroll, so the clip area stays on
// screen and the content moves) and builds momentum. After the finger lifts the view coasts: each
// frame it moves by momentum x (1 - e^(-9 dt)) and keeps the rest, until under a pixel; then, with
// restrictWithinPanel, a spring brings the content back inside the clip area (content smaller
// than the area sits at its top-left). All motion uses game time.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ray.h"
#include "ui/button.h"
#include "ui/callback.h"
#include "ui/panel.h"

namespace ui {

// Moves the panel on its object toward `target` (a local position), a fraction
// 1 - e^(-strength dt) of the way each frame; within 0.01 it lands, switches off and calls
// onFinished.
class SpringPanel : public engine::Component {
 public:
  SpringPanel() = default;

  engine::Vector3 target{0.f};
  float strength = 10.f;
  Callback<> onFinished;

  // Gets or adds the spring on `go`, aims it and switches it on.
  static engine::Ref<SpringPanel> Begin(engine::GameObject& go, const engine::Vector3& pos, float strength);
  // Lands on the target at once (switching off and calling onFinished).
  void Finish();

  void Update() override;

 private:
  void MoveTo(const engine::Vector3& pos);
};

enum class Movement { Horizontal, Vertical, Unrestricted, Custom };
enum class DragEffect { None, Momentum, MomentumAndSpring };

class ScrollView : public engine::Component {
 public:
  ScrollView() = default;

  Movement movement = Movement::Horizontal;
  // Axis weights for Movement::Custom.
  engine::Vector2 customMovement{1.f, 0.f};
  DragEffect dragEffect = DragEffect::MomentumAndSpring;
  bool restrictWithinPanel = true;
  bool disableDragIfFits = false;
  // How much of a drag carries on as momentum (in hundredths).
  float momentumAmount = 35.f;
  // Pixels still to coast; game code may read and clear it.
  engine::Vector3 currentMomentum{0.f};
  engine::Ref<ProgressBar> horizontalScrollBar;
  engine::Ref<ProgressBar> verticalScrollBar;

  Callback<> onDragStarted;
  Callback<> onDragFinished;
  Callback<> onMomentumMove;
  Callback<> onStoppedMoving;

  // The panel on the same object.
  engine::Ref<Panel> panel() const { return GetComponent<Panel>(); }
  bool canMoveHorizontally() const;
  bool canMoveVertically() const;
  bool isDragging() const { return pressed_ && drag_started_; }
  // Box around the widgets under the view's object, in the panel's local space.
  engine::Bounds bounds() const;
  // Whether all of the content fits inside the clip area.
  bool shouldMoveHorizontally() const;
  bool shouldMoveVertically() const;

  // Driven by the view's own notifications or by a DragScrollView.
  void Press(bool pressed);
  void Drag(const engine::Vector2& delta);
  // Moves the content by a screen-space offset along the allowed axes.
  void MoveAbsolute(const engine::Vector3& offset);
  // Moves the content by an offset in the panel's local space.
  void MoveRelative(const engine::Vector3& offset);
  // Brings the content back inside the clip area: at once, or with a spring. False when it is
  // already inside.
  bool RestrictWithinBounds(bool instant);
  // Puts the content at its top-left.
  void ResetPosition();
  // Scroll bar values from the content's position.
  void UpdateScrollbars();
  // Content position from scroll bar values (0..1 along each axis).
  void SetDragAmount(float x, float y);

  void Start() override;
  void LateUpdate() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

 private:
  // How far the content must move (panel local space) to lie inside the clip area.
  engine::Vector3 ConstrainOffset() const;

  bool pressed_ = false;
  bool drag_started_ = false;
  bool moving_ = false;
  bool updating_bars_ = false;
};

// On a list item: presses and drags on the item drag the scroll view. Without a scroll view set,
// it takes the one above it on its first press or drag.
class DragScrollView : public engine::Component {
 public:
  DragScrollView() = default;

  engine::Ref<ScrollView> scrollView;

  void Start() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

 private:
  void FindScrollView();
};

}  // namespace ui
