/*
 * Colours a torpedo overlay and its bearing line to match the ship's state. Awake caches the two
 * materials, init ties the overlay to one ship, and Update then picks the tints each frame from
 * that ship's hp, the torpedo timer and the camera's yaw.
 */
#include "battle/yulei_mianpian.h"

#include "battle/camera_controller.h"
#include "battle/game_controller.h"
#include "battle/ship_controller.h"
#include "battle/torpedo_controller.h"
#include "battle/traverse.h"
#include "engine/engine.h"
#include "engine/render.h"

using engine::Ref;
using engine::Vector3;

namespace {
std::shared_ptr<engine::Material> MaterialOf(const engine::GameObject& g) {
  auto r = g.GetComponent<engine::Renderer>();
  return r ? r->material() : nullptr;
}
}  // namespace

void YuleiMianpian::Awake() {
  t1 = MaterialOf(gameObject());
  if (xian) t2 = MaterialOf(xian->gameObject());
  c3 = engine::Color(0.f, 0.f, 0.f, 0.f);
  p1 = p2 = c3;
  if (t1) t1->SetColor("_TintColor", c3);
  if (t2) t2->SetColor("_TintColor", c3);
}

void YuleiMianpian::init(ShipController& s) {
  // A ship without a torpedo reload time gets no overlay, so the object removes itself.
  if (s.yulei_reload_time > 0.f) {
    ship = s;
    tc = s.GetComponentInChildren<torpedoController>(true);
    transform().SetParent(&s.transform(), false);
    transform().localPosition(Vector3(0.f, 0.2f, 0.f));
    transform().localEulerAngles(Vector3(0.f));
  } else {
    engine::Destroy(gameObject());
  }
}

void YuleiMianpian::Tint(std::shared_ptr<engine::Material>& m, engine::Color& last, const engine::Color& c) {
  // The material is written only when the colour changes; p1 and p2 carry the last one between
  // frames.
  if (c == last) return;
  last = c;
  if (m) m->SetColor("_TintColor", c);
}

void YuleiMianpian::Update() {
  if (!ship) {
    if (t1) t1->color(c3);
    if (t2) t2->color(c3);
    return;
  }
  Ref<GameController> game = GameController::instance;
  float y = 0.f;
  if (xian) {
    const float cam_yaw = game && game->ca ? engine::EulerYaw(game->ca->transform().rotation()) : 0.f;
    xian->eulerAngles(Vector3(0.f, cam_yaw, 0.f));
    y = battle::WrapDegrees(cam_yaw - engine::EulerYaw(ship->transform().rotation()));
  }
  if (ship->hp <= 0.f || !tc) {
    Tint(t1, p1, c3);
    Tint(t2, p2, c3);
  } else if (tc->time <= 0.f) {
    Tint(t1, p1, c1);
    // Within 30 degrees of the ship's heading or its opposite the line gets c2. Camera yaw 100
    // with ship yaw 10 gives 90, so c1; camera yaw 30 gives 20, so c2.
    const bool off_beam = y < 30.f || y > 330.f || (150.f < y && y < 210.f);
    Tint(t2, p2, off_beam ? c2 : c1);
  } else {
    Tint(t1, p1, c3);
    Tint(t2, p2, c3);
  }
}
