#pragma once
// Zb.UI.IUIScroller: scrolling by a delta or to a target, per axis or both.
#include "engine/math.h"

namespace Zb::UI {

class IUIScroller {
 public:
  virtual ~IUIScroller() = default;
  virtual void ScrollByX(float delta) = 0;
  virtual void ScrollByY(float delta) = 0;
  virtual void ScrollBy(const engine::Vector2& delta) = 0;
  virtual void ScrollToX(float target) = 0;
  virtual void ScrollToY(float target) = 0;
  virtual void ScrollTo(const engine::Vector2& target) = 0;
};

}  // namespace Zb::UI
