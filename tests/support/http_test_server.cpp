/*
 * Serves configured answers over loopback sockets, with one accept thread and one thread per
 * connection. A request is matched to its path's state, its route is copied, and the body goes out
 * in chunks that follow the current byte rate. One mutex guards paths, counters, the connection
 * list and the stop flag; a condition variable wakes paced responses and waiting tests when these
 * change. Stop shuts the sockets down to wake blocked threads, then joins them before it frees
 * what they use.
 */
#include "tests/support/http_test_server.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace naval::testing {

// The connection's own thread closes fd and sets it to -1 under the server's mutex, so Stop cannot
// shut down a descriptor number that has been reused. Once done is set, the accept thread may join
// and drop the entry.
struct HttpTestServer::Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  std::thread thread;
  bool done = false;
};

namespace {

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The caller owns the returned context. Text that does not parse leaves a null certificate or key,
// which ends in the same exception as a pair that OpenSSL refuses.
SSL_CTX* MakeContext(const PemPair& pem) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("test server: no TLS context");
  BIO* certBio = BIO_new_mem_buf(pem.certificate.data(), static_cast<int>(pem.certificate.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  BIO* keyBio = BIO_new_mem_buf(pem.privateKey.data(), static_cast<int>(pem.privateKey.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  const bool ok = cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
  // The context holds its own references, so ours are released on success and failure alike; both
  // calls accept null.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("test server: bad certificate or key");
  }
  return ctx;
}

}  // namespace

HttpTestServer::HttpTestServer(std::optional<PemPair> tls) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that goes away must not end the test process
  if (tls) sslCtx_ = MakeContext(*tls);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("test server: no socket");
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below, so servers in
  // parallel tests do not collide.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because the loop uses the listening socket at once.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() { Stop(); }

// The order matters: the flag and the shutdowns wake the threads, the accept thread is joined so
// that no connection can be added, and then the connection threads are joined. The listening
// socket and TLS context are freed after that, as those threads use them.
void HttpTestServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    // A repeated call, such as the destructor's after an explicit Stop, ends here.
    if (stopping_ && !acceptThread_.joinable()) return;
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    for (auto& c : connections_)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  changed_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  std::list<std::unique_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined outside it: a connection thread needs the mutex for its
    // last step and would deadlock with a join that held it.
    all.swap(connections_);
  }
  for (auto& c : all)
    if (c->thread.joinable()) c->thread.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  if (sslCtx_) SSL_CTX_free(static_cast<SSL_CTX*>(sslCtx_));
  sslCtx_ = nullptr;
}

std::string HttpTestServer::Url(const std::string& path) const {
  return std::string(sslCtx_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

// Replacing a route keeps the path's counters. Responses under way keep the old body alive through
// their shared pointer.
void HttpTestServer::Route(const std::string& path, HttpRoute route) {
  auto body = std::make_shared<const std::string>(std::move(route.body));
  route.body.clear();
  std::lock_guard lock(mutex_);
  auto& p = paths_[path];
  p.route = std::move(route);
  p.body = std::move(body);
}

void HttpTestServer::SetRate(const std::string& path, std::int64_t bytesPerSecond) {
  {
    std::lock_guard lock(mutex_);
    // A path without a route gets a default entry here, so it answers 200 with an empty body from
    // then on.
    auto& p = paths_[path];
    p.route.bytesPerSecond = bytesPerSecond;
    // Paced responses compare this number with the one they last saw, so a bump ends their wait
    // early.
    ++p.rateVersion;
  }
  changed_.notify_all();
}

std::int64_t HttpTestServer::BytesSent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = paths_.find(path);
  return it == paths_.end() ? 0 : it->second.sent;
}

int HttpTestServer::Requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = paths_.find(path);
  return it == paths_.end() ? 0 : it->second.requests;
}

bool HttpTestServer::SendBlocked(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = paths_.find(path);
  return it != paths_.end() && it->second.blocked > 0;
}

