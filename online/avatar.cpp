/*
 * Turns the server's battle calls on a ship into events for the main thread, and takes the
 * client's own position uploads in the other direction. The constructor ties server method names
 * to the handlers; most of these pass their arguments straight on, while a few first check whether
 * the player is concerned. Uploads reach the player's avatar through an "updatePlayer"
 * registration that lasts from onInit to the destructor. Clock and score reads go through a small
 * cache tied to the entity's property revision.
 */
#include "online/avatar.h"

#include <cmath>
#include <stdexcept>
#include <typeinfo>

#include "net/app.h"
#include "net/event.h"

// The handlers capture this, so they may be called only while the entity lives.
Avatar::Avatar(std::int32_t id) : EGameObject(id, "Avatar") {
  defineMethod("onPaidui", [this] { onPaidui(); });
  defineMethod("onLoadChangejing", [this](std::int32_t map) { onLoadChangejing(map); });
  defineMethod("onBorn", [this](const engine::Vector3& p, const engine::Vector3& d) { onBorn(p, d); });
  defineMethod("onRelive", [this](const engine::Vector3& p, const engine::Vector3& d) { onRelive(p, d); });
  defineMethod("onFire", [this](std::int32_t num) { onFire(num); });
  defineMethod("addHP", [this](std::int32_t who, std::int32_t hp) { addHP(who, hp); });
  defineMethod("onHit", [this] { onHit(); });
  defineMethod("onTorpedoHit", [this] { onTorpedoHit(); });
  defineMethod("onKilled", [this](std::int32_t who, std::int32_t target) { onKilled(who, target); });
  defineMethod("die", [this] { die(); });
  defineMethod("MVPGET", [this](std::int32_t who) { MVPGET(who); });
  defineMethod("onGameOver", [this](const engine::ValueMap& infos) { onGameOver(infos); });
  defineMethod("onBackToAccount", [this] { onBackToAccount(); });
  defineMethod("getController", [this](std::int32_t who) { getController(who); });
}

Avatar* Avatar::Of(net::Entity* entity) {
  if (entity == nullptr) return nullptr;
  // The null test above has to come first, because typeid on a dereferenced null pointer throws.
  // Equal types make the static_cast valid; a class derived from Avatar fails this test and is
  // found by the dynamic_cast.
  if (typeid(*entity) == typeid(Avatar)) return static_cast<Avatar*>(entity);
  return dynamic_cast<Avatar*>(entity);
}

Avatar::~Avatar() {
  // Uses the same owner pointer that onInit registered with; other avatars registered nothing.
  if (registered_) net::Event::deregisterIn(this);
}

void Avatar::onInit() {
  // The flag keeps a repeated onInit from registering twice, which would apply each upload two
  // times.
  if (!isPlayer() || registered_) return;
  registered_ = true;
  // Runs on the client's logic thread when it has one: the entity is looked up by id there, so a
  // call queued just before the avatar went away finds nothing instead of a dead object.
  const std::int32_t me = id();
  net::Event::registerIn("updatePlayer", net::Owner{this, "Avatar"}, "updatePlayer",
                         [me](const engine::Vector3& p, const engine::Vector3& d) {
                           if (auto e = net::App::entityRef(me))
                             if (auto* avatar = Of(e.get())) avatar->updatePlayer(p, d);
                         });
}

void Avatar::onEnterWorld() {
  if (isPlayer())
    net::Event::fireOut("onAvatarEnterWorld", {engine::Value(net::App::playerUuid()), engine::Value(id()), self()});
}

void Avatar::paidui() { baseCall("paidui"); }

// A read that throws keeps nothing, so it throws again until the property changes.
template <class Read>
int Avatar::Cached(Reading& reading, Read read) const {
  // The revision belongs to the entity, not to one property, so any change makes all three
  // readings stale. The value must be stored before the revision: the other way round, a read that
  // throws would leave the old value marked as current.
  if (reading.revision != propertyRevision()) {
    reading.value = read();
    reading.revision = propertyRevision();
  }
  return reading.value;
}

