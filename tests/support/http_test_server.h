#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests and benchmarks: POSIX sockets, one
// thread per connection, one response per connection (then it closes). Each path is configured
// with what it answers and how (status, headers, body, declared length, byte rate, closing or
// going silent part-way, redirect); the body bytes sent per path are counted. With a key and
// certificate it speaks HTTPS through OpenSSL instead.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/test_ca.h"

namespace naval::testing {

struct HttpRoute {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  // The Content-Length sent; the body's size when unset.
  std::optional<std::int64_t> contentLength{};
  // Without a Content-Length the body ends where the connection does.
  bool sendContentLength = true;
  // Body bytes per second; 0 sends as fast as the client reads.
  std::int64_t bytesPerSecond = 0;
  // Drops the connection once this many body bytes are out (-1: never).
  std::int64_t closeAfter = -1;
  // Goes silent once this many body bytes are out, keeping the connection open (-1: never).
  std::int64_t holdAfter = -1;
  // Sends nothing at all, not even the status line, and keeps the connection open.
  bool holdHeaders = false;
  // A Location to send; the status becomes 302 unless it is a 3xx already.
  std::string redirect{};
};

class HttpTestServer {
 public:
  // Listens on a free port of 127.0.0.1; HTTPS when `tls` is given.
  explicit HttpTestServer(std::optional<PemPair> tls = std::nullopt);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Closes every connection and joins every thread.
  void Stop();

  int port() const { return port_; }
  // "http(s)://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  // Unknown paths answer 404.
  void Route(const std::string& path, HttpRoute route);
  // Changes a route's byte rate, also for responses under way.
  void SetRate(const std::string& path, std::int64_t bytesPerSecond);

  // Body bytes sent for the path, over all its responses.
  std::int64_t BytesSent(const std::string& path) const;
  // Requests received for the path.
  int Requests(const std::string& path) const;
  // True while a response on the path has bytes to send that the client does not take (its
  // socket buffers are full: the client stopped reading).
  bool SendBlocked(const std::string& path) const;
  // Waits until `done` holds, re-tested whenever the server's counters change; false at the deadline.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct PathState {
    HttpRoute route;  // its body moved to `body`, shared by every response
    std::shared_ptr<const std::string> body;
    std::int64_t sent = 0;
    int requests = 0;
    int blocked = 0;  // responses currently blocked
    std::uint64_t rateVersion = 0;
  };
  struct Connection;

  void AcceptLoop();
  void Serve(Connection& c);
  void Changed();

  int listenFd_ = -1;
  int port_ = 0;
  void* sslCtx_ = nullptr;  // SSL_CTX*
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, PathState> paths_;
  std::list<std::unique_ptr<Connection>> connections_;
  bool stopping_ = false;
};

}  // namespace naval::testing
