/*
 * Turns the server's property changes and damage calls into main-thread events, and reads
 * properties as typed values. The constructor binds handlers by name; a relaying handler reads the
 * property's present value and fires it together with the entity. Find recognises objects of this
 * class by a tag pointer that the constructor sets and the destructor clears. The typed readers
 * share IntegerOf, and they differ on failure: intOf returns none, while intAsText and textOf
 * throw net::PropertyError.
 */
#include "online/e_game_object.h"

#include <charconv>
#include <limits>
#include <type_traits>
#include <variant>

#include "net/app.h"
#include "net/event.h"

std::optional<std::int64_t> IntegerOf(const engine::Value& v) {
  return std::visit(
      [](const auto& held) -> std::optional<std::int64_t> {
        using H = std::decay_t<decltype(held)>;
        // bool is an integral type in C++, so it is shut out by name; a true flag must not read as
        // 1.
        if constexpr (std::is_integral_v<H> && !std::is_same_v<H, bool>) {
          if constexpr (std::is_same_v<H, std::uint64_t>) {
            // From 9223372036854775808 up the cast would turn the number negative, so such values
            // read as none.
            if (held > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
          }
          return static_cast<std::int64_t>(held);
        } else {
          return std::nullopt;
        }
      },
      v.storage());
}

// Tries the value as an integer first and as text only when that gives none. Both ways end in the
// same int32 range check.
std::optional<std::int32_t> Int32OfText(const engine::Value& v) {
  std::optional<std::int64_t> n = IntegerOf(v);
  if (!n && v.Is<std::string>()) {
    // The server's decimal text: surrounding blanks and a sign allowed, nothing else.
    std::string_view s = v.AsString();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // from_chars reads a minus sign itself but rejects a plus, so the plus is dropped here: " +42
    // " becomes 42.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t parsed = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    // The parse must reach the end of the text: "12a" stops after 12 and gives none. Digits beyond
    // 64 bits set ec and give none too.
    if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) n = parsed;
  }
  // "2147483648" parses as 64 bits but is one above the int32 maximum, so it is refused here
  // instead of wrapping.
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*n);
}

namespace {
// Marks the entities built as EGameObject (see Find).
constexpr char kLayerTag = 0;
}  // namespace

EGameObject::EGameObject(std::int32_t id, std::string class_name) : net::Entity(id, std::move(class_name)) {
  // Set in the constructor, so classes derived from this one carry the tag as well and Find
  // accepts them.
  layerTag(&kLayerTag);
  defineMethod("set_HP", [this](const engine::Value& old) { set_HP(old); });
  defineMethod("set_MP", [this](const engine::Value& old) { set_MP(old); });
  defineMethod("set_HP_Max", [this](const engine::Value& old) { set_HP_Max(old); });
  defineMethod("set_MP_Max", [this](const engine::Value& old) { set_MP_Max(old); });
  defineMethod("set_level", [this](const engine::Value& old) { set_level(old); });
  defineMethod("set_name", [this](const engine::Value& old) { set_name(old); });
  defineMethod("set_state", [this](const engine::Value& old) { set_state(old); });
  defineMethod("set_moveSpeed", [this](const engine::Value& old) { set_moveSpeed(old); });
  defineMethod("set_modelScale", [this](const engine::Value& old) { set_modelScale(old); });
  defineMethod("set_modelID", [this](const engine::Value& old) { set_modelID(old); });
  // These names get a handler that does nothing, so the changes are accepted without firing an
  // event.
  for (const char* quiet : {"set_subState", "set_utype", "set_uid", "set_spaceUType", "set_forbids"})
    defineMethod(quiet, [](const engine::Value&) {});
  defineMethod("recvDamage", [this](std::int32_t attacker, std::int32_t skill, std::int32_t type, std::int32_t damage) {
    recvDamage(attacker, skill, type, damage);
  });
}

