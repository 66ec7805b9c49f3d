/*
 * Rolls a label's number towards a target by counting down the time left. changeNum sets start,
 * target and countdown, Update interpolates between them, and every value drawn goes through Show,
 * which keeps now_num in step with the label.
 */
#include "core/num_scroll.h"

#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/time.h"

void NumScroll::Awake() {
  txt = GetComponent<ui::Label>();
  if (!txt) {
    engine::Log::Warning("NumScroll",
                         "'" + gameObject().name() + "' has no label to show a number on; NumScroll removed");
    engine::Destroy(static_cast<engine::Object*>(this));
  }
}

void NumScroll::Update() {
  if (time <= 0.f) return;
  time -= engine::Time::deltaTime();
  int shown;
  // The last frame takes the target itself, so neither an overshoot in time nor float rounding
  // shows in the final number.
  if (time <= 0.f) {
    time = 0.f;
    num = target_num;
    shown = target_num;
  } else {
    // The share of the roll already done: with interval 3 and 1.5 left f is 0.5, so a roll from 50
    // to 200 shows 125.
    const float f = (interval - time) / interval;
    shown = engine::Mathf::FloorToInt(
        engine::Mathf::Lerp(static_cast<float>(num), static_cast<float>(target_num), f));
  }
  Show(shown);
}

void NumScroll::setNum(int n) {
  num = target_num = n;
  time = 0.f;
  Show(n);
}

void NumScroll::changeNum(int n) {
  if (n == target_num) return;
  target_num = n;
  // Num still holds the old start during a roll; without this the number would jump back to it.
  if (time > 0.f) num = now_num;
  time = interval;
  // No roll can run without a length: the new value would never show.
  if (!(interval > 0.f)) setNum(n);
}

void NumScroll::Show(int value) {
  now_num = value;
  if (txt) txt->text(std::to_string(value));
}
