/*
 * Keeps an entity's properties and method table, and hands its outgoing calls to App. A notifying
 * property store leads into the method table: setProperty swaps in the value, takes a new revision
 * and then runs the setter through callMethod. callMethod turns a missing method or an exception
 * into a log entry and false, so a failing setter leaves the new value stored. place_mutex_ covers
 * position and direction; properties and methods have no lock.
 */
#include "net/entity.h"

#include <atomic>
#include <exception>

#include "engine/log.h"
#include "net/app.h"

namespace net {
namespace {
constexpr std::string_view kChannel = "net";

// One sequence for all entities, so that an entity made where another one was has new numbers.
std::uint64_t NextRevision() {
  // Relaxed order is enough: the atomic increment alone makes numbers unique, and no other data is
  // published through it. fetch_add returns the previous count, so the first number is 1.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

EntityKind KindOfClass(std::string_view class_name) {
  if (class_name == "Account") return EntityKind::Account;
  if (class_name == "Avatar") return EntityKind::Avatar;
  return EntityKind::Other;
}

// kind_ reads the member, since the parameter has been moved from by then. This relies on
// class_name_ being declared before kind_.
Entity::Entity(std::int32_t id, std::string class_name)
    : id_(id), class_name_(std::move(class_name)), kind_(KindOfClass(class_name_)), revision_(NextRevision()) {}

// Id 0 never counts as the player, because playerId() is 0 while there is none.
bool Entity::isPlayer() const { return id_ != 0 && App::playerId() == id_; }

void Entity::ThrowPropertyError(std::string_view name, const engine::Value* found, const char* expected) const {
  std::string what = className() + " " + std::to_string(id_) + ": property \"" + std::string(name) + "\" ";
  what += found == nullptr ? std::string("is absent") : std::string("is ") + found->kindName();
  throw PropertyError(what + ", expected " + expected);
}

void Entity::setProperty(std::string_view name, engine::Value value, bool notify) {
  engine::Value old;
  if (engine::Value* present = properties_.Find(name)) {
    old = std::exchange(*present, std::move(value));
  } else {
    properties_.Set(std::string(name), std::move(value));
  }
  revision_ = NextRevision();
  if (!notify) return;
  const std::string setter = "set_" + std::string(name);
  // Without the hasMethod check, each property lacking a setter would log an error in callMethod.
  if (hasMethod(setter)) callMethod(setter, {std::move(old)});
}

bool Entity::callMethod(std::string_view name, const Args& args) {
  auto it = methods_.find(name);
  const std::string who = className() + " " + std::to_string(id_) + "." + std::string(name);
  if (it == methods_.end()) {
    engine::Log::Error(kChannel, "Entity: " + who + ": no such method; call ignored");
    return false;
  }
  // A copy: the method may replace itself in the table.
  const Bound method = it->second;
  try {
    method.fn(args);
    return true;
  } catch (const ArgumentError& e) {
    engine::Log::Error(kChannel, "Entity: " + who + method.signature + ": " + e.what());
  } catch (const std::exception& e) {
    engine::Log::Error(kChannel, "Entity: " + who + method.signature + " threw: " + e.what());
  } catch (...) {
    engine::Log::Error(kChannel, "Entity: " + who + method.signature + " threw a non-standard exception");
  }
  return false;
}

bool Entity::baseCall(std::string_view method, Args args) {
  return App::send(RemoteCall{id_, CallSide::Base, std::string(method), std::move(args)});
}

bool Entity::cellCall(std::string_view method, Args args) {
  return App::send(RemoteCall{id_, CallSide::Cell, std::string(method), std::move(args)});
}

engine::Vector3 Entity::position() const {
  std::lock_guard lock(place_mutex_);
  return position_;
}

void Entity::position(const engine::Vector3& p) {
  std::lock_guard lock(place_mutex_);
  position_ = p;
}

engine::Vector3 Entity::direction() const {
  std::lock_guard lock(place_mutex_);
  return direction_;
}

void Entity::direction(const engine::Vector3& d) {
  std::lock_guard lock(place_mutex_);
  direction_ = d;
}

Entity::Place Entity::place() const {
  std::lock_guard lock(place_mutex_);
  return Place{isControlled(), position_, direction_};
}

// One lock for both stores keeps place() from pairing a new position with an old direction, which
// two separate setter calls would allow.
void Entity::place(const engine::Vector3& position, const engine::Vector3& direction) {
  std::lock_guard lock(place_mutex_);
  position_ = position;
  direction_ = direction;
}

}  // namespace net
