#include "net/in_process.h"

#include <utility>

#include "engine/log.h"
#include "net/codec.h"

namespace net {
namespace in_process_detail {

enum class Side { Client, Server };

struct Direction {
  std::deque<engine::Bytes> frames;
  std::size_t bytes = 0;
  std::function<void()> wake;  // of the side that takes these frames
};

struct Pipe {
  InProcessSettings settings;
  std::uint64_t id = NextEndpointId();
  std::string name = "in-process#" + std::to_string(id);

  mutable std::mutex mutex;
  std::condition_variable cv;
  Direction to_server;
  Direction to_client;
  bool closed = false;
  Side closer = Side::Client;
  std::string reason;
  bool interrupted = false;

  Direction& Inbound(Side side) { return side == Side::Client ? to_client : to_server; }

  // Both wakes, to be called once the lock is released.
  std::pair<std::function<void()>, std::function<void()>> CloseLocked(Side side, std::string_view why) {
    if (closed) return {};
    closed = true;
    closer = side;
    reason = std::string(why);
    Direction& mine = Inbound(side);
    mine.frames.clear();
    mine.bytes = 0;
    cv.notify_all();
    return {to_client.wake, to_server.wake};
  }

  void Close(Side side, std::string_view why, bool malformed = false) {
    std::pair<std::function<void()>, std::function<void()>> wakes;
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      wakes = CloseLocked(side, why);
    }
    const std::string line =
        name + (side == Side::Client ? " (client end)" : " (server end)") + " closed: " + std::string(why);
    if (malformed)
      engine::Log::Warning("net", line);
    else
      engine::Log::Info("net", line);
    if (wakes.first) wakes.first();
    if (wakes.second) wakes.second();
  }

  bool Push(Side from, engine::Bytes frame) {
    std::function<void()> wake;
    bool full = false;
    {
      std::lock_guard lock(mutex);
      if (closed) return false;
      Direction& out = from == Side::Client ? to_server : to_client;
      if (out.frames.size() >= settings.max_frames || out.bytes + frame.size() > settings.max_bytes) {
        full = true;
      } else {
        out.bytes += frame.size();
        out.frames.push_back(std::move(frame));
        wake = out.wake;
        cv.notify_all();
      }
    }
    if (full) {
      Close(from, "send queue full");
      return false;
    }
    if (wake) wake();
    return true;
  }

  std::vector<engine::Bytes> Take(Side side, std::size_t max) {
    std::lock_guard lock(mutex);
    Direction& in = Inbound(side);
    std::vector<engine::Bytes> out;
    while (!in.frames.empty() && out.size() < max) {
      in.bytes -= in.frames.front().size();
      out.push_back(std::move(in.frames.front()));
      in.frames.pop_front();
    }
    return out;
  }

  std::string ReasonFor(Side side) const {
    std::lock_guard lock(mutex);
    if (!closed) return {};
    return closer == side ? reason : "peer closed (" + reason + ")";
  }

  bool IsClosed() const {
    std::lock_guard lock(mutex);
    return closed;
  }

  void SetWake(Side side, std::function<void()> wake) {
    std::lock_guard lock(mutex);
    Inbound(side).wake = std::move(wake);
  }
};

// Decodes taken frames; the first malformed one closes the connection from the taker's side.
template <class Message, class Decode>
std::vector<Message> DecodeAll(Pipe& pipe, Side side, std::size_t max, Decode decode) {
  std::vector<Message> out;
  for (engine::Bytes& frame : pipe.Take(side, max)) {
    auto decoded = decode(frame);
    if (!decoded) {
      pipe.Close(side, "malformed frame: " + decoded.error, true);
      break;
    }
    out.push_back(std::move(*decoded.message));
  }
  return out;
}

template <class Message>
bool EncodeAndPush(Pipe& pipe, Side from, const Message& message) {
  if (pipe.IsClosed()) return false;
  engine::Bytes frame;
  try {
    codec::Encode(message, frame);
  } catch (const codec::EncodeError& e) {
    engine::Log::Error("net", pipe.name + ": " + codec::KindName(message) + " not sent: " + e.what());
    return false;
  }
  return pipe.Push(from, std::move(frame));
}

}  // namespace in_process_detail

