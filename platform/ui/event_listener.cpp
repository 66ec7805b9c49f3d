/*
 * Forwards the messages sent to an object to callbacks that also receive the object, so code can
 * listen without a component class of its own.
 */
#include "ui/event_listener.h"

#include "ui/event_system.h"

namespace ui {

// Reuses a listener already on the object, so callers share its callback lists.
engine::Ref<EventListener> EventListener::Get(engine::GameObject& go) {
  if (auto l = go.GetComponent<EventListener>()) return l;
  return go.AddComponent<EventListener>();
}

void EventListener::Awake() { EventSystem::Get(); }

bool EventListener::OnMessage(std::string_view method, const engine::Value& arg) {
  engine::GameObject& go = gameObject();
  if (method == "OnClick") {
    onClick(go);
  } else if (method == "OnDoubleClick") {
    onDoubleClick(go);
  } else if (method == "OnPress") {
    onPress(go, arg.Get<bool>().value_or(false));
  } else if (method == "OnSelect") {
    onSelect(go, arg.Get<bool>().value_or(false));
  } else if (method == "OnDrag") {
    // The drag arrives as a 3D vector and z is dropped; an argument of another type counts as no
    // movement.
    const engine::Vector3 d = arg.Get<engine::Vector3>().value_or(engine::Vector3(0.f));
    onDrag(go, engine::Vector2(d.x, d.y));
  } else if (method == "OnDragStart") {
    onDragStart(go);
  } else if (method == "OnDragEnd") {
    onDragEnd(go);
  } else {
    return false;
  }
  return true;
}

}  // namespace ui
