/*
 * Moves an object back and forth between two markers on a single timer. The timer climbs from 0 to
 * total_time during a run, then on to total_time + stop_time during the halt.
 */
#include "battle/train_simulate.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"

void trainSimulate::Start() {
  // Starts as if a run had just ended, so the first halt lasts the full stop_time.
  time = total_time;
  stop = true;
  go = true;
  if (!s || !e) {
    engine::Log::Error("battle", "trainSimulate on \"" + gameObject().name() +
                                     "\": both ends s and e must be set; the train stays where it is.");
    return;
  }
  transform().position(s->position());
}

void trainSimulate::Update() {
  if (!s || !e) return;
  time += engine::Time::deltaTime();
  if (!stop) {
    if (time > total_time) {
      time = total_time;
      stop = true;
    }
    // A run of no length is over at once.
    const float k = total_time > 0.f ? time / total_time : 1.f;
    const float f = go ? k : 1.f - k;
    // Weighted form: lands exactly on either end at 0 and 1.
    transform().position(s->position() * (1.f - f) + e->position() * f);
    // Flipped only after the position is set; earlier, the arrival frame would jump to the
    // opposite end.
    if (stop) go = !go;
  } else if (time >= stop_time + total_time) {
    stop = false;
    time = 0.f;
  }
}
