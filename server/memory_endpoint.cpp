/*
 * Carries messages through two queues guarded by one mutex: push() feeds receive(), and send()
 * feeds take(). Once the connection is closed, push() and send() add nothing, but what was already
 * queued can still be drained from both sides.
 */
#include "server/memory_endpoint.h"

#include <atomic>

namespace server {
namespace {
std::atomic<std::uint64_t> next_id{1};
}

MemoryEndpoint::MemoryEndpoint(std::size_t send_capacity) : id_(next_id++), capacity_(send_capacity) {}

std::string MemoryEndpoint::peer() const { return "memory#" + std::to_string(id_); }

std::vector<net::msg::ClientMessage> MemoryEndpoint::receive(std::size_t max) {
  std::lock_guard lock(mutex_);
  std::vector<net::msg::ClientMessage> out;
  while (!in_.empty() && out.size() < max) {
    out.push_back(std::move(in_.front()));
    in_.pop_front();
  }
  return out;
}

bool MemoryEndpoint::send(const net::msg::ServerMessage& message) {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  // A full queue closes the connection instead of dropping one message, so take() shows no gap:
  // with capacity 2, the third untaken message closes it. Wake is not called here; the caller
  // learns from the false return.
  if (out_.size() >= capacity_) {
    open_ = false;
    reason_ = "send queue full";
    return false;
  }
  out_.push_back(message);
  return true;
}

bool MemoryEndpoint::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::string MemoryEndpoint::closeReason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

void MemoryEndpoint::close(std::string_view reason) {
  // Copied under the lock but called after its release, because the mutex is not recursive and a
  // callback that calls receive() or isOpen() would deadlock.
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    // The first reason stays; a later close neither replaces it nor wakes again.
    if (!open_) return;
    open_ = false;
    reason_ = reason;
    wake = wake_;
  }
  if (wake) wake();
}

void MemoryEndpoint::setWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void MemoryEndpoint::push(net::msg::ClientMessage message) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    in_.push_back(std::move(message));
    wake = wake_;
  }
  if (wake) wake();
}

std::vector<net::msg::ServerMessage> MemoryEndpoint::take() {
  std::lock_guard lock(mutex_);
  std::vector<net::msg::ServerMessage> out(std::make_move_iterator(out_.begin()), std::make_move_iterator(out_.end()));
  out_.clear();
  return out;
}

std::size_t MemoryEndpoint::waiting() const {
  std::lock_guard lock(mutex_);
  return out_.size();
}

}  // namespace server
