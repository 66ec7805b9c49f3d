#pragma once
// The client's link to the server, as the entities see it: remote calls go out through a
// Transport. The in-memory recording transport serves tests; the in-process and TCP transports
// of the full client implement the same interface.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/bind.h"

namespace net {

// Which part of the server-side entity a remote call goes to.
enum class CallSide : std::uint8_t { Base, Cell };

struct RemoteCall {
  std::int32_t entity_id = 0;
  CallSide side = CallSide::Base;
  std::string method;
  Args args;

  bool operator==(const RemoteCall&) const = default;
};

// `base 7.Recharge("coin3")`, for logs and test messages.
std::string ToString(const RemoteCall& call);
void PrintTo(const RemoteCall& call, std::ostream* os);

class Transport {
 public:
  virtual ~Transport() = default;
  // The connection is open. Safe from any thread.
  virtual bool isOpen() const = 0;
  // Hands one call to the server; the client calls it only while open. Safe from any thread.
  virtual void send(const RemoteCall& call) = 0;
  // Closes the connection; isOpen is false afterwards.
  virtual void close() = 0;
};

// Keeps every call sent, in order. Open from construction (unless asked otherwise) until closed.
class RecordingTransport : public Transport {
 public:
  explicit RecordingTransport(bool open = true) : open_(open) {}

  bool isOpen() const override;
  void send(const RemoteCall& call) override;
  void close() override;
  void open();

  std::vector<RemoteCall> calls() const;
  // The calls so far, leaving none.
  std::vector<RemoteCall> take();
  // Calls of that method name.
  std::size_t count(std::string_view method) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  bool open_;
  std::vector<RemoteCall> calls_;
};

}  // namespace net
