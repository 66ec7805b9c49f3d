#include "battle/playing_button.h"

#include "battle/ship_controller.h"
#include "core/game_object_extension.h"

void Buff::on(int tt) {
  time = t = static_cast<float>(tt);
  if (!gameObject().activeSelf())
    GameObjectExtension::SetActiveRecursive(engine::Ref<engine::GameObject>(gameObject()), true);
}

void Buff::die() { GameObjectExtension::SetActiveRecursive(engine::Ref<engine::GameObject>(gameObject()), false); }

void TimeToClose::On(const std::string& s) {
  t = time;
  text = s;
}

void PlayingButton::GameStart() { start = true; }

void PlayingButton::setShip(ShipController& s) { ship = s; }

void PlayingButton::addXuetiao(ShipController&, const std::string&) { ++xuetiao_sum; }

engine::Ref<engine::GameObject> PlayingButton::new_icon(int, const std::string&) { return {}; }

void PlayingButton::ShipDestory(const engine::Ref<engine::GameObject>&) {}

engine::Ref<engine::GameObject> PlayingButton::new_Box(int, const engine::Ref<engine::GameObject>&) { return {}; }

void PlayingButton::BoxDestory(const engine::Ref<engine::GameObject>&) {}

void PlayingButton::addHPAI(ShipController& s, int hp) { sh_text[s.id] += hp; }

void PlayingButton::Die(bool) {}

void PlayingButton::aimShow(bool) {}
