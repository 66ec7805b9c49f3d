/*
 * Runs a looping alpha pulse on one clock: Start sets it to minus the rest time, and Update adds
 * the frame time and writes the alpha once the clock reaches 0. The colour is read once in Start,
 * so later changes to the material's red, green or blue are overwritten by the pulse.
 */
#include "core/ui_tween_alpha.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/time.h"

void UITweenAlpha::Start() {
  auto renderer = GetComponent<engine::Renderer>();
  if (renderer) {
    cc = renderer->material()->GetColor("_Color");
  } else {
    engine::Log::Warning("UITweenAlpha", "'" + gameObject().name() + "' has no renderer; its pulse shows nowhere");
  }
  time = -stop;
}

void UITweenAlpha::Update() {
  time += engine::Time::deltaTime();
  if (time > duration) {
    // Subtracting the whole cycle keeps the overshoot: with duration 1 and stop 2, 1.25 becomes
    // -1.75.
    time -= duration + stop;
    go = true;
  }
  if (time < 0.f) return;
  float alpha;
  if (time < duration / 2.f)
    alpha = engine::Mathf::Lerp(from, to, 2.f * time / duration);
  else
    alpha = engine::Mathf::Lerp(to, from, (time - duration / 2.f) * 2.f / duration);
  t = alpha;
  cc.a = alpha;
  if (auto renderer = GetComponent<engine::Renderer>()) renderer->material()->SetColor("_Color", cc);
}
