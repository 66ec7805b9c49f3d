#include "net/in_process.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "net/codec.h"

namespace net {
namespace in_process_detail {

enum class Side { Client, Server };

// The frames waiting in one direction, back to back in one buffer (the frames from `head` on),
// with each one's length: a steady stream of frames reuses the buffer instead of allocating one
// per frame.
struct Direction {
  engine::Bytes data;
  std::size_t head = 0;
  std::vector<std::size_t> sizes;
  std::size_t first = 0;  // index in `sizes` of the first waiting frame
  std::size_t bytes = 0;  // waiting, = data.size() - head
  std::function<void()> wake;  // of the side that takes these frames

  std::size_t frames() const { return sizes.size() - first; }
  void Clear() {
    data.clear();
    sizes.clear();
    head = first = bytes = 0;
  }
};

struct Pipe {
  InProcessSettings settings;
  std::uint64_t id = NextEndpointId();
  std::string name = "in-process#" + std::to_string(id);

  mutable std::mutex mutex;
  std::condition_variable cv;
  int pumping = 0;  // pumps waiting on cv
  Direction to_server;
  Direction to_client;
  // Written under the mutex; read without it by the open/closed checks of every frame.
  std::atomic<bool> closed{false};
  Side closer = Side::Client;
  std::string reason;
  bool interrupted = false;

  Direction& Inbound(Side side) { return side == Side::Client ? to_client : to_server; }
  Direction& Outbound(Side side) { return side == Side::Client ? to_server : to_client; }
  void WakePumps() {
    if (pumping > 0) cv.notify_all();
  }

