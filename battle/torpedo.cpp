/*
 * Runs a pooled torpedo in a straight line from launch to hit or expiry. go loads the launch
 * values into the reused object, then Update steps it each frame until addYule takes it back. With
 * the controller's ai flag off, or without a controller, Update only moves it: the hit test and
 * the life timer are both skipped.
 */
#include "battle/torpedo.h"

#include <cmath>

#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "core/constant.h"
#include "core/game_object_extension.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/time.h"

using engine::Ref;
using engine::Vector3;

void torpedo::Awake() {
  if (tx) GameObjectExtension::SetActiveRecursive(tx, false);
  ll = engine::LayerBit(engine::Layers::chuanti) | engine::LayerBit(engine::LayerMask::NameToLayer(Constant::shan));
}

void torpedo::go(const Vector3& position, const Vector3& direction, float life, float damage, float run_speed) {
  dispear_time = life;
  dir = engine::Normalized(direction) * run_speed;
  speed = run_speed;
  shanghai = damage;
  transform().position(position);
  s_position = position;
  // A zero direction gives no point to look at, so the old rotation is kept and the torpedo stays
  // put.
  if (engine::SqrMagnitude(dir) > 0.f) transform().LookAt(position + dir);
  if (tx) GameObjectExtension::SetActiveRecursive(tx, true);
}

Vector3 torpedo::calcPosition(float time) const { return s_position + dir * time; }

void torpedo::Update() {
  const float dt = engine::Time::deltaTime();
  Ref<GameController> game = GameController::instance;
  if (game && game->ai) {
    const Ref<engine::GameObject> self(gameObject());
    engine::RaycastHit hit;
    const Vector3 heading = engine::Normalized(dir);
    if (engine::SqrMagnitude(heading) > 0.f &&
        engine::Physics::SphereCast(transform().position(), kRadius, heading, hit, kReach, ll)) {
      // Copied before addYule, so the burst position does not depend on what the pool does with
      // the object.
      const Vector3 here = transform().position();
      game->addYule(self);
      game->getbaozha(here);
      Ref<ShipController> sc = hit.collider->transform().root().gameObject().GetComponent<ShipController>();
      if (sc && sc->hp > 0.f) {
        const float removed = sc->dam(shanghai);
        // The number shown is the torpedo's own damage rounded down, not the amount removed: 57.8
        // shows as 57.
        if (removed > 0.f && player && game->ui) game->ui->addHPAI(*sc, static_cast<int>(std::floor(shanghai)));
      }
      return;
    }
    dispear_time -= dt;
    if (dispear_time <= 0.f) {
      game->addYule(self);
      return;
    }
  }
  transform().position(transform().position() + dir * dt);
}
