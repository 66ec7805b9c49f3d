/*
 * A ship's sinking and its return are played here, along with the rocking of scene props.
 * ShipAnimation::Start prepares a hidden explosion; die() shows it and, for hulls other than
 * turrets, sets the flag that lets Update lower and roll one child part. relive() puts that part
 * back before it hands over to ShipController::relive. ShipShake is independent of this: its
 * Update runs a clock through a curve and swaps its two angles after each swing.
 */
#include "battle/ship_animation.h"

#include <cmath>

#include "battle/battle_sound.h"
#include "battle/game_controller.h"
#include "battle/pao.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "core/game_object_extension.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/time.h"

using engine::Ref;
using engine::Vector3;

// The explosion is made once, as a child, and kept inactive, so that a ship can sink repeatedly
// with the same one. Without a controller or a ship_boom template g stays empty, and the other
// methods skip it.
void ShipAnimation::Start() {
  dead = false;
  Ref<GameController> game = GameController::instance;
  if (game && game->ship_boom) {
    g = engine::Instantiate(*game->ship_boom, &transform());
    g->transform().localEulerAngles(Vector3(0.f));
    g->transform().localPosition(Vector3(0.f));
    GameObjectExtension::SetActiveRecursive(g, false);
  }
}

void ShipAnimation::die() {
  Ref<ShipController> sc = GetComponent<ShipController>();
  Ref<GameController> game = GameController::instance;
  if (!sc) return;
  if (sc->isPlayer) {
    if (game && game->ui) game->ui->Die(true);
    for (auto* p : {&sc->left_p, &sc->right_p, &sc->forward_p})
      if (*p) (*p)->SetActive(false);
  }
  if (g) GameObjectExtension::SetActiveRecursive(g, true);
  // A kinematic body no longer answers to forces or collisions, so physics does not push the wreck
  // about while it sinks.
  if (auto rb = GetComponent<engine::Rigidbody>()) rb->isKinematic(true);
  const float distance = game && game->ship
                             ? engine::Distance(transform().position(), game->ship->transform().position())
                             : engine::Mathf::Infinity;
  battle::Sound::Die(distance);
  // Turrets leave here with the explosion and sound already started; since dead stays false,
  // Update never lowers them.
  if (sc->type.find("turrets") != std::string::npos) return;
  dead = true;
  zuo = engine::Random::Range(0, 100) % 2 == 1 ? -1.f : 1.f;
  // The moving part is chosen once and kept, so a later sinking moves the part that relive() has
  // put back.
  if (!tt && sc->paokong) tt = Ref<engine::Transform>(&sc->paokong->transform());
}

// At these rates the part goes down 2.5 units and rolls 90 degrees in 5 s, the time
// ShipController::die leaves before it destroys a hull.
void ShipAnimation::Update() {
  if (!dead || !tt) return;
  const float dt = engine::Time::deltaTime();
  tt->position(tt->position() - Vector3(0.f, kSinkRate * dt, 0.f));
  Vector3 e = tt->eulerAngles();
  e.z += zuo * dt * kRollRate;
  tt->eulerAngles(e);
}

void ShipAnimation::relive() {
  // Without an earlier sinking: the hull model's collider, never the ship's own, which would put
  // the whole ship back at its parent's origin.
  if (!tt)
    for (const auto& col : GetComponentsInChildren<engine::MeshCollider>(true))
      if (&col->gameObject() != &gameObject()) {
        tt = Ref<engine::Transform>(&col->transform());
        break;
      }
  if (tt) {
    // The part returns to its parent's origin with no rotation, not to a remembered pose, so it
    // must be one whose resting pose is exactly that.
    tt->localPosition(Vector3(0.f));
    tt->localEulerAngles(Vector3(0.f));
  }
  dead = false;
  if (auto rb = GetComponent<engine::Rigidbody>()) rb->isKinematic(false);
  Ref<ShipController> sc = GetComponent<ShipController>();
  if (sc) sc->relive();
  if (g) GameObjectExtension::SetActiveRecursive(g, false);
  Ref<GameController> game = GameController::instance;
  if (sc && sc->isPlayer && game && game->ui) game->ui->Die(false);
}

// Outside the keys the end values hold, and an empty curve gives 0. Keys must be in rising order
// of time, because the first one at or after t closes the segment.
float ShipShake::Evaluate(float t) const {
  if (animationCurve.empty()) return 0.f;
  if (t <= animationCurve.front().time) return animationCurve.front().value;
  if (t >= animationCurve.back().time) return animationCurve.back().value;
  for (std::size_t i = 0; i + 1 < animationCurve.size(); ++i) {
    const Key& a = animationCurve[i];
    const Key& b = animationCurve[i + 1];
    if (t > b.time) continue;
    const float span = b.time - a.time;
    if (!(span > 0.f)) return b.value;
    const float s = (t - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per unit of time, hence the factor span. With the default keys and t =
    // 0.25 the terms are 0 + 0.140625 + 0.15625 - 0.046875 = 0.25, a straight line.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.out_tangent + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * span * b.in_tangent;
  }
  return animationCurve.back().value;
}

void ShipShake::Update() {
  time += engine::Time::deltaTime();
  // The swing ends exactly on its target angle and the surplus time is dropped. Swapping the
  // angles makes the next swing run back along the same curve.
  if (time >= duration) {
    time = 0.f;
    transform().eulerAngles(Vector3(to, 0.f, 0.f));
    std::swap(from, to);
    return;
  }
  const float t = duration > 0.f ? time / duration : 1.f;
  // World y and z angles are set to 0 every frame, so a prop's own yaw or roll is lost.
  transform().eulerAngles(Vector3(engine::Mathf::Lerp(from, to, Evaluate(t)), 0.f, 0.f));
}