bool HttpTestServer::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    // The condition runs unlocked because it may call BytesSent or Requests, which take the same
    // mutex. A change that falls between the test and the wait is missed by the wait, but the 20
    // ms limit picks it up. With a 50 ms timeout and no changes, the waits last about 20, 20 and
    // 10 ms, followed by a last test.
    lock.unlock();
    if (done()) return true;
    lock.lock();
    // Re-tested on every change, and now and then for conditions outside the server.
    if (changed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      return done();
    }
  }
}

void HttpTestServer::Changed() { changed_.notify_all(); }

void HttpTestServer::AcceptLoop() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::list<std::unique_ptr<Connection>> ended;
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      // Taken before the splice, which moves the node into the other list.
      auto next = std::next(it);
      if ((*it)->done) ended.splice(ended.end(), connections_, it);
      it = next;
    }
    // Joining under the lock cannot deadlock: done is set while the mutex is held, so seeing it
    // here means that the thread has taken the mutex for the last time.
    for (auto& c : ended) c->thread.join();  // already at their end
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    // A client accepted while Stop was running is not in the list that Stop shut down, so serving
    // it could block the join for good.
    if (stopping_) {
      ::close(fd);
      return;
    }
    // Small paced chunks leave at once instead of being gathered by the kernel.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The list holds pointers, so the reference that the thread captures stays valid when entries
    // are spliced or swapped.
    auto& c = *connections_.emplace_back(std::make_unique<Connection>());
    c.fd = fd;
    c.thread = std::thread([this, &c] {
      Serve(c);
      // Runs for every return from Serve. The mutex is still held by the accept loop while the
      // thread is being assigned, so done cannot be seen before c.thread is set.
      std::lock_guard done(mutex_);
      if (c.ssl) SSL_free(c.ssl);
      c.ssl = nullptr;
      ::close(c.fd);
      c.fd = -1;
      c.done = true;
    });
  }
}

