#pragma once
// UIButtonListenner: the base of the screen controllers (main menu, battle HUDs). At its creation
// a controller subscribes to the current scene's click hub and from then on gets every widget
// click of the scene in ButtonClick, where it acts on the widget's object name. The subscription
// is never removed: it ends with the controller (which is then no longer called) or with the hub.
#include "content/scene_manager.h"
#include "core/ui_event.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/transform.h"

class UIButtonListenner : public engine::Component {
 public:
  UIButtonListenner() = default;

  // The scene-parameter store, taken at creation.
  Korvel::Scenes::SceneManager* sceneManager = nullptr;

  // The creation step; a subclass runs it from its own Awake. Frees unused resources, takes the
  // scene-parameter store and subscribes ButtonClick to UIActionHandler::Instance().
  void Awake() override;
  // Every click of the scene; the answer (handled) is not used.
  virtual bool ButtonClick(zB::UI::UIEvent& button) = 0;

  // Panels. They use no state of the controller, so any controller (or none) may run them.
  // Switches g on and, recursively, its descendants, stopping below a NotShow marker.
  static void on(engine::Ref<engine::GameObject> g);
  // Switches g and every descendant off, markers or not.
  static void off(engine::Ref<engine::GameObject> g);
  // Switches t's object on; unless it carries NotShow, shows each child in child order.
  static void show(engine::Transform& t);
};
