#pragma once
// The battle's sound effects in one place: each goes to the game's audio manager, and is also
// kept in order (name and distance) so tests can read what the battle asked to play.
#include <string>
#include <vector>

namespace battle {

struct SoundPlayed {
  std::string name;
  float distance = 0.f;  // to the player's ship; 0 for sounds without one
};

class Sound {
 public:
  static void Fire();
  static void Yulei();
  static void Baozha(float distance);
  static void Water(float distance);
  static void Die(float distance);

  static const std::vector<SoundPlayed>& Played();
  static void Clear();
};

}  // namespace battle
