/*
 * Turns remote calls into text and keeps the calls sent through the recording transport in memory.
 * One mutex guards both the open flag and the list, so test and client threads may use it
 * together. Closing changes just the flag: recorded calls stay until take or clear.
 */
#include "net/transport.h"

#include <ostream>
#include <utility>

namespace net {

std::string ToString(const RemoteCall& call) {
  std::string out = call.side == CallSide::Base ? "base " : "cell ";
  out += std::to_string(call.entity_id) + "." + call.method + "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (i) out += ", ";
    out += call.args[i].ToString();
  }
  return out + ")";
}

void PrintTo(const RemoteCall& call, std::ostream* os) { *os << ToString(call); }

bool RecordingTransport::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void RecordingTransport::send(const RemoteCall& call) {
  std::lock_guard lock(mutex_);
  // The call is recorded even when closed; checking isOpen first is the caller's part.
  calls_.push_back(call);
}

void RecordingTransport::close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

void RecordingTransport::open() {
  std::lock_guard lock(mutex_);
  open_ = true;
}

std::vector<RemoteCall> RecordingTransport::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<RemoteCall> RecordingTransport::take() {
  std::lock_guard lock(mutex_);
  // Copying and emptying under one lock means a call sent meanwhile lands in this batch or the
  // next, never in neither.
  return std::exchange(calls_, {});
}

std::size_t RecordingTransport::count(std::string_view method) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const RemoteCall& c : calls_)
    if (c.method == method) ++n;
  return n;
}

void RecordingTransport::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace net
