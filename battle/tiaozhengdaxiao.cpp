/*
 * Sets an object's local x scale to the screen's aspect ratio when it wakes, or logs an error and
 * keeps the scale.
 */
#include "battle/tiaozhengdaxiao.h"

#include <string>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

void tiaozhengdaxiao::Awake() {
  const int w = engine::Screen::width();
  const int h = engine::Screen::height();
  if (h <= 0) {
    engine::Log::Error("battle", "tiaozhengdaxiao on \"" + gameObject().name() + "\": screen height " +
                                     std::to_string(h) + " gives no shape; the scale is kept.");
    return;
  }
  // Both sides are cast before dividing: 1920 by 1080 gives about 1.78, where integer division
  // would give 1.
  transform().localScale(engine::Vector3(static_cast<float>(w) / static_cast<float>(h), 1.f, 1.f));
}
