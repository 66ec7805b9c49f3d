/*
 * Runs a ship's guns each frame by one of three routes: a remote ship only trains its turrets, the
 * player's follows the camera's aim and the HUD buttons, and a computer ship predicts its target's
 * movement. Turrets must be trained before they are asked to fire, because training sets whether
 * they bear. The shell aim point dajidian is read by the turrets when they fire, so it has to be
 * set first.
 */
#include "battle/pao.h"

#include <algorithm>
#include <cmath>

#include "battle/camera_controller.h"
#include "battle/game_controller.h"
#include "battle/paota.h"
#include "battle/torpedo_controller.h"
#include "battle/traverse.h"
#include "core/constant.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/time.h"
#include "net/event.h"

using engine::Ref;
using engine::Vector3;

float pao::suan(float a, float b, float c) { return battle::Suan(a, b, c); }

float pao::Readiness(const paota& t) {
  // A nonzero f means the turret does not bear yet, which counts as not ready however well loaded
  // it is. Otherwise the result is the loaded share: with a reload_time of 10 and 4 left, (10 - 4)
  // / 10 = 0.6.
  if (t.f != 0.f) return 0.f;
  if (t.time <= 0.f) return 1.f;
  if (!(t.reload_time > 0.f)) return 1.f;
  return (t.reload_time - t.time) / t.reload_time;
}

void pao::Start() {
  hua = false;
  tc = GetComponent<torpedoController>();
  paotas.clear();
  for (auto& t : GetComponentsInChildren<paota>(true)) paotas.emplace_back(t);
  if (!ship) ship = transform().root().gameObject().GetComponent<ShipController>();
  game = GameController::instance;
  if (game) ca = game->ca;
  fire_time = 0.f;
}

void pao::relive() {
  for (auto& t : paotas)
    if (t) t->time = 0.f;
  if (tc) tc->refresh();
}

// Stops at the first turret that accepts, so one call fires one turret. A turret that has just
// fired refuses while it reloads, and the next call moves on to another.
bool pao::TryTurrets() {
  for (auto& t : paotas)
    if (t && t->kaipao(ship->en)) return true;
  return false;
}

// reload is above zero only if some turret bears, so the reason given is then loading rather than
// turning.
void pao::Refused() { net::Event::fireOut(reload != 0.f ? "Reload" : "Steering"); }

void pao::Update() {
  if (!ship || ship->hp <= 0.f) return;
  if (!game) game = GameController::instance;
  if (!game) return;
  // The low tier knows only the player's ship and computer ships.
  if (!game->low && !ship->isPlayer && !ship->ai) {
    RemoteStep();
    return;
  }
  if (ship->ai)
    ComputerStep(game->low);
  else
    PlayerStep(game->low);
}

void pao::RemoteStep() {
  if (!ship->target) return;
  const engine::Transform& t = *ship->target;
  float half = 0.f;
  if (auto col = t.gameObject().GetComponentInChildren<engine::BoxCollider>(true)) half = col->bounds().extents.z;
  const Vector3 bow = t.position() + t.forward() * half;
  for (auto& p : paotas)
    if (p) p->LookAt(bow);
}

void pao::PlayerStep(bool low_tier) {
  if (!ca) ca = game->ca;
  if (!ca) return;
  ca->p = 0;
  mubiao = dajidian = ca->dajidian;
  reload = 0.f;
  for (auto& t : paotas) {
    if (!t) continue;
    // LookAt updates f, which both Readiness and the count of bearing turrets below depend on.
    t->LookAt(ca->mubiao);
    reload = std::max(reload, Readiness(*t));
    if (t->f == 0.f) ca->p += 1;
  }
  // Once the battle time is up the turrets still follow the aim, but no shot is taken.
  if (game->time <= 0.f) return;
  if (!low_tier && game->freshman && (game->fresh_step == 8 || game->fresh_step == 9)) return;
  fire_time -= engine::Time::deltaTime();
  // A new press ignores fire_time and tries at once, while a held button waits for it. Only a
  // successful shot restarts the interval, so a refused one is tried again on the next frame.
  if (fire_down) {
    const bool fired = TryTurrets();
    if (fired)
      fire_time = kFireInterval;
    else if (!low_tier)
      Refused();
    fire_down = false;
    // The tutorial's step 7 advances on this press, whether or not a turret fired.
    if (!low_tier && game->freshman && game->fresh_step == 7) game->Next();
  } else if (fire_time <= 0.f && fire) {
    if (TryTurrets())
      fire_time = kFireInterval;
    else if (!low_tier)
      Refused();
  }
  if (low_tier) return;
  if (yulei && tc) {
    const int r = tc->kaipao(ca->mubiao);
    if (r == -1) net::Event::fireOut("Steering");
    if (r == 0) net::Event::fireOut("Reload");
  }
}

void pao::ComputerStep(bool low_tier) {
  if (!ship->target) return;
  Ref<ShipController> enemy = ship->target->gameObject().GetComponent<ShipController>();
  if (!enemy || enemy->hp <= 0.f) return;
  fangx_time -= engine::Time::deltaTime();
  const Vector3 there = ship->target->position();
  // Compares the point the turrets train on with last frame's prediction. While they stay close,
  // only the prediction moves; past kLeadDrift a new lead time is drawn and both points are
  // renewed. With a paodan_time of 6 the lead lies between 2 and 11 seconds, and a target at speed
  // 2 with a lead of 5 is aimed at 10 units ahead.
  if (engine::Distance(mubiao, dajidian) > kLeadDrift) {
    ai_fangx = engine::Random::Range(ship->paodan_time / 3.f, ship->paodan_time + 5.f);
    dajidian = mubiao = there + enemy->velocity * ai_fangx;
  } else {
    dajidian = there + enemy->velocity * ai_fangx;
  }
  for (auto& t : paotas)
    if (t) t->LookAt(mubiao);
  // Out of range the turrets have still been trained, so they may already bear when the target
  // comes closer.
  if (engine::Distance(there, ship->transform().position()) >= ship->max_attack_distance) return;
  if (low_tier) {
    for (auto& t : paotas)
      if (t) t->kaipao2(ship->en);
    return;
  }
  static const int shan = engine::LayerBit(engine::LayerMask::NameToLayer(Constant::shan));
  const Vector3 up2 = engine::vec3::up * 2.f;
  if (sight_.Blocked(transform().position() + up2, there + up2, shan)) return;
  if (!enemy->detected) return;
  for (auto& t : paotas)
    if (t) t->kaipao2(ship->en);
  if (game->ai && !ship->detected) ship->xianshi(true);
}
