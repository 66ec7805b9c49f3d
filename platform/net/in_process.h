#pragma once
// Client and server in one process, joined by two bounded queues of frames. Every message is
// really encoded by its sender and decoded (with the receiver's limits) when taken, so the
// in-process road exercises the codec exactly as a socket would. Nothing runs by itself: usable
// on one thread with a simulated clock, and safe from several.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "net/client_link.h"
#include "net/server_endpoint.h"

namespace net {

struct InProcessSettings {
  // Per direction: frames waiting to be taken, and their bytes. Overflow closes the connection.
  std::size_t max_frames = 4096;
  std::size_t max_bytes = 8 * 1024 * 1024;
};

namespace in_process_detail {
struct Pipe;
}

class InProcessClientLink final : public ClientLink {
 public:
  explicit InProcessClientLink(std::shared_ptr<in_process_detail::Pipe> pipe) : pipe_(std::move(pipe)) {}
  using ClientLink::close;

  bool isOpen() const override;
  bool sendMessage(const msg::ClientMessage& message) override;
  std::vector<msg::ServerMessage> receive(std::size_t max) override;
  bool isClosed() const override;
  std::string closeReason() const override;
  void close(std::string_view reason) override;
  std::string peer() const override;
  void pump(Clock::time_point deadline) override;
  void interrupt() override;
  void setWake(std::function<void()> wake) override;

  // Puts raw bytes on the wire as one frame, for tests of what the server does with them.
  bool sendRaw(engine::Bytes frame);

 private:
  std::shared_ptr<in_process_detail::Pipe> pipe_;
};

class InProcessEndpoint final : public ServerEndpoint {
 public:
  explicit InProcessEndpoint(std::shared_ptr<in_process_detail::Pipe> pipe) : pipe_(std::move(pipe)) {}

  std::uint64_t id() const override;
  std::string peer() const override;
  std::vector<msg::ClientMessage> receive(std::size_t max) override;
  bool send(const msg::ServerMessage& message) override;
  bool isOpen() const override;
  std::string closeReason() const override;
  void close(std::string_view reason) override;
  void setWake(std::function<void()> wake) override;

  // Puts raw bytes on the wire as one frame, for tests of what the client does with them.
  bool sendRaw(engine::Bytes frame);

 private:
  std::shared_ptr<in_process_detail::Pipe> pipe_;
};

struct InProcessPair {
  std::shared_ptr<InProcessClientLink> client;
  std::shared_ptr<InProcessEndpoint> server;
};

// One connection, open at once.
InProcessPair MakeInProcessPair(InProcessSettings settings = {});

// Hands the server one endpoint per connect, like a listener; connector() fits net::App.
class InProcessNetwork {
 public:
  explicit InProcessNetwork(AcceptHandler accept, InProcessSettings settings = {});

  // The server's accept handler has the other end before this returns.
  std::shared_ptr<InProcessClientLink> connect();
  Connector connector();
  // Connections made so far.
  std::size_t connectCount() const;

 private:
  struct State {
    AcceptHandler accept;
    InProcessSettings settings;
    std::mutex mutex;
    std::size_t connects = 0;
  };
  static std::shared_ptr<InProcessClientLink> Connect(State& state);
  std::shared_ptr<State> state_;
};

}  // namespace net
