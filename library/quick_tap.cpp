/*
 * Keeps the target score between zero and full and moves the shown score towards it in each
 * running frame.
 */
#include "library/quick_tap.h"

#include <algorithm>

#include "engine/math.h"
#include "engine/time.h"

void QuickTap::Increase(float score) { targetScore = std::min(dstScore, targetScore + score); }

void QuickTap::Decrease(float score) { targetScore = std::max(0.f, targetScore - score); }

void QuickTap::Update() {
  if (!isRunning) return;
  const float dt = engine::Time::deltaTime();
  // With the default steps a frame of 0.1 s closes the whole gap, as 0.1 * 5 * 2 = 1; shorter
  // frames close part of it.
  currentScore = std::min(dstScore, engine::Mathf::Lerp(currentScore, targetScore, dt * decreaseScoreStep * 2.f));
  // Lowered after the shown score has moved, so the shown score trails the target by a frame.
  Decrease(dt * decreaseTimeStep * decreaseScoreStep);
  if (currentScore >= 0.99f * dstScore)
    onFullScore();
  else if (currentScore <= 0.01f * dstScore)
    onEmptyScore();
}
