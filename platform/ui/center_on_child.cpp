/*
 * Springs a scroll view's panel so that one chosen item lands on the centre of the panel's area.
 * OnEnable and the ends of drags lead to Recenter, which picks the nearest child and passes it to
 * the protected CenterOn; the public CenterOn takes the same path with a given target.
 * BindScrollView has to succeed first, as it finds the view and subscribes to it.
 */
#include "ui/center_on_child.h"

#include <limits>

#include "engine/log.h"
#include "engine/type_registry.h"
#include "ui/panel.h"

namespace ui {

bool CenterOnChild::BindScrollView() {
  // Already subscribed to this view; going on would add the handlers a second time.
  if (bound_view_.value && bound_view_.value == scroll_view_) return true;
  if (!scroll_view_) scroll_view_ = gameObject().GetComponentInParent<ScrollView>();
  if (!scroll_view_) {
    engine::Log::Warning("ui", type().short_name + " requires " + engine::TypeRegistry::Get<ScrollView>().short_name +
                                   " on a parent object in order to work");
    enabled(false);
    return false;
  }
  engine::Ref<CenterOnChild> self(this);
  auto on_end = [self] {
    // The handlers stay subscribed while the component is disabled, hence the check at call time.
    if (self && self->isActiveAndEnabled()) self->Recenter();
  };
  scroll_view_->onDragFinished.Add(on_end);
  if (scroll_view_->horizontalScrollBar) scroll_view_->horizontalScrollBar->onDragFinished.Add(on_end);
  if (scroll_view_->verticalScrollBar) scroll_view_->verticalScrollBar->onDragFinished.Add(on_end);
  bound_view_.value = scroll_view_;
  return true;
}

void CenterOnChild::OnEnable() {
  if (BindScrollView()) Recenter();
}

void CenterOnChild::Recenter() {
  if (!BindScrollView()) return;
  auto panel = scroll_view_->panel();
  if (!panel) return;
  const Corners c = panel->worldCorners();
  // The midpoint of two opposite corners is the centre of the area.
  const engine::Vector3 centre = (c[0] + c[2]) * 0.5f;
  engine::Transform* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (engine::Transform* child : transform().children()) {
    if (!child->gameObject().activeInHierarchy()) continue;
    const float d = engine::SqrMagnitude(child->position() - centre);
    if (d < best) {
      best = d;
      nearest = child;
    }
  }
  // With no active child, nearest is still null, and the call just clears the centred object.
  CenterOn(nearest, centre, false);
}

void CenterOnChild::CenterOn(engine::Transform& target) {
  if (!BindScrollView()) return;
  auto panel = scroll_view_->panel();
  if (!panel) return;
  const Corners c = panel->worldCorners();
  CenterOn(&target, (c[0] + c[2]) * 0.5f, false);
}

void CenterOnChild::CenterOn(engine::Transform* target, const engine::Vector3& world_point, bool instant) {
  auto panel = scroll_view_ ? scroll_view_->panel() : engine::Ref<Panel>();
  if (!target || !panel) {
    centered_ = nullptr;
    return;
  }
  centered_ = engine::Ref<engine::GameObject>(&target->gameObject());
  const engine::Transform& pt = panel->transform();
  // Measured in the panel's own space, then subtracted from its position: an item 50 to the right
  // of the centre moves the panel 50 to the left. Axes the view cannot scroll are zeroed.
  engine::Vector3 d = pt.InverseTransformPoint(target->position()) - pt.InverseTransformPoint(world_point);
  if (!scroll_view_->canMoveHorizontally()) d.x = 0.f;
  if (!scroll_view_->canMoveVertically()) d.y = 0.f;
  d.z = 0.f;
  scroll_view_->currentMomentum = engine::Vector3(0.f);
  const engine::Vector3 to = pt.localPosition() - d;
  auto spring = SpringPanel::Begin(panel->gameObject(), to, springStrength);
  engine::Ref<CenterOnChild> self(this);
  spring->onFinished.Add([self] {
    if (self) self->onFinished();
  });
  if (instant) spring->Finish();
  if (centered_) onCenter(*centered_);
}

}  // namespace ui
