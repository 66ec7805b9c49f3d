#pragma once
// Records deliveries of chosen out events as text, "refreshCash(1, 2, 3)", in delivery order:
// the ordered log that tests check instead of flags of their own. Main thread only.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class EventRecorder {
 public:
  EventRecorder() = default;
  explicit EventRecorder(std::initializer_list<std::string_view> events);
  ~EventRecorder();
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // Records this event from its next firing on.
  void listen(std::string_view event);
  const std::vector<std::string>& log() const { return log_; }
  // The log so far, leaving it empty.
  std::vector<std::string> take();

 private:
  std::vector<std::string> log_;
};

}  // namespace net
