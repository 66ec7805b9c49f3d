#pragma once
// The headless host's frame loop: steps the current engine at a fixed frame rate, applies script
// steps through the UI harness (the same routing as real touches), and writes a transcript whose
// lines carry the frame and game time they happened in.
#include <functional>
#include <ostream>
#include <string>

#include "app/script.h"
#include "engine/engine.h"

namespace naval::app {

class Transcript {
 public:
  explicit Transcript(std::ostream& out) : out_(out) {}
  // "[f   740 t  12.33] text"
  void Line(const std::string& text);
  int lines() const { return lines_; }

 private:
  std::ostream& out_;
  int lines_ = 0;
};

class HostLoop {
 public:
  HostLoop(float fps, Transcript& transcript);
  ~HostLoop();
  HostLoop(const HostLoop&) = delete;
  HostLoop& operator=(const HostLoop&) = delete;

  float frameTime() const { return frame_time_; }
  // One frame, then the observers.
  void Frame();
  // Frames for `seconds` of real time, stopping early once `stop` says so; true when stopped.
  bool RunFor(float seconds, const std::function<bool()>& stop);
  // Applies one script step; false (with the reason in the transcript) when it was refused.
  bool Apply(const ScriptStep& step, const std::function<bool()>& stop);

  // Called at the end of every frame of the current engine, including those an input step runs.
  std::function<void()> observer;

 private:
  float frame_time_;
  Transcript& transcript_;
  engine::Engine& engine_;
  int hook_ = 0;
};

}  // namespace naval::app
