/*
 * Packs a task's flags and counters into a string-keyed map and adds the battle clock, which the
 * task itself does not store.
 */
#include "battle/task.h"

#include "battle/game_controller.h"

engine::Value Task::getInfo() const {
  // The clock is read at the call, so later maps differ even when no counter has changed.
  const float time_remaining = GameController::instance ? GameController::instance->time : 0.f;
  return engine::Value(engine::ValueMap{
      {"og_hp_left", engine::Value(og_hp_left)},
      {"og_win", engine::Value(og_win)},
      {"kill_all", engine::Value(kill_all)},
      {"kill_turrets", engine::Value(kill_turrets)},
      {"kill_bb", engine::Value(kill_bb)},
      {"kill_dd", engine::Value(kill_dd)},
      {"kill_ca", engine::Value(kill_ca)},
      {"time_remaining", engine::Value(time_remaining)},
  });
}
