/*
 * Passes the widget's action, text and itself to the shared handler.
 */
#include "library/ui_event.h"

#include "library/zb_ui_action_handler.h"

namespace Zb::UI {

void UIEvent::DoAction() {
  ZbUIActionHandler::Instance()->HandleAction(uiAction, actionValue, engine::Ref<UIEvent>(this));
}

}  // namespace Zb::UI
