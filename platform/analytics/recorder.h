#pragma once
// In-memory sink for tests: keeps every event in order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/agent.h"

namespace analytics {

class Recorder : public Sink {
 public:
  void Write(const Event& event) override { events_.push_back(event); }

  const std::vector<Event>& events() const { return events_; }
  std::size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }
  void Clear() { events_.clear(); }

  // Event names in the order logged.
  std::vector<std::string> Names() const;
  // First event with that name, or nullptr.
  const Event* Find(std::string_view name) const;
  // Last event with that name, or nullptr.
  const Event* FindLast(std::string_view name) const;
  std::vector<Event> FindAll(std::string_view name) const;
  std::size_t Count(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // The last event of all; throws std::out_of_range when there is none.
  const Event& Last() const;

 private:
  std::vector<Event> events_;
};

}  // namespace analytics
