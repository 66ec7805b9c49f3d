/*
 * Forwards clicks and presses to the two handler lists without filtering them or reading their
 * content.
 */
#include "core/ui_action_handler.h"

void UIActionHandler::HandleAction(zB::UI::UIAction uiAction, const std::string& actionValue,
                                   zB::UI::UIEvent& uiEvent) {
  onHandleAction.Invoke(uiAction, actionValue, uiEvent);
}

void UIActionHandler::HandlePressed(engine::GameObject& go, bool pressed) { onPressed.Invoke(go, pressed); }
