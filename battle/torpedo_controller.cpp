/*
 * Times a ship's torpedo reload and launches salvos on request or, for a computer ship, by itself.
 * Start copies the torpedo values from the root's ShipController, LateUpdate counts time down, and
 * kaipao checks reload and beam before it launches. On the device kaipao fills the fan from the
 * controller's pool; otherwise it sends a request through the ship's entity. Either way it sets
 * time again, and that blocks the next salvo.
 */
#include "battle/torpedo_controller.h"

#include <cmath>

#include "battle/battle_sound.h"
#include "battle/game_controller.h"
#include "battle/pao.h"
#include "battle/steering.h"
#include "battle/torpedo.h"
#include "content/my_util.h"
#include "core/constant.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/time.h"
#include "online/e_game_object.h"
#include "online/game_entity.h"

using engine::Ref;
using engine::Vector3;

void torpedoController::Start() {
  game = GameController::instance;
  ship = transform().root().gameObject().GetComponent<ShipController>();
  if (ship) {
    shanghai = ship->yulei_dam;
    interval = ship->yulei_reload_time;
    fudong = ship->yulei_fudong;
    dispear_time = ship->yulei_dispear_time;
    num = ship->yulei_num;
  }
  if (num == 0) {
    enabled(false);
    return;
  }
  // When the server runs the battle the launcher begins with a full reload; on the device it keeps
  // the shorter or longer value already in time.
  if (game && !game->ai) time = interval;
}

// Measures the angle between the launcher's forward axis and the aim. 90 degrees passes, 20 is too
// near the bow, and 170 fails because it is only 10 from the stern. The side is written before the
// limits are tested.
bool torpedoController::OnBeam(const Vector3& m, bool* right) const {
  const Vector3 here = transform().position();
  const Vector3 D = engine::Normalized(Vector3(m.x, 0.f, m.z) - here);
  const Vector3 f = engine::Normalized(transform().forward());
  if (engine::SqrMagnitude(D) == 0.f) return false;  // aim on the launcher itself: no beam
  const float alpha = battle::AngleBetween(D.x, D.y, D.z, f.x, f.y, f.z);
  if (right) *right = engine::Cross(f, D).y > 0.f;
  return alpha >= kBeamLimit && std::fabs(180.f - alpha) >= kBeamLimit;
}

bool torpedoController::pd() const {
  // Written as a negated comparison, so a NaN timer also counts as not loaded.
  if (!(time <= 0.f) || !ship || !ship->paokong) return false;
  return OnBeam(ship->paokong->mubiao);
}

// Spaces n directions evenly: for n = 5 the spacing is 10 / 4 = 2.5 degrees, giving -5, -2.5, 0,
// 2.5 and 5. A single torpedo takes angle 0, which avoids dividing by n - 1 = 0.
Vector3 torpedoController::FanDirection(const Vector3& v, int i, int n) {
  const float a =
      n > 1 ? (2.f * kFanHalfWidth / static_cast<float>(n - 1)) * static_cast<float>(i) - kFanHalfWidth : 0.f;
  const float r = a * engine::Mathf::Deg2Rad;
  const float c = std::cos(r), s = std::sin(r);
  return engine::Normalized(Vector3(v.x * c - v.z * s, 0.f, v.x * s + v.z * c));
}

int torpedoController::kaipao(const Vector3& m) {
  if (time > 0.f) return 0;
  bool right = false;
  if (!OnBeam(m, &right)) return -1;
  const Ref<engine::Transform>& side = right ? t2 : t1;
  const Vector3 L = side ? side->position() : transform().position();
  // Taken from the launch point rather than the launcher's centre, so the middle of the fan passes
  // through the aim.
  const Vector3 V(m.x - L.x, 0.f, m.z - L.z);
  if (!game) game = GameController::instance;
  if (!game || !ship) return 0;
  if (!game->ai) {
    // Online the launch is a request: the server makes the torpedoes.
    EGameObject* entity = ship->en ? ship->en->entity() : nullptr;
    if (entity) entity->cellCall("shootTorpedo", {engine::Value(Korvel::Constant::MyUtil::DirectionToInt(V))});
    time = interval + 0.5f;
    return 1;
  }
  if (!ship->ai) battle::Sound::Yulei();
  for (int i = 0; i < num; ++i) {
    const Vector3 v = FanDirection(V, i, num);
    const Vector3 at = L + v * 0.1f;
    Ref<engine::GameObject> obj = game->getYulei(at);
    if (!obj) continue;  // every pooled torpedo is running
    Ref<torpedo> t = obj->GetComponent<torpedo>();
    if (!t) {
      game->addYule(obj);
      continue;
    }
    // Drawn for each torpedo separately. With shanghai 50, fudong 0.1 and buff_damage 0.2, the
    // damage lies between 54 and 66.
    const float k = engine::Random::Range(1.f - fudong, 1.f + fudong);
    t->go(at, v, dispear_time, shanghai * k * (1.f + ship->buff_damage), speed);
    t->player = !ship->ai;
  }
  time = interval;
  return 1;
}

void torpedoController::LateUpdate() {
  // Counted before the early returns, so a player's launcher reloads here too.
  time -= engine::Time::deltaTime();
  if (!ship || !ship->ai || !ship->target || ship->hp <= 0.f) return;
  const Vector3 here = ship->transform().position();
  const Vector3 there = ship->target->position();
  const float d = engine::Distance(here, there);
  const Vector3 D = engine::Normalized(there - here);
  if (d > ship->attack_distance || time > 0.f) return;
  const Vector3 launcher = transform().position();
  const int shan = engine::LayerBit(engine::LayerMask::NameToLayer(Constant::shan));
  const Vector3 lift = engine::vec3::up * 0.1f;
  if (engine::Physics::Linecast(launcher + lift, there + lift, shan)) return;
  // The line begins 2 units toward the target, away from the launcher; a collider on the ship's
  // own layer beyond that holds the launch.
  if (engine::Physics::Linecast(launcher + D * 2.f, there, engine::LayerBit(ship->gameObject().layer()))) return;
  Vector3 lead(0.f);
  if (auto other = ship->target->gameObject().GetComponent<ShipController>()) lead = other->velocity;
  const int n = engine::Random::Range(3, 10);
  // The result is ignored: off the beam, time stays at or below zero and the next frame tries
  // again with a new lead.
  kaipao(there + lead * static_cast<float>(n));
}
