#pragma once
// ui::EventListener: per-object callbacks for the toolkit's notifications. Get(go) gives the
// object's listener, adding one when it has none. The listener turns the notifications that reach
// its object ("OnClick", "OnPress", "OnDrag", ...) into calls of its callback lists, with the object
// as first argument. Callbacks are run-time subscriptions (see ui/callback.h): a copied object's
// listener starts with none.
#include <string_view>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/value.h"
#include "ui/callback.h"

namespace ui {

class EventListener : public engine::Component {
 public:
  EventListener() = default;

  static engine::Ref<EventListener> Get(engine::GameObject& go);

  // Any value the caller wants to keep with the object.
  engine::Value parameter;

  Callback<engine::GameObject&> onClick;
  Callback<engine::GameObject&> onDoubleClick;
  Callback<engine::GameObject&, bool> onPress;
  Callback<engine::GameObject&, bool> onSelect;
  Callback<engine::GameObject&, engine::Vector2> onDrag;
  Callback<engine::GameObject&> onDragStart;
  Callback<engine::GameObject&> onDragEnd;

  void Awake() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;
};

}  // namespace ui
