/*
 * Scrolls a panel's content by drag, momentum, spring and scroll bars. Presses and drags arrive as
 * messages, directly or through DragScrollView, and go from Drag over MoveAbsolute to
 * MoveRelative, which shifts the panel and refreshes the bars. After release, LateUpdate spends
 * the remaining momentum, and a SpringPanel on the same object can pull the content back inside
 * the clip area. updating_bars_ breaks the loop between view and bars: while it is set, bar
 * changes do not scroll and scrolling does not write the bars.
 */
#include "ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"
#include "engine/transform.h"
#include "ui/widget.h"

namespace ui {
namespace {

// A step in the panel's own space seen from its parent's space.
engine::Vector3 ToParentSpace(const engine::Transform& t, const engine::Vector3& local) {
  // Scale comes before rotation, and the position is left out because this is a step, not a point.
  // Panel::Scroll applies the reverse to reach local space.
  return t.localRotation() * (t.localScale() * local);
}

struct ClipBox {
  engine::Vector2 min{0.f}, max{0.f};
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

ClipBox ClipOf(const Panel& p) {
  // Corners 0 and 2 lie opposite each other. The min and max are needed because a rotated or
  // mirrored panel without clipping can give them in either order.
  const Corners c = p.localCorners();
  return {engine::Vector2(std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y)),
          engine::Vector2(std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y))};
}

}  // namespace

// --- SpringPanel -------------------------------------------------------------------------------

engine::Ref<SpringPanel> SpringPanel::Begin(engine::GameObject& go, const engine::Vector3& pos, float strength) {
  // A spring already on the object is retargeted, so a new move replaces the one under way.
  engine::Ref<SpringPanel> sp = go.GetComponent<SpringPanel>();
  if (!sp) sp = go.AddComponent<SpringPanel>();
  sp->target = pos;
  sp->strength = strength;
  // Handlers of the earlier move are dropped, so callers add theirs after Begin returns.
  sp->onFinished.Clear();
  sp->enabled(true);
  return sp;
}

void SpringPanel::MoveTo(const engine::Vector3& pos) {
  const engine::Vector3 delta = pos - transform().localPosition();
  if (auto panel = GetComponent<Panel>()) {
    panel->Scroll(delta);
  } else {
    transform().localPosition(pos);
  }
  // Panel::Scroll does not know the scroll bars, so they are refreshed here.
  if (auto view = GetComponent<ScrollView>()) view->UpdateScrollbars();
}

void SpringPanel::Finish() {
  MoveTo(target);
  // Disabled before the callback, so a handler that starts the spring again is not switched off
  // afterwards.
  enabled(false);
  onFinished();
}

void SpringPanel::Update() {
  const float dt = engine::Time::deltaTime();
  if (dt <= 0.f) return;
  const engine::Vector3 before = transform().localPosition();
  // The exponential makes the motion independent of the frame rate. With strength 13, a step of
  // 0.1 s covers about 73% of the remaining distance, and two steps of 0.05 s cover the same.
  engine::Vector3 after = before + (target - before) * (1.f - std::exp(-strength * dt));
  // The curve only approaches the target, so the last 0.01 is covered in one jump.
  if (engine::Distance(after, target) < 0.01f) {
    Finish();
    return;
  }
  MoveTo(after);
}

// --- ScrollView --------------------------------------------------------------------------------

bool ScrollView::canMoveHorizontally() const {
  return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.x != 0.f);
}

bool ScrollView::canMoveVertically() const {
  return movement == Movement::Vertical || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.y != 0.f);
}

engine::Bounds ScrollView::bounds() const {
  bool any = false;
  engine::Vector3 lo(0.f), hi(0.f);
  const engine::Transform& self = transform();
  // Starts at the children, so a widget on the view's own object does not count as content.
  for (engine::Transform* child : self.children()) {
    for (auto& w : child->gameObject().GetComponentsInChildren<Widget>()) {
      if (!w->enabled()) continue;
      for (const auto& corner : w->worldCorners()) {
        const engine::Vector3 p = self.InverseTransformPoint(corner);
        // The first corner sets both ends; starting from zero would pull the origin into the box.
        // With no enabled widget the result is an empty box at the origin.
        if (!any) {
          lo = hi = p;
          any = true;
        } else {
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
        }
      }
    }
  }
  engine::Bounds b;
  b.SetMinMax(lo, hi);
  return b;
}

bool ScrollView::shouldMoveHorizontally() const {
  auto p = panel();
  if (!p) return false;
  // The small margin keeps rounding from making content that just fits look too long.
  return bounds().size().x > ClipOf(*p).width() + 0.001f;
}

bool ScrollView::shouldMoveVertically() const {
  auto p = panel();
  if (!p) return false;
  return bounds().size().y > ClipOf(*p).height() + 0.001f;
}

