#include "battle/box.h"

#include <algorithm>

#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/my_util.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "net/event.h"

void box::Awake() {
  game = GameController::instance;
  type = Korvel::Constant::MyUtil::getNum(gameObject().name());
}

void box::OnTriggerEnter(engine::Collider& other) {
  if (!game || !game->ui || !game->ui->start) return;
  engine::Ref<ShipController> sc = other.transform().root().gameObject().GetComponent<ShipController>();
  if (!sc) return;
  if (game->ai) {
    if (!sc->isPlayer) return;
    net::Event::fireOut("onBoxEat", {engine::Value(type), engine::Value(0)});
    sc->buff(type);
    const engine::Ref<engine::GameObject> self(gameObject());
    game->daojus.erase(std::remove(game->daojus.begin(), game->daojus.end(), self), game->daojus.end());
    engine::Destroy(gameObject());
  }
  // Online the pick-up is asked of the server ("eatBox") once the online client is in.
}

void box::OnDestroy() {
  if (icon && game && game->ui) game->ui->BoxDestory(icon);
}
