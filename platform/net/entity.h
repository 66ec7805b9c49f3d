#pragma once
// net::Entity: the client-side base of every server entity. The game's entity classes derive
// from it, fill their table of server-called methods in the constructor and read the
// properties the server sent. Entities live on the main thread, except position and direction,
// which the client's upload reads from its own thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/value.h"
#include "net/bind.h"

namespace net {

// The player entity's two forms: the lobby account and the battle avatar.
enum class EntityKind : std::uint8_t { Other, Account, Avatar };

// From the server's type name: "Account", "Avatar", anything else is Other.
EntityKind KindOfClass(std::string_view class_name);

// A property read found no value, or one of another kind.
class PropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Entity {
 public:
  Entity(std::int32_t id, std::string class_name);
  virtual ~Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  std::int32_t id() const { return id_; }
  // The server's type name ("Account", "Avatar", "Box", ...).
  const std::string& className() const { return class_name_; }
  EntityKind kind() const { return kind_; }
  bool isAccount() const { return kind_ == EntityKind::Account; }
  bool isAvatar() const { return kind_ == EntityKind::Avatar; }
  // This entity is the client's player entity.
  bool isPlayer() const;
  engine::EntityId ref() const { return engine::EntityId{id_}; }

  // Lifecycle calls of the client: after creation and its first properties; on entering and
  // leaving this client's view of the battle space (the client then fires "onEnterWorld" or
  // "onLeaveWorld"); after the server handed this entity's simulation to this client or took it
  // back (the client fires nothing for it).
  virtual void onInit() {}
  virtual void onEnterWorld() {}
  virtual void onLeaveWorld() {}
  virtual void onControlled(bool /*controlled*/) {}

  // --- Properties (as the server sent them) ---
  // nullptr when absent.
  const engine::Value* getProperty(std::string_view name) const { return properties_.Find(name); }
  // Exact read; PropertyError naming the entity and the property when absent or of another kind.
  template <class T>
  const T& property(std::string_view name) const;
  // Stores the value; with `notify`, then runs the method "set_<name>" with the old value (none
  // when there was none) when this class defines one. The server's updates notify; the first
  // properties of a new entity do not.
  void setProperty(std::string_view name, engine::Value value, bool notify = true);
  const engine::ValueMap& properties() const { return properties_; }
  // Changes whenever a property is stored, and differs between entities: a reader that saw the same
  // number on the same entity knows its properties are as they were.
  std::uint64_t propertyRevision() const { return revision_; }

  // --- Server-called methods, by name ---
  // Adds (or replaces) a method; its parameters are checked against each call's arguments.
  template <class F>
  void defineMethod(std::string name, F fn) {
    methods_[std::move(name)] = Bind(std::move(fn));
  }
  bool hasMethod(std::string_view name) const { return methods_.find(name) != methods_.end(); }
  // Runs the method; false, logged with the class, id and method, when this class has no such
  // method, the arguments do not fit or the method throws.
  bool callMethod(std::string_view name, const Args& args = {});

  // --- Remote calls to this entity's server side; false (logged) without an open connection ---
  bool baseCall(std::string_view method, Args args = {});
  bool cellCall(std::string_view method, Args args = {});

  // --- Place in the battle space (server units; direction in degrees: x roll, y pitch, z yaw) ---
  engine::Vector3 position() const;
  void position(const engine::Vector3& p);
  engine::Vector3 direction() const;
  void direction(const engine::Vector3& d);
  bool inWorld() const { return in_world_; }
  void inWorld(bool v) { in_world_ = v; }
  // This client simulates the entity for the server (read by the client thread's upload, which
  // passes over most entities on this flag alone, without the lock).
  bool isControlled() const { return controlled_.load(std::memory_order_acquire); }
  void isControlled(bool v) { controlled_.store(v, std::memory_order_release); }
  // Position, direction (and the controlled flag) in one reading under the lock.
  struct Place {
    bool controlled = false;
    engine::Vector3 position{0.f};
    engine::Vector3 direction{0.f};
  };
  Place place() const;
  // Position and direction stored together.
  void place(const engine::Vector3& position, const engine::Vector3& direction);
  // The game layer's own base class marks its entities with an address of its own, so that a
  // lookup by id knows the class without a dynamic_cast each time; nullptr when unmarked.
  const void* layerTag() const { return layer_tag_; }
  // The entity's scene object, set and cleared by the game's world bridge.
  engine::Ref<engine::GameObject> renderObj;

 protected:
  void layerTag(const void* tag) { layer_tag_ = tag; }

 private:
  [[noreturn]] void ThrowPropertyError(std::string_view name, const engine::Value* found, const char* expected) const;

  std::int32_t id_;
  std::string class_name_;
  EntityKind kind_;
  engine::ValueMap properties_;
  std::uint64_t revision_;
  std::map<std::string, Bound, std::less<>> methods_;

  mutable std::mutex place_mutex_;
  engine::Vector3 position_{0.f};
  engine::Vector3 direction_{0.f};
  bool in_world_ = false;
  std::atomic<bool> controlled_{false};
  const void* layer_tag_ = nullptr;
};

template <class T>
const T& Entity::property(std::string_view name) const {
  const engine::Value* v = getProperty(name);
  if (v == nullptr || !v->Is<T>()) ThrowPropertyError(name, v, engine::KindName(engine::Value::KindOf<T>));
  return v->As<T>();
}

}  // namespace net
