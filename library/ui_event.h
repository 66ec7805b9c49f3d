#pragma once
// Zb.UI.UIEvent: a widget of the library's own UI path with a declared action and its text
// argument, handed to ZbUIActionHandler. Separate from the game's click path (zB.UI.UIEvent).
#include <string>

#include "engine/component.h"

namespace Zb::UI {

enum class UIAction : int { Custom = 0, ShowPanel = 1, HidePanel = 2, ShowPopup = 3, HidePopup = 4, OpenScene = 5 };

class UIEvent : public engine::Component {
 public:
  UIAction uiAction = UIAction::Custom;
  std::string actionValue;

  void DoAction();
};

}  // namespace Zb::UI
