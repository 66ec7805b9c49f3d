/*
 * Measures game time as now minus the start minus all paused time, and reports each change as an
 * event.
 */
#include "library/timer.h"

#include "core/component_helper.h"
#include "core/game_object_helper.h"
#include "engine/time.h"

engine::Ref<Timer> Timer::GetInstance(std::string_view name) {
  return Zb::Components::ComponentHelper::Get<Timer>(GameObjectHelper::FindOrNew(name));
}

void Timer::StartTimer() {
  isRunning = true;
  startTime = pauseTime = engine::Time::time();
  currentTime = pausedTime = 0.f;
  onTimerEvent(TimerEvent::OnStart);
}

void Timer::StartTimer(float target) {
  targetTime = target;
  StartTimer();
}

void Timer::Pause() {
  isRunning = false;
  pauseTime = engine::Time::time();
  onTimerEvent(TimerEvent::OnPause);
}

void Timer::Continue() {
  isRunning = true;
  // A pauseTime equal to startTime means no pause is pending. Otherwise only the time since the
  // last Update is added, as Update has counted the rest.
  if (pauseTime != startTime) pausedTime += engine::Time::time() - pauseTime;
  pauseTime = startTime;
  onTimerEvent(TimerEvent::OnContinue);
}

void Timer::Toggle() {
  if (isRunning) Pause();
  else Continue();
}

void Timer::Stop() {
  isRunning = false;
  currentTime = 0.f;
  pauseTime = startTime;
  onTimerEvent(TimerEvent::OnStop);
}

void Timer::Update() {
  const float now = engine::Time::time();
  if (!isRunning) {
    // The paused total grows as fast as the clock, so a reading of 1 stays at 1.
    pausedTime += now - pauseTime;
    pauseTime = now;
  }
  currentTime = now - startTime - pausedTime;
  if (targetTime > 0.f && currentTime >= targetTime) {
    // Stop clears the reading first, so OnTimeUp subscribers see 0.
    Stop();
    onTimerEvent(TimerEvent::OnTimeUp);
  }
  onTimerEvent(TimerEvent::OnUpdate);
}