  // Both wakes, to be called once the lock is released.
  std::pair<std::function<void()>, std::function<void()>> CloseLocked(Side side, std::string_view why) {
    if (closed) return {};
    closed = true;
    closer = side;
    reason = std::string(why);
    Inbound(side).Clear();
    WakePumps();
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

  // Appends one frame that `write` puts at the end of the buffer (returning false, with nothing
  // written, when it makes none); a frame over the direction's limits closes the connection.
  template <class Write>
  bool Push(Side from, Write write) {
    std::function<void()> wake;
    bool full = false;
    {
      std::lock_guard lock(mutex);
      if (closed) return false;
      Direction& out = Outbound(from);
      const std::size_t start = out.data.size();
      if (!write(out.data)) return false;
      const std::size_t size = out.data.size() - start;
      if (out.frames() >= settings.max_frames || out.bytes + size > settings.max_bytes) {
        out.data.resize(start);
        full = true;
      } else {
        out.bytes += size;
        out.sizes.push_back(size);
        wake = out.wake;
        WakePumps();
      }
    }
    if (full) {
      Close(from, "send queue full");
      return false;
    }
    if (wake) wake();
    return true;
  }

  bool PushRaw(Side from, const engine::Bytes& frame) {
    return Push(from, [&](engine::Bytes& data) {
      data.insert(data.end(), frame.begin(), frame.end());
      return true;
    });
  }

  // Copies up to `max` waiting frames into `bytes` (their lengths into `sizes`) and drops them.
  void Take(Side side, std::size_t max, engine::Bytes& bytes, std::vector<std::size_t>& sizes) {
    bytes.clear();
    sizes.clear();
    std::lock_guard lock(mutex);
    Direction& in = Inbound(side);
    const std::size_t n = std::min(max, in.frames());
    if (n == 0) return;
    sizes.assign(in.sizes.begin() + static_cast<std::ptrdiff_t>(in.first),
                 in.sizes.begin() + static_cast<std::ptrdiff_t>(in.first + n));
    std::size_t total = 0;
    for (std::size_t size : sizes) total += size;
    const auto from = in.data.begin() + static_cast<std::ptrdiff_t>(in.head);
    bytes.assign(from, from + static_cast<std::ptrdiff_t>(total));
    in.head += total;
    in.first += n;
    in.bytes -= total;
    if (in.frames() == 0) {
      in.Clear();
    } else if (in.head > in.data.size() / 2) {
      // Frames are left over: move them to the front once the taken part outweighs them.
      in.data.erase(in.data.begin(), in.data.begin() + static_cast<std::ptrdiff_t>(in.head));
      in.sizes.erase(in.sizes.begin(), in.sizes.begin() + static_cast<std::ptrdiff_t>(in.first));
      in.head = in.first = 0;
    }
  }

  std::string ReasonFor(Side side) const {
    std::lock_guard lock(mutex);
    if (!closed) return {};
    return closer == side ? reason : "peer closed (" + reason + ")";
  }

  bool IsClosed() const { return closed.load(std::memory_order_acquire); }

  void SetWake(Side side, std::function<void()> wake) {
    std::lock_guard lock(mutex);
    Inbound(side).wake = std::move(wake);
  }
};

// Decodes taken frames; the first malformed one closes the connection from the taker's side.
template <class Message, class Decode>
std::vector<Message> DecodeAll(Pipe& pipe, Side side, std::size_t max, Decode decode) {
  // The taken bytes, per thread: each receive copies into a buffer it already has.
  thread_local engine::Bytes bytes;
  thread_local std::vector<std::size_t> sizes;
  pipe.Take(side, max, bytes, sizes);
  std::vector<Message> out;
  out.reserve(sizes.size());
  std::size_t at = 0;
  for (std::size_t size : sizes) {
    auto decoded = decode(std::span<const std::uint8_t>(bytes.data() + at, size));
    at += size;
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
  std::string error;
  // Encoded straight into the pipe's buffer.
  const bool pushed = pipe.Push(from, [&](engine::Bytes& data) {
    try {
      codec::Encode(message, data);
      return true;
    } catch (const codec::EncodeError& e) {
      error = e.what();
      return false;
    }
  });
  if (!error.empty()) engine::Log::Error("net", pipe.name + ": " + codec::KindName(message) + " not sent: " + error);
  return pushed;
}

}  // namespace in_process_detail

using in_process_detail::Side;

bool InProcessClientLink::isOpen() const { return !pipe_->IsClosed(); }

bool InProcessClientLink::sendMessage(const msg::ClientMessage& message) {
  return in_process_detail::EncodeAndPush(*pipe_, Side::Client, message);
}

std::vector<msg::ServerMessage> InProcessClientLink::receive(std::size_t max) {
  return in_process_detail::DecodeAll<msg::ServerMessage>(
      *pipe_, Side::Client, max, [](std::span<const std::uint8_t> f) { return codec::DecodeServer(f); });
}

bool InProcessClientLink::isClosed() const { return pipe_->IsClosed(); }

std::string InProcessClientLink::closeReason() const { return pipe_->ReasonFor(Side::Client); }

void InProcessClientLink::close(std::string_view reason) { pipe_->Close(Side::Client, reason); }

std::string InProcessClientLink::peer() const { return pipe_->name; }

void InProcessClientLink::pump(Clock::time_point deadline) {
  std::unique_lock lock(pipe_->mutex);
  // A deadline already passed (a poll) asks for no wait: a timed wait would still cost a futex
  // call every frame.
  if (deadline > Clock::now()) {
    ++pipe_->pumping;
    pipe_->cv.wait_until(lock, deadline,
                         [&] { return pipe_->to_client.frames() > 0 || pipe_->closed || pipe_->interrupted; });
    --pipe_->pumping;
  }
  pipe_->interrupted = false;
}

void InProcessClientLink::interrupt() {
  std::lock_guard lock(pipe_->mutex);
  pipe_->interrupted = true;
  pipe_->WakePumps();
}

void InProcessClientLink::setWake(std::function<void()> wake) { pipe_->SetWake(Side::Client, std::move(wake)); }

bool InProcessClientLink::sendRaw(engine::Bytes frame) { return pipe_->PushRaw(Side::Client, frame); }

std::uint64_t InProcessEndpoint::id() const { return pipe_->id; }

std::string InProcessEndpoint::peer() const { return pipe_->name; }

std::vector<msg::ClientMessage> InProcessEndpoint::receive(std::size_t max) {
  return in_process_detail::DecodeAll<msg::ClientMessage>(
      *pipe_, Side::Server, max, [](std::span<const std::uint8_t> f) { return codec::DecodeClient(f); });
}

bool InProcessEndpoint::send(const msg::ServerMessage& message) {
  return in_process_detail::EncodeAndPush(*pipe_, Side::Server, message);
}

bool InProcessEndpoint::isOpen() const { return !pipe_->IsClosed(); }

std::string InProcessEndpoint::closeReason() const { return pipe_->ReasonFor(Side::Server); }

void InProcessEndpoint::close(std::string_view reason) { pipe_->Close(Side::Server, reason); }

void InProcessEndpoint::setWake(std::function<void()> wake) { pipe_->SetWake(Side::Server, std::move(wake)); }

bool InProcessEndpoint::sendRaw(engine::Bytes frame) { return pipe_->PushRaw(Side::Server, frame); }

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