engine::Vector3 ScrollView::ConstrainOffset() const {
  engine::Vector3 off(0.f);
  auto p = panel();
  if (!p) return off;
  const ClipBox clip = ClipOf(*p);
  const engine::Bounds b = bounds();
  const engine::Vector3 lo = b.min(), hi = b.max();
  if (canMoveHorizontally()) {
    // Longer content may not leave a gap at either edge. With a clip from 0 to 100 and content
    // from 20 to 180, the offset is -20. Content that fits is lined up with the left edge instead.
    if (hi.x - lo.x > clip.width()) {
      if (lo.x > clip.min.x) {
        off.x = clip.min.x - lo.x;
      } else if (hi.x < clip.max.x) {
        off.x = clip.max.x - hi.x;
      }
    } else {
      off.x = clip.min.x - lo.x;
    }
  }
  if (canMoveVertically()) {
    // Vertically the top edge, at max y, comes first: with a clip from -100 to 0 and content from
    // -260 to -40, the offset is 40. Content that fits goes to the top.
    if (hi.y - lo.y > clip.height()) {
      if (hi.y < clip.max.y) {
        off.y = clip.max.y - hi.y;
      } else if (lo.y > clip.min.y) {
        off.y = clip.min.y - lo.y;
      }
    } else {
      off.y = clip.max.y - hi.y;
    }
  }
  return off;
}

void ScrollView::MoveRelative(const engine::Vector3& offset) {
  auto p = panel();
  if (!p) {
    transform().localPosition(transform().localPosition() + ToParentSpace(transform(), offset));
    return;
  }
  p->Scroll(ToParentSpace(transform(), offset));
  UpdateScrollbars();
}

void ScrollView::MoveAbsolute(const engine::Vector3& offset) {
  const engine::Transform& t = transform();
  // Subtracting the transformed origin cancels the view's position and leaves a pure step in local
  // space.
  MoveRelative(t.InverseTransformPoint(offset) - t.InverseTransformPoint(engine::Vector3(0.f)));
}

bool ScrollView::RestrictWithinBounds(bool instant) {
  const engine::Vector3 off = ConstrainOffset();
  if (engine::Magnitude(off) < 0.001f) return false;
  if (instant) {
    MoveRelative(off);
  } else {
    // The spring's target is a local position, measured in the parent's space, so the offset has
    // to be converted first.
    SpringPanel::Begin(gameObject(), transform().localPosition() + ToParentSpace(transform(), off), 13.f);
  }
  return true;
}

void ScrollView::ResetPosition() {
  auto p = panel();
  if (!p) return;
  const ClipBox clip = ClipOf(*p);
  const engine::Bounds b = bounds();
  engine::Vector3 off(0.f);
  if (canMoveHorizontally()) off.x = clip.min.x - b.min().x;
  if (canMoveVertically()) off.y = clip.max.y - b.max().y;
  // Left-over momentum would carry the content away from the start again in LateUpdate.
  currentMomentum = engine::Vector3(0.f);
  MoveRelative(off);
}

void ScrollView::UpdateScrollbars() {
  if (!horizontalScrollBar && !verticalScrollBar) return;
  auto p = panel();
  if (!p || updating_bars_) return;
  // Writing a bar's value can raise its onChange; the handler bound in Start returns while this is
  // set.
  updating_bars_ = true;
  const ClipBox clip = ClipOf(*p);
  const engine::Bounds b = bounds();
  auto show = [](ProgressBar& bar, float content, float view, float scrolled) {
    const bool longer = content > view;
    // With content 300, view 100 and 50 scrolled, the value is 50 / 200 = 0.25 and the bar size a
    // third. Clamping covers content dragged past its end, and content that fits gives 0 without
    // dividing.
    bar.value(longer ? std::clamp(scrolled / (content - view), 0.f, 1.f) : 0.f);
    if (auto* sb = dynamic_cast<ScrollBar*>(&bar)) sb->barSize = longer ? view / content : 1.f;
  };
  if (horizontalScrollBar) show(*horizontalScrollBar, b.size().x, clip.width(), clip.min.x - b.min().x);
  // Measured from the top edge, so 0 means the top of the content.
  if (verticalScrollBar) show(*verticalScrollBar, b.size().y, clip.height(), b.max().y - clip.max.y);
  updating_bars_ = false;
}

void ScrollView::SetDragAmount(float x, float y) {
  auto p = panel();
  if (!p) return;
  const ClipBox clip = ClipOf(*p);
  const engine::Bounds b = bounds();
  engine::Vector3 off(0.f);
  const float cw = b.size().x, ch = b.size().y;
  // At x = 0.5, with a clip from 0 to 100 and content 300 wide, the left edge goes to -100. The
  // vertical line adds instead, since scrolling down moves content towards larger y.
  if (canMoveHorizontally() && cw > clip.width()) off.x = (clip.min.x - x * (cw - clip.width())) - b.min().x;
  if (canMoveVertically() && ch > clip.height()) off.y = (clip.max.y + y * (ch - clip.height())) - b.max().y;
  // Makes the UpdateScrollbars call inside MoveRelative return at once, leaving the bars at the
  // values that asked for this move.
  updating_bars_ = true;
  MoveRelative(off);
  updating_bars_ = false;
}

