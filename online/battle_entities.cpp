/*
 * Relays server calls on boxes, shells, turrets and torpedoes as main-thread events. Each handler
 * checks renderObj first, so a call that arrives while the entity has no scene object is dropped,
 * not kept for later.
 */
#include "online/battle_entities.h"

#include "net/event.h"

Box::Box(std::int32_t id) : EGameObject(id, "Box") {
  defineMethod("onEat", [this](std::int32_t target) { onEat(target); });
}

void Box::onEat(std::int32_t target_id) {
  if (!renderObj) return;
  // Passes the box's "type" instead of the entity, read at the time of the call.
  net::Event::fireOut("onBoxEat", {engine::Value(property<std::int32_t>("type")), engine::Value(target_id)});
}

Paodan::Paodan(std::int32_t id) : EGameObject(id, "Paodan") {
  defineMethod("onBoom", [this](float time) { onBoom(time); });
  defineMethod("paodanDispear", [this] { paodanDispear(); });
}

void Paodan::onBoom(float time) {
  if (renderObj) net::Event::fireOut("onPaodanBoom", {self(), engine::Value(time)});
}

void Paodan::paodanDispear() {
  if (renderObj) net::Event::fireOut("paodanDispear", {self()});
}

Paota::Paota(std::int32_t id) : EGameObject(id, "Paota") {
  defineMethod("onBoom", [this](const engine::Vector3& p, float time) { onBoom(p, time); });
}

void Paota::onBoom(const engine::Vector3& position, float time) {
  // The bridge's burst handler takes (shell, time): this three-argument form reaches no handler.
  if (renderObj) net::Event::fireOut("onPaodanBoom", {self(), engine::Value(position), engine::Value(time)});
}

// Torpedoes have event names of their own, so their bursts and removals reach listeners apart from
// those of shells.
Torpedo::Torpedo(std::int32_t id) : EGameObject(id, "Torpedo") {
  defineMethod("onBoom", [this](float time) { onBoom(time); });
  defineMethod("Dispear", [this] { Dispear(); });
}

void Torpedo::onBoom(float time) {
  if (renderObj) net::Event::fireOut("onYuleiBoom", {self(), engine::Value(time)});
}

void Torpedo::Dispear() {
  if (renderObj) net::Event::fireOut("yuleiDispear", {self()});
}
