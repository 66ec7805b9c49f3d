/*
 * Moves the camera object in a straight blend from its pose at go() to the marker's pose, timed by
 * a countdown. Both poses are captured when the flight starts, so later movement of the marker has
 * no effect.
 */
#include "battle/cam_freshman.h"

#include <cmath>

#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"

// Works per axis: from 350 to 10 the gap is 340, so 350 becomes -10 and the blend covers 20
// degrees instead of 340. One turn is enough for angles within 0 to 360.
engine::Vector3 CamFreshman::Unwrap(engine::Vector3 from, const engine::Vector3& to) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(from[i] - to[i]) > 180.f) from[i] += from[i] > to[i] ? -360.f : 360.f;
  }
  return from;
}

void CamFreshman::go() {
  if (!t) {
    engine::Log::Error("battle", "CamFreshman on \"" + gameObject().name() +
                                     "\": no end marker t set in the scene; the flight does not start.");
    return;
  }
  start = true;
  a = t->position();
  b = t->eulerAngles();
  fa = transform().position();
  fb = Unwrap(transform().eulerAngles(), b);
  time = kDuration;
}

void CamFreshman::LateUpdate() {
  if (!start) return;
  // Reached the frame after the countdown runs out; it sets the exact end pose, whatever fraction
  // the last step used.
  if (time <= 0.f) {
    transform().position(a);
    transform().eulerAngles(b);
    AdvanceTutorial();
    engine::Destroy(&gameObject());
    return;
  }
  time -= engine::Time::deltaTime();
  const float k = (kDuration - time) / kDuration;
  transform().position(engine::Lerp(fa, a, k));
  transform().eulerAngles(engine::Lerp(fb, b, k));
}

void CamFreshman::AdvanceTutorial() {
  // The battle controller answers "Next" with its tutorial step.
  if (GameController::instance) {
    GameController::instance->gameObject().SendMessage("Next");
  } else {
    engine::Log::Error("battle", "CamFreshman: the flight ended outside a battle; no tutorial step to advance.");
  }
}
