#pragma once
// The mission's task counters: what the player's side achieved, handed to the mission's task
// records as their statistics map.
#include "engine/value.h"

class Task {
 public:
  bool og_win = false;
  bool kill_all = false;
  float kill_turrets = 0.f;
  float kill_bb = 0.f;
  float kill_dd = 0.f;
  float kill_ca = 0.f;
  float og_hp_left = 0.f;

  void Win() { og_win = true; }
  void KillAll() { kill_all = true; }
  void KillTureets() { kill_turrets += 1.f; }
  void Killbb() { kill_bb += 1.f; }
  void Killdd() { kill_dd += 1.f; }
  void Killca() { kill_ca += 1.f; }
  void setHpLeft(float hp) { og_hp_left = hp; }
  // A new statistics map read now, with the battle clock of the current controller as
  // "time_remaining" (0 without one).
  engine::Value getInfo() const;
};
