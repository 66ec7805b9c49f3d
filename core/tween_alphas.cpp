/*
 * Each update mixes from and to by the tween's factor; with the default ends, 0.25 gives alpha1
 * 0.75 and alpha2 0.25.
 */
#include "core/tween_alphas.h"

void TweenAlphas::Awake() {
  style = ui::TweenStyle::PingPong;
  duration = dur;
}

void TweenAlphas::offset(float a) {
  alpha = a;
  for (auto& s : alpha1)
    if (s) s->alpha(a);
  for (auto& s : alpha2)
    if (s) s->alpha(1.f - a);
}

void TweenAlphas::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  offset(from * (1.f - factor) + to * factor);
}
