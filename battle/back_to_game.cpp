/*
 * Counts an effect's time down each frame, then picks the explosion or splash pool by the object's
 * name.
 */
#include "battle/back_to_game.h"

#include "battle/game_controller.h"
#include "engine/time.h"

void BackToGame::Update() {
  tt -= engine::Time::deltaTime();
  if (tt > 0.f) return;
  engine::Ref<GameController> game = GameController::instance;
  // Without a controller the time stays spent, so the next frame tries again.
  if (!game) return;
  const std::string& n = gameObject().name();
  const engine::Ref<engine::GameObject> self(gameObject());
  if (n.find("baozha") != std::string::npos)
    game->addBaozha(self);
  else if (n.find("shuihua") != std::string::npos)
    game->addShuihua(self);
}
