#pragma once
// The development server on the wall clock behind a TCP (or TLS) listener, on a thread of its
// own: the `naval-server` executable and in-process play over loopback both run it. The loop
// steps the server whenever a connection has something for it and at every timed event it has
// (battle steps, lobby timers), and at most 0.1 s apart otherwise.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/tcp.h"
#include "server/clock.h"
#include "server/server.h"

namespace server {

class ServerLoop {
 public:
  // Opens the store and binds the listener; throws (sql::Error, std::runtime_error with the
  // reason) when either fails. Nothing runs until start().
  ServerLoop(Settings settings, const std::string& db_path, net::TcpListenerSettings listen);
  ~ServerLoop();
  ServerLoop(const ServerLoop&) = delete;
  ServerLoop& operator=(const ServerLoop&) = delete;

  // Each connection's summary line as it closes (on the loop thread); the last ones at stop().
  void onSummary(std::function<void(const std::string&)> sink);

  void start();
  // Refuses new connections, kicks every player, closes every connection (each one's summary
  // line is written), stops the password workers and joins the thread. Idempotent; the store is
  // consistent whenever it returns (every change was committed as it was made).
  void stop();

  int port() const { return listener_->port(); }
  bool tls() const { return listener_->tls(); }
  // Runs `fn` on the loop thread between two steps and waits for it: how other threads look at
  // the server while it runs. Runs it at once when the loop is not running.
  void inspect(const std::function<void(Server&)>& fn);

 private:
  void wake();
  void run();

  WallClock clock_;
  std::unique_ptr<Server> server_;
  std::unique_ptr<net::TcpListener> listener_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false, stop_ = false, running_ = false;
  std::vector<std::function<void()>> tasks_;
  std::function<void(const std::string&)> sink_;
  std::thread thread_;
};

}  // namespace server