void HttpTestServer::Serve(Connection& c) {
  if (sslCtx_) {
    c.ssl = SSL_new(static_cast<SSL_CTX*>(sslCtx_));
    SSL_set_fd(c.ssl, c.fd);
    if (SSL_accept(c.ssl) != 1) return;  // e.g. a client that does not trust our CA
  }
  auto readSome = [&](char* buf, int n) -> int {
    return c.ssl ? SSL_read(c.ssl, buf, n) : static_cast<int>(::recv(c.fd, buf, static_cast<std::size_t>(n), 0));
  };
  // Writes everything, noting while the client does not take the bytes.
  auto writeAll = [&](const char* data, std::size_t n, PathState* state) -> bool {
    while (n > 0) {
      pollfd p{c.fd, POLLOUT, 0};
      if (::poll(&p, 1, 0) == 0) {
        if (state) {
          std::lock_guard lock(mutex_);
          ++state->blocked;
        }
        Changed();
        const int r = ::poll(&p, 1, -1);
        if (state) {
          // Lowered before the result is examined, so a failed poll does not leave the count
          // raised.
          std::lock_guard lock(mutex_);
          --state->blocked;
        }
        Changed();
        if (r < 0) return false;
      }
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      const int chunk = static_cast<int>(std::min<std::size_t>(n, 1 << 20));
      const int w = c.ssl ? SSL_write(c.ssl, data, chunk)
                          : static_cast<int>(::send(c.fd, data, static_cast<std::size_t>(chunk), MSG_NOSIGNAL));
      if (w <= 0) return false;
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  };
  // Until the client closes or the server stops.
  auto holdOpen = [&] {
    char sink[512];
    // Input is discarded; the read ends with zero or an error when the client closes or Stop shuts
    // the socket down.
    while (readSome(sink, sizeof sink) > 0) {
    }
  };

  std::string head;
  char buf[4096];
  // The whole head is searched after each read, so a blank line split over two reads is found. A
  // head over 16 KiB drops the connection.
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > 16 * 1024) return;
    const int n = readSome(buf, sizeof buf);
    if (n <= 0) return;
    head.append(buf, static_cast<std::size_t>(n));
  }
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, which gives "/a?x=1" and, without the
  // query, "/a". The method is not looked at.
  const std::size_t sp1 = head.find(' ');
  const std::size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
  if (sp2 == std::string::npos) return;
  std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
  if (auto q = path.find('?'); q != std::string::npos) path.resize(q);

  HttpRoute route;
  PathState* state = nullptr;
  std::shared_ptr<const std::string> bodyShared;
  // The rate the pacing below starts from; a test may change it at any time.
  std::uint64_t rateVersion = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(path);
    if (it == paths_.end()) {
      route.status = 404;
      bodyShared = std::make_shared<const std::string>("not found");
    } else {
      // The pointer stays valid without the lock, as map nodes do not move and paths are not
      // erased; the fields behind it still need the lock.
      state = &it->second;
      route = state->route;
      bodyShared = state->body;
      rateVersion = state->rateVersion;
      ++state->requests;
    }
  }
  // A path known through SetRate alone has no body.
  if (!bodyShared) bodyShared = std::make_shared<const std::string>();
  const std::string& body = *bodyShared;
  Changed();
  if (route.holdHeaders) return holdOpen();

  int status = route.status;
  // A redirect on a route with status 200 goes out as 302, while 307 stays 307.
  if (!route.redirect.empty() && (status < 300 || status > 399)) status = 302;
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  if (route.sendContentLength)
    out += "Content-Length: " + std::to_string(route.contentLength.value_or(static_cast<std::int64_t>(body.size()))) +
           "\r\n";
  if (!route.redirect.empty()) out += "Location: " + route.redirect + "\r\n";
  for (const auto& [name, value] : route.headers) out += name + ": " + value + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!writeAll(out.data(), out.size(), nullptr)) return;

  const std::int64_t size = static_cast<std::int64_t>(body.size());
  std::int64_t sent = 0;
  // Pacing restarts from where the rate last changed.
  auto paceStart = std::chrono::steady_clock::now();
  std::int64_t paceBase = 0;
  while (sent < size) {
    if (route.closeAfter >= 0 && sent >= route.closeAfter) return;
    if (route.holdAfter >= 0 && sent >= route.holdAfter) return holdOpen();
    std::int64_t rate = 0;
    {
      std::unique_lock lock(mutex_);
      if (stopping_) return;
      if (state) {
        // Without a restart the new rate would be applied to bytes already sent: after 1,000,000
        // bytes, a drop to 1,000 per second would put the next chunk 1,000 seconds after the
        // start.
        if (state->rateVersion != rateVersion) {
          rateVersion = state->rateVersion;
          paceStart = std::chrono::steady_clock::now();
          paceBase = sent;
        }
        rate = state->route.bytesPerSecond;
      } else {
        rate = route.bytesPerSecond;
      }
      if (rate > 0) {
        // At 100,000 bytes per second a chunk is 2,000 bytes, so the second one is due 20 ms after
        // the first.
        const auto due = paceStart + std::chrono::microseconds((sent - paceBase) * 1'000'000 / rate);
        // True means a stop or a new rate, so the loop starts over and reads both again; false
        // means the chunk is due.
        if (changed_.wait_until(lock, due, [&] { return stopping_ || (state && state->rateVersion != rateVersion); }))
          continue;
      }
    }
    // About 50 chunks per second. The lower bound keeps rates under 50 moving, since the division
    // gives 0 there.
    std::int64_t chunk = rate > 0 ? std::clamp<std::int64_t>(rate / 50, 1, 64 * 1024) : 256 * 1024;
    chunk = std::min(chunk, size - sent);
    // Trimmed so that the limit is met exactly: with closeAfter 300 the first unpaced chunk of a
    // larger body is 300 bytes, and the next pass returns.
    if (route.closeAfter >= 0) chunk = std::min(chunk, route.closeAfter - sent);
    if (route.holdAfter >= 0) chunk = std::min(chunk, route.holdAfter - sent);
    if (!writeAll(body.data() + sent, static_cast<std::size_t>(chunk), state)) return;
    sent += chunk;
    if (state) {
      {
        std::lock_guard lock(mutex_);
        // Counts bytes handed to the socket, which the client may not have read yet.
        state->sent += chunk;
      }
      Changed();
    }
  }
  // Tells the client that the TLS stream ended in full; a response cut by closeAfter returns
  // earlier and does not send this.
  if (c.ssl) SSL_shutdown(c.ssl);
}

}  // namespace naval::testing
