#include "core/ui_button_listenner.h"

#include <vector>

#include "core/game_object_extension.h"
#include "core/ui_action_handler.h"
#include "engine/engine.h"
#include "lobby/not_show.h"

void UIButtonListenner::Awake() {
  engine::Resources::UnloadUnusedAssets();
  // Memory is reclaimed by ownership here; there is no collector to run.
  sceneManager = &Korvel::Scenes::SceneManager::GetInstance();
  engine::Ref<UIButtonListenner> self(this);
  UIActionHandler::Instance()->onHandleAction.Add(
      self, "ButtonClick",
      [self](zB::UI::UIAction, const std::string&, zB::UI::UIEvent& button) { return self->ButtonClick(button); });
}

void UIButtonListenner::on(engine::Ref<engine::GameObject> g) {
  if (g) show(g->transform());
}

void UIButtonListenner::off(engine::Ref<engine::GameObject> g) { GameObjectExtension::SetActiveRecursive(g, false); }

void UIButtonListenner::show(engine::Transform& t) {
  engine::Ref<engine::GameObject> go(&t.gameObject());
  go->SetActive(true);
  if (!go || go->GetComponent<NotShow>()) return;
  // Activation callbacks may reparent or destroy children: walk the children as they were.
  std::vector<engine::Ref<engine::GameObject>> children;
  for (engine::Transform* child : go->transform().children()) children.emplace_back(&child->gameObject());
  for (auto& child : children)
    if (child) show(child->transform());
}
