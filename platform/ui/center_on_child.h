#pragma once
// ui::CenterOnChild: on the object that holds a scroll view's items (a table or grid). Whenever
// enabled, and whenever a drag of the scroll view (or of one of its scroll bars) ends, it springs
// the scroll view's panel so that the item nearest to the centre of the panel's area sits on that
// centre. It needs a ScrollView on an object above it; without one it logs a warning and switches
// itself off.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "ui/callback.h"
#include "ui/scroll_view.h"

namespace ui {

class CenterOnChild : public engine::Component {
 public:
  CenterOnChild() = default;

  float springStrength = 8.f;
  // Kept for the scenes; never negative.
  float nextPageThreshold() const { return next_page_threshold_; }
  void nextPageThreshold(float value) { next_page_threshold_ = value < 0.f ? 0.f : value; }
  // Handed to the panel's spring.
  Callback<> onFinished;
  // Told the object that is being centred.
  Callback<engine::GameObject&> onCenter;

  engine::Ref<engine::GameObject> centeredObject() const { return centered_; }
  const engine::Ref<ScrollView>& scrollView() const { return scroll_view_; }

  // Springs the nearest child to the centre.
  virtual void Recenter();
  // Springs `target` to the centre of the panel's area.
  void CenterOn(engine::Transform& target);

  void OnEnable() override;

 protected:
  // Finds the scroll view above and subscribes to the ends of its drags; false (warning logged,
  // component switched off) when there is none.
  bool BindScrollView();
  // Lines `target` (or none) up with the world point using the panel's spring, or at once; none
  // clears the centred object and moves nothing.
  void CenterOn(engine::Transform* target, const engine::Vector3& world_point, bool instant);
  void SetCentered(engine::Ref<engine::GameObject> go) { centered_ = std::move(go); }

 private:
  float next_page_threshold_ = 0.f;
  engine::Ref<ScrollView> scroll_view_;
  engine::Ref<engine::GameObject> centered_;
  // The view subscribed to; a copy subscribes again on its own.
  NotCopied<engine::Ref<ScrollView>> bound_view_;
};

}  // namespace ui
