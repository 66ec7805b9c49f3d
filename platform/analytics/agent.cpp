/*
 * Counts each logged event and passes it to the agent's sinks, with one process-wide agent kept in
 * a static slot. The LogEvent overloads that take a name build an Event and end in the third,
 * which checks, counts and then writes. Sinks are shared, so one that is removed here lives on
 * while another holder keeps it.
 */
#include "analytics/agent.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>

#include "analytics/recorder.h"
#include "engine/log.h"
#include "engine/reset.h"

namespace analytics {
namespace {

// A function-local static is built on first use, so the slot exists even when another static
// initialiser asks for it early.
std::shared_ptr<Agent>& CurrentSlot() {
  static std::shared_ptr<Agent> current;
  return current;
}

const engine::StaticResetter kReset("analytics.Agent", [] { CurrentSlot() = std::make_shared<Agent>(); });

void CheckEvent(const Event& event) {
  if (event.name.empty()) engine::Log::Warning("analytics", "event with an empty name logged; check the caller");
  if (!event.params) return;
  std::set<std::string_view> seen;
  for (const auto& [key, value] : *event.params) {
    if (!seen.insert(key).second)
      engine::Log::Warning("analytics", "event '" + event.name + "' repeats the key '" + key +
                                            "'; a JSON-lines file keeps only its last value");
  }
}

}  // namespace

void Agent::LogEvent(std::string_view name) { LogEvent(Event{std::string(name), std::nullopt}); }

void Agent::LogEvent(std::string_view name, Params params) {
  LogEvent(Event{std::string(name), std::move(params)});
}

void Agent::LogEvent(Event event) {
  CheckEvent(event);
  // Counted before the sinks run, so a failing sink does not change the count.
  ++event_count_;
  // A sink may add or remove sinks while writing: walk a copy.
  auto sinks = sinks_;
  // The copied pointers keep a sink alive even if it removes itself during Write. A sink added
  // meanwhile is not in this copy and misses this event.
  for (auto& sink : sinks) {
    try {
      sink->Write(event);
    } catch (const std::exception& e) {
      engine::Log::Error("analytics", "a sink failed on event '" + event.name + "': " + e.what());
    }
  }
}

void Agent::AddSink(std::shared_ptr<Sink> sink) {
  if (!sink) {
    engine::Log::Warning("analytics", "AddSink called without a sink; ignored");
    return;
  }
  sinks_.push_back(std::move(sink));
}

bool Agent::RemoveSink(const Sink& sink) {
  // Sinks are matched by address. One that was added twice loses a single entry per call.
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.get() == &sink; });
  if (it == sinks_.end()) return false;
  sinks_.erase(it);
  return true;
}

void Agent::ClearSinks() { sinks_.clear(); }

std::shared_ptr<Recorder> Agent::AttachRecorder() {
  auto recorder = std::make_shared<Recorder>();
  sinks_.push_back(recorder);
  return recorder;
}

Agent& Agent::Current() {
  auto& slot = CurrentSlot();
  if (!slot) slot = std::make_shared<Agent>();
  return *slot;
}

void Agent::SetCurrent(std::shared_ptr<Agent> agent) {
  CurrentSlot() = agent ? std::move(agent) : std::make_shared<Agent>();
}

}  // namespace analytics
