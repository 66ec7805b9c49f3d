/*
 * Steps the engine by a fixed time and turns script steps into input. Harness calls can run frames
 * of their own, so the observer hangs on an engine hook and not on Frame. A refused step is logged
 * and reported to the caller, who decides whether to go on.
 */
#include "app/host_loop.h"

#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "engine/time.h"
#include "ui/harness.h"
#include "ui/keyboard.h"

namespace naval::app {

void Transcript::Line(const std::string& text) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "[f %5d t %7.2f] ", engine::Time::frameCount(),
                static_cast<double>(engine::Time::time()));
  out_ << stamp << text << '\n';
  ++lines_;
}

HostLoop::HostLoop(float fps, Transcript& transcript)
    : frame_time_(1.f / fps), transcript_(transcript), engine_(engine::Engine::Current()) {
  // Frames run by the harness then last as long as those of Frame.
  ui::harness::SetFrameTime(frame_time_);
  // Input steps of the harness run frames of their own: the hook sees each frame once.
  hook_ = engine_.AddHook(engine::FramePhase::EndFrame, [this] {
    if (observer) observer();
  });
}

// The hook captures this object, so it must not outlive it.
HostLoop::~HostLoop() { engine_.RemoveHook(hook_); }

void HostLoop::Frame() { engine_.Step(frame_time_); }

bool HostLoop::RunFor(float seconds, const std::function<bool()>& stop) {
  // Rounded, since the division may land just under a whole number: 1 s at 30 fps is 30 frames,
  // not 29.
  const long frames = std::lround(static_cast<double>(seconds) / frame_time_);
  for (long i = 0; i < frames; ++i) {
    if (stop && stop()) return true;
    Frame();
  }
  // Asked once more, as the last frame may have met the condition.
  return stop && stop();
}

bool HostLoop::Apply(const ScriptStep& step, const std::function<bool()>& stop) {
  using Kind = ScriptStep::Kind;
  bool ok = true;
  switch (step.kind) {
    case Kind::Wait:
      // The result of RunFor is dropped: a wait cut short is not a refusal.
      return RunFor(step.seconds, stop), true;
    case Kind::Frames:
      for (int i = 0; i < step.frames && !(stop && stop()); ++i) Frame();
      return true;
    case Kind::Press: ok = ui::harness::Press(step.widget); break;
    case Kind::Release: ok = ui::harness::Release(step.widget); break;
    case Kind::Drag: ok = ui::harness::Drag(step.widget, {step.dx, step.dy}); break;
    case Kind::Tap: ok = ui::harness::Tap(step.widget); break;
    case Kind::Click: ok = ui::harness::Click(step.widget); break;
    case Kind::KeyDown:
      engine_.input().QueueKeyDown(step.key);
      // The key is only queued until a frame runs.
      Frame();
      break;
    case Kind::Type:
      // Clears what an open keyboard already holds, so the typed text replaces it.
      if (auto kb = ui::Keyboard::Current()) kb->text("");
      ok = ui::harness::Type(step.widget);
      break;
    case Kind::KeyboardDone: ok = ui::harness::KeyboardDone(); break;
    case Kind::KeyboardCancel: ok = ui::harness::KeyboardCancel(); break;
    case Kind::KeyUp:
      engine_.input().QueueKeyUp(step.key);
      Frame();
      break;
  }
  if (!ok) transcript_.Line("script line " + std::to_string(step.line) + ": " + Describe(step) + " refused: " +
                            ui::harness::LastError());
  return ok;
}

}  // namespace naval::app
