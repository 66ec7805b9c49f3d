/*
 * Mirrors a server entity in the scene and reports locally driven places back. FixedUpdate sends
 * the scene place, divided by ten, for the player's and controlled ships. Update puts a mirror
 * straight at the server's place until it is enabled, and then leaves all but the player's to
 * Smooth.
 */
#include "online/game_entity.h"

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "net/event.h"
#include "online/e_game_object.h"

using engine::Vector3;

EGameObject* GameEntity::entity() const { return EGameObject::Find(en); }

void GameEntity::position(const Vector3& v) {
  position_ = v;
  transform().position(v * 10.f);
}

void GameEntity::eulerAngles(const Vector3& v) {
  euler_ = Vector3(0.f, v.y, 0.f);
  transform().eulerAngles(euler_);
}

void GameEntity::reset(const Vector3& p, const Vector3& d) {
  position(p);
  // The direction carries yaw in z, as FixedUpdate sends it: (0, 0, 90) becomes (0, 90, 0) in
  // scene order.
  eulerAngles(Vector3(d.y, d.z, d.x));
}

void GameEntity::Start() {
  if (!isPlayer) return;
  listening_ = true;
  net::Event::registerOut("reset", net::Owner{this, "GameEntity"}, "reset",
                          [this](const Vector3& p, const Vector3& d) { reset(p, d); });
}

void GameEntity::OnDestroy() {
  // Goes by listening_, not isPlayer, which may have changed since Start.
  if (listening_) net::Event::deregisterOut(this);
}

void GameEntity::FixedUpdate() {
  if (!isPlayer && !isControl) return;
  const Vector3 p = transform().position() / 10.f;
  const Vector3 d(0.f, 0.f, transform().eulerAngles().y);
  // Built in place: an initializer list would copy each value once more, every physics step.
  if (isPlayer) {
    net::Args args;
    args.reserve(2);
    args.emplace_back(p);
    args.emplace_back(d);
    net::Event::fireIn("updatePlayer", std::move(args));
  }
  if (isControl) {
    net::Args args;
    args.reserve(3);
    args.emplace_back(en);
    args.emplace_back(p);
    args.emplace_back(d);
    net::Event::fireIn("changePosition", std::move(args));
  }
}

void GameEntity::Update() {
  if (isPaodan || isControl) return;
  if (!entityEnabled) {
    position(destPosition);
    rotation(engine::Euler(destDirection));
    return;
  }
  if (isPlayer) return;
  Smooth();
}

void GameEntity::Smooth() {
  const float dt = engine::Time::deltaTime();
  Vector3 d = destDirection;
  if (d.y < 0.f) d.y += 360.f;
  Vector3 turned = d;
  if (engine::Distance(euler_, d) > kHeadingSnap) {
    // Through 0 rather than the long way round.
    if (d.y > 180.f && euler_.y < 60.f) {
      // From 10 to 350 the target becomes -10: with dt 0.1 the heading goes to 8, not 44.
      turned = engine::Lerp(euler_, d - Vector3(0.f, 360.f, 0.f), dt);
      if (turned.y <= 0.f) turned += Vector3(0.f, 360.f, 0.f);
    } else if (euler_.y > 180.f && d.y < 60.f) {
      turned = engine::Lerp(euler_, d + Vector3(0.f, 360.f, 0.f), dt);
      if (turned.y >= 360.f) turned -= Vector3(0.f, 360.f, 0.f);
    } else {
      turned = engine::Lerp(euler_, d, dt);
    }
  }
  eulerAngles(turned);

  const float now = engine::Time::time();
  // The prediction only measures the gap; the movement below heads for destPosition.
  const Vector3 predicted = Vector3(destPosition.x, 0.f, destPosition.z) + move_speed * (now - last_time);
  const float dist = engine::Distance(predicted, Vector3(position_.x, 0.f, position_.z));
  if (!(dist > 0.f)) return;
  // With speed 3 and dt 0.02, a gap above 0.06 is eased and a smaller one closed at once.
  if (dist > speed * dt) {
    const Vector3 next = engine::Lerp(position_, destPosition, dt);
    position(Vector3(next.x, 0.f, next.z));
  } else {
    position(Vector3(destPosition.x, 0.f, destPosition.z));
  }
}
