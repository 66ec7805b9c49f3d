#pragma once
// QuickTap: a tap meter for quick-tapping games. While running, taps raise the target score, time
// lowers it, and the shown score follows the target; full and empty are raised every frame while
// they hold, until a subscriber stops the meter.
#include "engine/component.h"
#include "library/event.h"

class QuickTap : public engine::Component {
 public:
  Zb::Event<> onFullScore;
  Zb::Event<> onEmptyScore;

  bool isRunning = false;
  float initScore = 50.f;
  float targetScore = 0.f;
  float currentScore = 0.f;
  float dstScore = 100.f;  // the full score
  float increaseScoreStep = 10.f;
  float decreaseScoreStep = 5.f;
  float decreaseTimeStep = 1.f;

  void Init() { targetScore = initScore; }
  // The shown score keeps its value.
  void StartTap() {
    isRunning = true;
    targetScore = initScore;
  }
  void StopTap() { isRunning = false; }
  void OnTap() {
    if (isRunning) Increase();
  }
  void Increase() { Increase(increaseScoreStep); }
  void Increase(float score);
  void Decrease() { Decrease(decreaseScoreStep); }
  void Decrease(float score);
  float Progress() const { return currentScore / dstScore; }

  void Update() override;
};
