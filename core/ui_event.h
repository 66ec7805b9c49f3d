#pragma once
// zB.UI.UIEvent: the game's clickable widget, as the click hub and the screen controllers see it.
// Its object name is the widget's name; uiAction and actionValue are set on the widget in the
// scene and handed on unread (no controller interprets them).
#include <string>

#include "engine/component.h"

namespace zB::UI {

enum class UIAction : int { Custom = 0, ShowPanel = 1, HidePanel = 2, ShowPopup = 3, HidePopup = 4, OpenScene = 5 };

class UIEvent : public engine::Component {
 public:
  UIEvent() = default;

  UIAction uiAction = UIAction::Custom;
  std::string actionValue;

  // Hands the click to the current scene's hub (made when the scene has none yet).
  void DoAction();
};

}  // namespace zB::UI
