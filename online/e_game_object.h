#pragma once
// EGameObject: the base of every game entity class (the lobby account and the battle entities).
// It relays the server's property changes and damage notices as main-thread events, gives typed
// readings of the properties, and carries the one game field of an entity: the battle ship of
// its scene object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ref.h"
#include "engine/value.h"
#include "net/entity.h"

class ShipController;

class EGameObject : public net::Entity {
 public:
  EGameObject(std::int32_t id, std::string class_name);
  ~EGameObject() override;

  // The battle ship on the entity's scene object; set by that ship when it starts.
  engine::Ref<ShipController> ship;

  // Property changes: the relays fire the event of the same name with (this entity, the value).
  void set_HP(const engine::Value& old);
  void set_MP(const engine::Value& old);
  void set_HP_Max(const engine::Value& old);
  void set_MP_Max(const engine::Value& old);
  void set_level(const engine::Value& old);
  void set_name(const engine::Value& old);
  void set_state(const engine::Value& old);
  void set_moveSpeed(const engine::Value& old);
  void set_modelScale(const engine::Value& old);
  void set_modelID(const engine::Value& old);
  void set_subState(const engine::Value&) {}
  void set_utype(const engine::Value&) {}
  void set_uid(const engine::Value&) {}
  void set_spaceUType(const engine::Value&) {}
  void set_forbids(const engine::Value&) {}
  // Server-called: fires "recvDamage"(this, the attacker or none, skillID, damageType, damage).
  void recvDamage(std::int32_t attackerID, std::int32_t skillID, std::int32_t damageType, std::int32_t damage);

  // The game entity with that id; nullptr when none (or not a game entity).
  static EGameObject* Find(std::int32_t id);
  static EGameObject* Find(engine::EntityId id) { return Find(id.id); }

  // A property read as text and parsed as a 32-bit integer (the server sends such values as
  // numbers or decimal texts). PropertyError when absent, not a number, or out of range.
  std::int32_t intAsText(std::string_view name) const;
  // A property as text: a text as it stands, an integer in decimal. PropertyError otherwise.
  std::string textOf(std::string_view name) const;
  // A typed integer read: the value when it is an integer of any width that fits int32.
  std::optional<std::int32_t> intOf(std::string_view name) const;

  // This entity as an event argument.
  engine::Value self() const { return engine::Value(ref()); }

 private:
  void Relay(const char* event, const char* property);
};

// The integer of an integer Value of any width; none for other kinds.
std::optional<std::int64_t> IntegerOf(const engine::Value& v);
// An integer Value of any width, or a decimal text, as int32; none otherwise.
std::optional<std::int32_t> Int32OfText(const engine::Value& v);
