/*
 * Forwards a widget's click, with its action and value, to the hub.
 */
#include "core/ui_event.h"

#include "core/ui_action_handler.h"

namespace zB::UI {

void UIEvent::DoAction() { UIActionHandler::Instance()->HandleAction(uiAction, actionValue, *this); }

}  // namespace zB::UI