// Sends what the property holds at this moment, not the old value given to the handler. An absent
// property goes out as an empty Value, so listeners still get two arguments.
void EGameObject::Relay(const char* event, const char* property) {
  const engine::Value* v = getProperty(property);
  net::Event::fireOut(event, {self(), v ? *v : engine::Value()});
}

void EGameObject::set_HP(const engine::Value&) { Relay("set_HP", "HP"); }
void EGameObject::set_MP(const engine::Value&) { Relay("set_MP", "MP"); }
void EGameObject::set_HP_Max(const engine::Value&) { Relay("set_HP_Max", "HP_Max"); }
void EGameObject::set_MP_Max(const engine::Value&) { Relay("set_MP_Max", "MP_Max"); }
void EGameObject::set_level(const engine::Value&) { Relay("set_level", "level"); }
void EGameObject::set_name(const engine::Value&) { Relay("set_name", "name"); }
void EGameObject::set_state(const engine::Value&) { Relay("set_state", "state"); }
void EGameObject::set_moveSpeed(const engine::Value&) { Relay("set_moveSpeed", "moveSpeed"); }
void EGameObject::set_modelScale(const engine::Value&) { Relay("set_modelScale", "modelScale"); }
void EGameObject::set_modelID(const engine::Value&) { Relay("set_modelID", "modelID"); }

void EGameObject::recvDamage(std::int32_t attackerID, std::int32_t skillID, std::int32_t damageType,
                             std::int32_t damage) {
  // Find gives null for id 0, an unknown id or an entity of another kind. An empty Value then
  // takes the attacker's place, and the event keeps its five arguments.
  EGameObject* attacker = Find(attackerID);
  net::Event::fireOut("recvDamage", {self(), attacker ? attacker->self() : engine::Value(), engine::Value(skillID),
                                     engine::Value(damageType), engine::Value(damage)});
}

// A dying entity reads as none of ours, as a dynamic_cast in its base's destructor would.
EGameObject::~EGameObject() { layerTag(nullptr); }

EGameObject* EGameObject::Find(std::int32_t id) {
  if (id == 0) return nullptr;
  // The tag stands for the dynamic_cast the lookup would otherwise pay on every frame: only this
  // class's constructor sets it.
  net::Entity* e = net::App::findEntity(id);
  // The tag's address is compared, not its content, and the constant is private to this source
  // file. A match means the constructor here ran on the object, which is what makes the
  // static_cast valid.
  return e != nullptr && e->layerTag() == &kLayerTag ? static_cast<EGameObject*>(e) : nullptr;
}

std::int32_t EGameObject::intAsText(std::string_view name) const {
  const engine::Value* v = getProperty(name);
  if (v != nullptr)
    if (std::optional<std::int32_t> n = Int32OfText(*v)) return *n;
  // Reached both for an absent property and for one that does not convert; the message tells the
  // two apart and shows the offending value.
  throw net::PropertyError(className() + " " + std::to_string(id()) + ": property \"" + std::string(name) + "\" " +
                           (v ? "is " + v->ToString() : std::string("is absent")) + ", expected a whole number");
}

std::string EGameObject::textOf(std::string_view name) const {
  const engine::Value* v = getProperty(name);
  if (v != nullptr) {
    if (v->Is<std::string>()) return v->AsString();
    // Integers of any width are written in decimal. A bool is not an integer to IntegerOf, so it
    // ends in the error below.
    if (std::optional<std::int64_t> n = IntegerOf(*v)) return std::to_string(*n);
  }
  throw net::PropertyError(className() + " " + std::to_string(id()) + ": property \"" + std::string(name) + "\" " +
                           (v ? std::string("is ") + v->kindName() : std::string("is absent")) + ", expected a text");
}

// Stricter than intAsText: a decimal text such as "42" gives none here, because only IntegerOf is
// asked.
std::optional<std::int32_t> EGameObject::intOf(std::string_view name) const {
  const engine::Value* v = getProperty(name);
  if (v == nullptr) return std::nullopt;
  std::optional<std::int64_t> n = IntegerOf(*v);
  // An integer such as 3000000000 gives none rather than a truncated number.
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*n);
}
