#pragma once
// Zb.Games.GameTimeHelper.
#include "engine/time.h"

namespace Zb::Games {

class GameTimeHelper {
 public:
  // 1 normal, 0 stopped.
  static void TimeScale(float scale) { engine::Time::timeScale(scale); }
};

}  // namespace Zb::Games
