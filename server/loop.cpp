/*
 * Runs a Server on its own thread and lets other threads reach it. Connections, wake and queued
 * tasks set woken_ under mutex_, which ends the loop's wait; each round then steps the server and
 * runs the tasks. Once the thread runs, the server is to be touched through inspect, which waits
 * for its task to finish and so must not be called from the loop thread.
 */
#include "server/loop.h"

#include <algorithm>
#include <chrono>

namespace server {

namespace {
constexpr double kMaxWait = 0.1;  // idle time-outs and closed connections are noticed this soon
}

ServerLoop::ServerLoop(Settings settings, const std::string& db_path, net::TcpListenerSettings listen) {
  // Read here because the next line moves settings away.
  listen.max_connections = std::min(listen.max_connections, settings.max_connections);
  server_ = std::make_unique<Server>(std::move(settings), db_path, clock_);
  listener_ = std::make_unique<net::TcpListener>(std::move(listen), [this](std::shared_ptr<net::ServerEndpoint> ep) {
    ep->setWake([this] { wake(); });
    server_->accept(std::move(ep));
    wake();
  });
}

ServerLoop::~ServerLoop() {
  stop();
  listener_.reset();  // before the server it hands connections to
}

void ServerLoop::onSummary(std::function<void(const std::string&)> sink) {
  inspect([&](Server& s) { s.onSummary(sink); });
}

void ServerLoop::start() {
  std::lock_guard lock(mutex_);
  if (running_ || stop_) return;
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

void ServerLoop::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_one();
}

void ServerLoop::inspect(const std::function<void(Server&)>& fn) {
  std::unique_lock lock(mutex_);
  if (!running_) {
    fn(*server_);
    return;
  }
  bool done = false;
  std::condition_variable finished;
  tasks_.push_back([&] {
    fn(*server_);
    // Held while notifying, so that the waiting caller cannot return and destroy finished too
    // early.
    std::lock_guard inner(mutex_);
    done = true;
    finished.notify_one();
  });
  woken_ = true;
  cv_.notify_one();
  finished.wait(lock, [&] { return done || !running_; });
}

void ServerLoop::run() {
  for (;;) {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      tasks.swap(tasks_);
    }
    server_->step();
    for (auto& t : tasks) t();
    // Overdue work gives 0 and work due in 3 seconds gives 0.1.
    const double wait = std::clamp(server_->nextDue() - clock_.now(), 0.0, kMaxWait);
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return woken_ || stop_; });
    woken_ = false;
  }
  server_->shutdown();
  std::vector<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(tasks_);
  }
  // Tasks queued too late for a round still run, or their callers would keep waiting.
  for (auto& t : left) t();
}

void ServerLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stop_ && !thread_.joinable()) return;
    stop_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  } else {
    server_->shutdown();
  }
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  listener_->stop();
}

}  // namespace server
