#pragma once
// The analytics agent: the game logs events by name, with or without a table of text
// parameters; the agent hands each event to its sinks in the order they were added.
// Main thread only, like the game that calls it.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "analytics/event.h"

namespace analytics {

class Recorder;

// Where events go: a recorder for tests, a JSON-lines file for the CLI, ...
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const Event& event) = 0;
};

class Agent {
 public:
  Agent() = default;
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // An empty name or a repeated key is logged as a warning; the event is still passed on as given.
  void LogEvent(std::string_view name);
  void LogEvent(std::string_view name, Params params);
  void LogEvent(Event event);

  void AddSink(std::shared_ptr<Sink> sink);
  // False when the sink was not added here.
  bool RemoveSink(const Sink& sink);
  void ClearSinks();
  std::size_t sinkCount() const { return sinks_.size(); }
  // Adds a new in-memory recorder and returns it.
  std::shared_ptr<Recorder> AttachRecorder();

  // Events logged since this agent was made, whether or not any sink took them.
  std::size_t eventCount() const { return event_count_; }

  // The process's agent: a fresh one without sinks (events are counted and dropped) until set.
  // StaticReset puts a fresh one back.
  static Agent& Current();
  // Makes `agent` current; null puts a fresh default one back. References taken from Current()
  // before the call refer to the old agent.
  static void SetCurrent(std::shared_ptr<Agent> agent);

 private:
  std::vector<std::shared_ptr<Sink>> sinks_;
  std::size_t event_count_ = 0;
};

}  // namespace analytics
