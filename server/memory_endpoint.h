#pragma once
// A connection held in memory: the client side pushes messages and takes the server's replies.
// For tests and the fuzz target; net's in-process transport pair serves real in-process play.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "net/server_endpoint.h"

namespace server {

class MemoryEndpoint : public net::ServerEndpoint {
 public:
  explicit MemoryEndpoint(std::size_t send_capacity = 100000);

  // --- Server side ---
  std::uint64_t id() const override { return id_; }
  std::string peer() const override;
  std::vector<net::msg::ClientMessage> receive(std::size_t max) override;
  bool send(const net::msg::ServerMessage& message) override;
  bool isOpen() const override;
  std::string closeReason() const override;
  void close(std::string_view reason) override;
  void setWake(std::function<void()> wake) override;

  // --- Client side ---
  void push(net::msg::ClientMessage message);
  std::vector<net::msg::ServerMessage> take();
  std::size_t waiting() const;

 private:
  const std::uint64_t id_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<net::msg::ClientMessage> in_;
  std::deque<net::msg::ServerMessage> out_;
  bool open_ = true;
  std::string reason_;
  std::function<void()> wake_;
};

}  // namespace server