void ScrollView::Press(bool down) {
  if (down) {
    // Returning before pressed_ is set makes the following drags and the release do nothing.
    if (disableDragIfFits && !shouldMoveHorizontally() && !shouldMoveVertically()) return;
    pressed_ = true;
    drag_started_ = false;
    // A press catches the view: both the glide and a running spring stop.
    currentMomentum = engine::Vector3(0.f);
    if (auto sp = GetComponent<SpringPanel>()) sp->enabled(false);
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  if (restrictWithinPanel && panel() && panel()->hasClipping() &&
      engine::Magnitude(ConstrainOffset()) >= 0.001f) {
    // Without this, LateUpdate would go on applying momentum against the spring.
    currentMomentum = engine::Vector3(0.f);
    RestrictWithinBounds(dragEffect == DragEffect::None);
  }
  // The flag is read and cleared before the callback, which runs only if a drag took place during
  // the press.
  const bool dragged = drag_started_;
  drag_started_ = false;
  if (dragged) onDragFinished();
}

void ScrollView::Drag(const engine::Vector2& delta) {
  if (!pressed_) return;
  if (!drag_started_) {
    // The drag begins with the first movement and not with the press, so a plain tap raises
    // neither drag callback.
    drag_started_ = true;
    onDragStarted();
  }
  engine::Vector3 off(delta.x, delta.y, 0.f);
  switch (movement) {
    case Movement::Horizontal: off.y = 0.f; break;
    case Movement::Vertical: off.x = 0.f; break;
    case Movement::Unrestricted: break;
    case Movement::Custom:
      off.x *= customMovement.x;
      off.y *= customMovement.y;
      break;
  }
  MoveAbsolute(off);
  // Each drag halves the old momentum and adds a share of the new step. With momentumAmount 35,
  // steady drags of 10 settle at 7, because 7 * 0.5 + 3.5 = 7.
  if (dragEffect != DragEffect::None) currentMomentum = currentMomentum * 0.5f + off * (momentumAmount * 0.01f);
}

void ScrollView::Start() {
  engine::Ref<ScrollView> self(this);
  auto bind = [self](ProgressBar& bar) {
    bar.onChange.Add([self] {
      if (!self || self->updating_bars_) return;
      // SetDragAmount sets both axes, so a change in one bar reads the other as well.
      const float x = self->horizontalScrollBar ? self->horizontalScrollBar->value() : 0.f;
      const float y = self->verticalScrollBar ? self->verticalScrollBar->value() : 0.f;
      self->SetDragAmount(x, y);
    });
  };
  if (horizontalScrollBar) bind(*horizontalScrollBar);
  if (verticalScrollBar) bind(*verticalScrollBar);
  UpdateScrollbars();
}

void ScrollView::LateUpdate() {
  if (pressed_ || dragEffect == DragEffect::None) return;
  const float dt = engine::Time::deltaTime();
  if (dt <= 0.f) return;
  if (engine::Magnitude(currentMomentum) >= 0.5f) {
    // The step is taken out of the momentum and applied as movement. From 10, a frame of 0.02 s
    // moves about 1.65 and leaves 8.35.
    const engine::Vector3 step = currentMomentum * (1.f - std::exp(-9.f * dt));
    currentMomentum -= step;
    moving_ = true;
    MoveAbsolute(step);
    onMomentumMove();
    // Once the glide passes the edge, the spring takes over from the momentum.
    if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring && panel() && panel()->hasClipping() &&
        engine::Magnitude(ConstrainOffset()) >= 0.001f) {
      currentMomentum = engine::Vector3(0.f);
      RestrictWithinBounds(false);
    }
    return;
  }
  currentMomentum = engine::Vector3(0.f);
  // moving_ lets onStoppedMoving run once per glide. When a spring takes over, this happens in the
  // next LateUpdate with time passing and no press, even if the spring is still moving.
  if (moving_) {
    moving_ = false;
    onStoppedMoving();
  }
}

bool ScrollView::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method == "OnPress") {
    if (enabled()) Press(arg.Get<bool>().value_or(false));
    return true;
  }
  if (method == "OnDrag") {
    const engine::Vector3 d = arg.Get<engine::Vector3>().value_or(engine::Vector3(0.f));
    if (enabled()) Drag(engine::Vector2(d.x, d.y));
    return true;
  }
  return false;
}

// --- DragScrollView ----------------------------------------------------------------------------

void DragScrollView::FindScrollView() {
  // Looked up again on each message while empty, so a view that appears above the object after
  // Start is still found.
  if (!scrollView) scrollView = gameObject().GetComponentInParent<ScrollView>();
}

void DragScrollView::Start() { FindScrollView(); }

bool DragScrollView::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method != "OnPress" && method != "OnDrag") return false;
  if (!enabled()) return true;
  FindScrollView();
  // The message counts as handled even when there is no enabled view to pass it to.
  if (!scrollView || !scrollView->enabled()) return true;
  if (method == "OnPress") {
    scrollView->Press(arg.Get<bool>().value_or(false));
  } else {
    const engine::Vector3 d = arg.Get<engine::Vector3>().value_or(engine::Vector3(0.f));
    scrollView->Drag(engine::Vector2(d.x, d.y));
  }
  return true;
}

}  // namespace ui