int Avatar::getTime() const {
  return Cached(time_, [this] {
    if (getProperty("time") == nullptr) return -1;
    // Rounds down, so 59.9 seconds reads as 59. The absence test above comes first so that a
    // missing clock gives -1.
    return static_cast<int>(std::floor(property<float>("time")));
  });
}

int Avatar::ScoreOf(const char* name) const {
  // The -1 keeps a missing score apart from a real score of 0.
  if (getProperty(name) == nullptr) return -1;
  return property<std::int32_t>(name);
}

int Avatar::getScore0() const {
  return Cached(score0_, [this] { return ScoreOf("score0"); });
}
int Avatar::getScore1() const {
  return Cached(score1_, [this] { return ScoreOf("score1"); });
}

void Avatar::updatePlayer(const engine::Vector3& p, const engine::Vector3& d) { place(p, d); }

void Avatar::onPaidui() { net::Event::fireOut("onPaidui"); }
void Avatar::onLoadChangejing(std::int32_t map) { net::Event::fireOut("onLoadChangejing", {engine::Value(map)}); }
void Avatar::onBorn(const engine::Vector3& p, const engine::Vector3& d) {
  net::Event::fireOut("onBorn", {self(), engine::Value(p), engine::Value(d)});
}
void Avatar::onRelive(const engine::Vector3& p, const engine::Vector3& d) {
  net::Event::fireOut("onRelive", {self(), engine::Value(p), engine::Value(d)});
}
void Avatar::onFire(std::int32_t num) { net::Event::fireOut("onFire", {self(), engine::Value(num)}); }

void Avatar::addHP(std::int32_t who, std::int32_t hp) {
  // Fires on another ship's entity when the player is the one named. With player 7, a call on
  // entity 9 with (7, -20) fires addHP for 9 with -20; the same call on entity 7, or with who 8,
  // fires nothing. An id of 0 is refused first, so it cannot match a player id of 0.
  if (isPlayer() || who == 0 || who != net::App::playerId()) return;
  net::Event::fireOut("addHP", {self(), engine::Value(hp)});
}

void Avatar::onHit() {
  if (isPlayer()) net::Event::fireOut("onHit");
}

void Avatar::onTorpedoHit() {
  if (isPlayer()) net::Event::fireOut("onTorpedoHit");
}

void Avatar::onKilled(std::int32_t who, std::int32_t target) {
  // Fired for every kill before the checks below, so it is already on its way if the scorer turns
  // out to be unknown and this throws.
  net::Event::fireOut("onKilled", {engine::Value(who), engine::Value(target)});
  if (target == 0 || target != net::App::playerId()) return;
  EGameObject* scorer = Find(who);
  if (scorer == nullptr)
    throw std::runtime_error("the scorer " + std::to_string(who) + " is not known; \"KilledBy\" is not fired");
  net::Event::fireOut("KilledBy", {engine::Value(scorer->textOf("name"))});
}

void Avatar::die() { net::Event::fireOut("die", {self()}); }
void Avatar::MVPGET(std::int32_t who) { net::Event::fireOut("MVPGET", {engine::Value(who)}); }
void Avatar::onGameOver(const engine::ValueMap& infos) { net::Event::fireOut("onGameOver", {engine::Value(infos)}); }
void Avatar::onBackToAccount() { net::Event::fireOut("onBackToAccount", {self()}); }

void Avatar::getController(std::int32_t who) {
  // The cast covers two failures at once: an unknown id and an entity of another kind both give
  // nullptr and the same error. Control is set on the avatar named by who, which need not be this
  // one.
  auto* avatar = dynamic_cast<Avatar*>(Find(who));
  if (avatar == nullptr)
    throw std::runtime_error("getController: entity " + std::to_string(who) + " is not a known avatar");
  avatar->isControlled(true);
}
