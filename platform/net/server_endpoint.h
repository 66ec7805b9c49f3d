#pragma once
// The server's end of one client connection, whatever carries it (in-process frame queues or a
// TCP/TLS socket). Frames are decoded with the server's limits before they get here; a malformed
// frame closes the connection. All members are safe from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/messages.h"

namespace net {

class ServerEndpoint {
 public:
  virtual ~ServerEndpoint() = default;

  // Unique per process; never reused.
  virtual std::uint64_t id() const = 0;
  // "127.0.0.1:53211", "[::1]:53211" or "in-process#3": for logs.
  virtual std::string peer() const = 0;

  // Up to `max` messages received since the last call, in arrival order.
  virtual std::vector<msg::ClientMessage> receive(std::size_t max) = 0;
  // Queues one message for the client; false when closed, or when the bounded send queue is full
  // (which closes the connection).
  virtual bool send(const msg::ServerMessage& message) = 0;

  virtual bool isOpen() const = 0;
  // Why it closed ("peer closed", "frame too large", ...); empty while open.
  virtual std::string closeReason() const = 0;
  virtual void close(std::string_view reason) = 0;

  // Called (on the transport's thread) when messages arrive or the connection closes, so that a
  // server loop can wake up instead of polling. Set before the first message can arrive.
  virtual void setWake(std::function<void()> wake) = 0;
};

// Hands new connections to the server; called on the transport's thread.
using AcceptHandler = std::function<void(std::shared_ptr<ServerEndpoint>)>;

}  // namespace net

namespace net {

// A fresh ServerEndpoint::id: unique in the process, whichever transport asks.
std::uint64_t NextEndpointId();

}  // namespace net
