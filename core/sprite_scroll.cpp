/*
 * changeNum sets a target and the seconds left, Update counts those down and derives the fill from
 * them, and setNum ends a roll at once. They write the fill through Show, which also records it in
 * now_num, the start of a roll that interrupts another.
 */
#include "core/sprite_scroll.h"

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/time.h"

void SpriteScroll::Awake() {
  pic = GetComponent<ui::Sprite>();
  if (!pic) {
    engine::Log::Warning("SpriteScroll", "'" + gameObject().name() + "' has no sprite to fill; SpriteScroll removed");
    engine::Destroy(static_cast<engine::Object*>(this));
  }
}

void SpriteScroll::Update() {
  if (time <= 0.f) return;
  time -= engine::Time::deltaTime();
  float shown;
  if (time <= 0.f) {
    time = 0.f;
    num = target_num;
    shown = target_num;
  } else {
    // With interval 1, a roll from 1 to 0.5 and 0.75 s left, the fraction is 0.25 and the fill
    // 0.875.
    shown = engine::Mathf::Lerp(num, target_num, (interval - time) / interval);
  }
  Show(shown);
}

bool SpriteScroll::Refused(float n) const {
  if (!std::isnan(n)) return false;
  engine::Log::Warning("SpriteScroll", "'" + gameObject().name() + "': fill NaN refused; the fill stays at " +
                                           std::to_string(now_num));
  return true;
}

void SpriteScroll::setNum(float n) {
  if (Refused(n)) return;
  num = target_num = n;
  time = 0.f;
  Show(n);
}

void SpriteScroll::changeNum(float n) {
  if (Refused(n) || n == target_num) return;
  target_num = n;
  if (time > 0.f) num = now_num;
  time = interval;
  // The negated test also catches a NaN interval.
  if (!(interval > 0.f)) setNum(n);
}

void SpriteScroll::Show(float value) {
  now_num = value;
  if (pic) pic->fillAmount(value);
}