using in_process_detail::Side;

bool InProcessClientLink::isOpen() const { return !pipe_->IsClosed(); }

bool InProcessClientLink::sendMessage(const msg::ClientMessage& message) {
  return in_process_detail::EncodeAndPush(*pipe_, Side::Client, message);
}

std::vector<msg::ServerMessage> InProcessClientLink::receive(std::size_t max) {
  return in_process_detail::DecodeAll<msg::ServerMessage>(
      *pipe_, Side::Client, max, [](const engine::Bytes& f) { return codec::DecodeServer(f); });
}

bool InProcessClientLink::isClosed() const { return pipe_->IsClosed(); }

std::string InProcessClientLink::closeReason() const { return pipe_->ReasonFor(Side::Client); }

void InProcessClientLink::close(std::string_view reason) { pipe_->Close(Side::Client, reason); }

std::string InProcessClientLink::peer() const { return pipe_->name; }

void InProcessClientLink::pump(Clock::time_point deadline) {
  std::unique_lock lock(pipe_->mutex);
  // A deadline already passed (a poll) asks for no wait: a timed wait would still cost a futex
  // call every frame.
  if (deadline > Clock::now())
    pipe_->cv.wait_until(lock, deadline,
                         [&] { return !pipe_->to_client.frames.empty() || pipe_->closed || pipe_->interrupted; });
  pipe_->interrupted = false;
}

void InProcessClientLink::interrupt() {
  std::lock_guard lock(pipe_->mutex);
  pipe_->interrupted = true;
  pipe_->cv.notify_all();
}

void InProcessClientLink::setWake(std::function<void()> wake) { pipe_->SetWake(Side::Client, std::move(wake)); }

bool InProcessClientLink::sendRaw(engine::Bytes frame) { return pipe_->Push(Side::Client, std::move(frame)); }

std::uint64_t InProcessEndpoint::id() const { return pipe_->id; }

std::string InProcessEndpoint::peer() const { return pipe_->name; }

std::vector<msg::ClientMessage> InProcessEndpoint::receive(std::size_t max) {
  return in_process_detail::DecodeAll<msg::ClientMessage>(
      *pipe_, Side::Server, max, [](const engine::Bytes& f) { return codec::DecodeClient(f); });
}

bool InProcessEndpoint::send(const msg::ServerMessage& message) {
  return in_process_detail::EncodeAndPush(*pipe_, Side::Server, message);
}

bool InProcessEndpoint::isOpen() const { return !pipe_->IsClosed(); }

std::string InProcessEndpoint::closeReason() const { return pipe_->ReasonFor(Side::Server); }

void InProcessEndpoint::close(std::string_view reason) { pipe_->Close(Side::Server, reason); }

void InProcessEndpoint::setWake(std::function<void()> wake) { pipe_->SetWake(Side::Server, std::move(wake)); }

bool InProcessEndpoint::sendRaw(engine::Bytes frame) { return pipe_->Push(Side::Server, std::move(frame)); }

InProcessPair MakeInProcessPair(InProcessSettings settings) {
  auto pipe = std::make_shared<in_process_detail::Pipe>();
  pipe->settings = settings;
  return {std::make_shared<InProcessClientLink>(pipe), std::make_shared<InProcessEndpoint>(pipe)};
}

InProcessNetwork::InProcessNetwork(AcceptHandler accept, InProcessSettings settings)
    : state_(std::make_shared<State>()) {
  state_->accept = std::move(accept);
  state_->settings = settings;
}

std::shared_ptr<InProcessClientLink> InProcessNetwork::Connect(State& state) {
  InProcessPair pair = MakeInProcessPair(state.settings);
  {
    std::lock_guard lock(state.mutex);
    ++state.connects;
  }
  if (state.accept) state.accept(pair.server);
  return pair.client;
}

std::shared_ptr<InProcessClientLink> InProcessNetwork::connect() { return Connect(*state_); }

Connector InProcessNetwork::connector() {
  return [state = state_]() -> std::shared_ptr<ClientLink> { return Connect(*state); };
}

std::size_t InProcessNetwork::connectCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->connects;
}

}  // namespace net
