#pragma once
// The client's end of one connection, whatever carries it (in-process frame queues or a TCP/TLS
// socket): messages in and out, already through the codec (server frames decoded with the
// client's limits; a malformed frame closes the link). A link starts connecting, is open once
// it can carry messages, and is closed for good with a reason. All members are safe from any
// thread; pump runs the link's socket work on the calling thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/messages.h"
#include "net/transport.h"

namespace net {

class ClientLink : public Transport {
 public:
  using Clock = std::chrono::steady_clock;

  // Transport: a remote call is one message; close() closes "by the client".
  void send(const RemoteCall& call) final { sendMessage(call); }
  void close() final { close("closed by the client"); }

  // Queues one message; false when not open, when it cannot be encoded (logged; the link stays
  // open) or when the bounded send queue is full (which closes the link).
  virtual bool sendMessage(const msg::ClientMessage& message) = 0;
  // Up to `max` messages received so far, in arrival order. What arrived before the server
  // closed the link is still handed out after it closed.
  virtual std::vector<msg::ServerMessage> receive(std::size_t max) = 0;

  // Closed for good; isOpen() is false then and closeReason() says why.
  virtual bool isClosed() const = 0;
  virtual std::string closeReason() const = 0;
  virtual void close(std::string_view reason) = 0;
  // "127.0.0.1:20013", "in-process#3": for logs.
  virtual std::string peer() const = 0;

  // Runs the link's pending I/O on this thread until `deadline`, returning sooner once a message
  // has arrived, the link has closed or interrupt() was called. A deadline in the past only
  // polls. The in-process link has no I/O of its own and just waits.
  virtual void pump(Clock::time_point deadline) = 0;
  // Makes a running pump return now.
  virtual void interrupt() = 0;
  // Called (on the thread that notices) when messages arrive or the link closes.
  virtual void setWake(std::function<void()> wake) = 0;
};

// Makes a new link to the server, connecting or already open; it may come back closed (with the
// reason) when the connection is refused before it starts.
using Connector = std::function<std::shared_ptr<ClientLink>()>;

}  // namespace net
