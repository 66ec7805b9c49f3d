/*
 * Handles a ship touching a crate, by one of two routes. In a device battle the crate grants its
 * bonus and removes itself at once; online it only asks the server through the ship's entity and
 * waits. The crate's kind is read from its object name on waking, so the name must be set before
 * then.
 */
#include "battle/box.h"

#include <algorithm>

#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/my_util.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "net/event.h"
#include "online/e_game_object.h"
#include "online/game_entity.h"

void box::Awake() {
  game = GameController::instance;
  type = Korvel::Constant::MyUtil::getNum(gameObject().name());
}

using engine::Ref;

void box::OnTriggerEnter(engine::Collider& other) {
  if (!game || !game->ui || !game->ui->start) return;
  engine::Ref<ShipController> sc = other.transform().root().gameObject().GetComponent<ShipController>();
  if (!sc) return;
  if (game->ai) {
    if (!sc->isPlayer) return;
    net::Event::fireOut("onBoxEat", {engine::Value(type), engine::Value(0)});
    sc->buff(type);
    const engine::Ref<engine::GameObject> self(gameObject());
    // The list entry goes before the object does, so daojus keeps no reference to a destroyed
    // crate.
    game->daojus.erase(std::remove(game->daojus.begin(), game->daojus.end(), self), game->daojus.end());
    engine::Destroy(gameObject());
  }
  if (game->ai) return;
  // Online the server decides; the collider goes off so that the crate reports once.
  Ref<GameEntity> ship_mirror = sc->en;
  if (!ship_mirror || (!ship_mirror->isPlayer && !ship_mirror->isControl)) return;
  EGameObject* eater = ship_mirror->entity();
  Ref<GameEntity> own = GetComponent<GameEntity>();
  // Both entities are checked before the collider goes off, so a contact that cannot be reported
  // leaves the crate able to report later.
  if (eater == nullptr || !own || own->en.IsNone()) return;
  Ref<engine::Collider> col = GetComponent<engine::Collider>();
  if (!col) col = GetComponentInChildren<engine::Collider>(true);
  if (col) col->enabled(false);
  eater->cellCall("eatBox", {engine::Value(own->en.id)});
}

void box::OnDestroy() {
  if (icon && game && game->ui) game->ui->BoxDestory(icon);
}
