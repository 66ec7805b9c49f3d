/*
 * Finds the one action handler through a named slot and turns widget actions into panel, popup and
 * scene calls. Subscribers see an action first, and their answer decides whether the built-in
 * switch runs.
 */
#include "library/zb_ui_action_handler.h"

#include "library/named_instance.h"
#include "library/scene_manager.h"
#include "library/ui_switcher.h"
#include "library/ui_utils.h"

engine::Ref<ZbUIActionHandler>& ZbUIActionHandler::sUIActionHandler() { return Zb::NamedInstance<ZbUIActionHandler>::Slot(); }

engine::Ref<ZbUIActionHandler> ZbUIActionHandler::Instance() {
  return Zb::NamedInstance<ZbUIActionHandler>::Get(Zb::UI::UIUtils::UI);
}

// Overwrites the slot, so the component that woke last is the registered one.
void ZbUIActionHandler::Awake() { sUIActionHandler() = engine::Ref<ZbUIActionHandler>(this); }

void ZbUIActionHandler::HandlePressed(engine::Ref<engine::GameObject> go, bool pressed) {
  for (const auto& h : onPressed.snapshot()) h(go, pressed);
}

void ZbUIActionHandler::HandleAction(Zb::UI::UIAction uiAction, const std::string& actionValue,
                                     engine::Ref<Zb::UI::UIEvent> uiEvent) {
  using Zb::UI::UIAction;
  auto switcher = UISwitcher::GetInstance();
  const auto handlers = onHandleAction.snapshot();
  if (!handlers.empty()) {
    bool handled = false;
    // There is no early exit: every subscriber is called and each answer replaces the one before.
    // Answers of true then false leave handled false, so the built-in action runs as well.
    for (const auto& h : handlers) handled = h(uiAction, actionValue, uiEvent);
    if (handled) return;
  }
  switch (uiAction) {
    case UIAction::ShowPanel: switcher->Show(actionValue); break;
    case UIAction::HidePanel: switcher->Hide(actionValue); break;
    case UIAction::ShowPopup: switcher->ShowPopup(actionValue); break;
    case UIAction::HidePopup: switcher->HidePopup(actionValue); break;
    case UIAction::OpenScene: Zb::Scenes::SceneManager::Instance().LoadLevelAsync(actionValue, *this); break;
    case UIAction::Custom: break;
  }
}
