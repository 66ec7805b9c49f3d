#pragma once
// Timer: a stopwatch of game time (it follows the time scale) with start, pause, continue and
// stop, that may stop itself at a target time. Every change, and every frame of its life, is
// reported through onTimerEvent. Found or made by scene-object name.
//
// After Stop (or the target) the per-frame step counts the whole time since the start as
// not-counting time, so a run that had pauses reads minus its paused total until the next start;
// Continue counts on from there. Restart with StartTimer to read from 0.
#include <string_view>

#include "engine/component.h"
#include "engine/ref.h"
#include "library/event.h"

class Timer : public engine::Component {
 public:
  enum class TimerEvent { OnStart = 0, OnPause = 1, OnContinue = 2, OnStop = 3, OnUpdate = 4, OnTimeUp = 5 };

  static engine::Ref<Timer> GetInstance(std::string_view name);

  void StartTimer();
  void StartTimer(float targetTime);
  void Pause();
  void Continue();
  void Toggle();
  void Stop();
  float CurrentTime() const { return currentTime; }

  void Update() override;

  Zb::Event<TimerEvent> onTimerEvent;
  bool isRunning = false;
  // 0 or less: never stops by itself.
  float targetTime = 0.f;

 private:
  float startTime = 0.f;
  float currentTime = 0.f;
  float pauseTime = 0.f;
  float pausedTime = 0.f;
};
