/*
 * Turns each delivered call of a listened event into one line of text in `log_`; the handlers are
 * owned by `this`, so the destructor removes them.
 */
#include "net/event_recorder.h"

#include <utility>

#include "net/event.h"

namespace net {

EventRecorder::EventRecorder(std::initializer_list<std::string_view> events) {
  for (std::string_view e : events) listen(e);
}

EventRecorder::~EventRecorder() { Event::deregisterOut(this); }

void EventRecorder::listen(std::string_view event) {
  // The handler copies the name, as the view may not outlive this call.
  Event::registerOutRaw(event, {this, "EventRecorder"}, event, [this, name = std::string(event)](const Args& args) {
    std::string line = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) line += ", ";
      line += args[i].ToString();
    }
    log_.push_back(line + ")");
  });
}

std::vector<std::string> EventRecorder::take() { return std::exchange(log_, {}); }

}  // namespace net
