/*
 * Carries client and server message frames over TCP, plain on loopback or under TLS. Both ends
 * share Conn, which keeps its phase and queues under a mutex and does its socket work on a strand:
 * Send queues encoded frames that Write drains, while ReadHeader, OnHeader and OnBody fill the
 * queue that Receive empties. A close runs from Close to StartClose, through Linger where the peer
 * can still be reached, to Shut. A client link has no thread and gets its socket work done inside
 * pump; a listener runs its own threads and hands a connection to the accept handler before
 * reading from it.
 */
#include "net/tcp.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <cctype>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/log.h"
#include "net/codec.h"

namespace net {
namespace {

using asio::ip::tcp;
using Steady = std::chrono::steady_clock;

constexpr std::string_view kChannel = "net";
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// A closing connection writes what is queued for this long, then waits as long for the peer's
// end before the socket goes.
constexpr auto kFlushTimeout = std::chrono::seconds(2);
constexpr auto kLingerTimeout = std::chrono::milliseconds(500);
// Caps how many queued frames one gathered write takes; the rest follow in the next.
constexpr std::size_t kFramesPerWrite = 64;

// Turns "[::1]" into "::1", because the resolver and make_address take the bare address. Other
// hosts pass unchanged.
std::string Unbracket(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

bool IsLoopback(const asio::ip::address& a) {
  if (a.is_v4()) return a.to_v4().is_loopback();
  const asio::ip::address_v6 v6 = a.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).is_loopback();
  return v6.is_loopback();
}

std::string PeerName(const tcp::endpoint& ep) {
  const std::string port = std::to_string(ep.port());
  return ep.address().is_v6() ? "[" + ep.address().to_string() + "]:" + port : ep.address().to_string() + ":" + port;
}

void UseModernTls(asio::ssl::context& ctx) {
  ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_compression);
  // Client and server contexts both come through here; a peer that offers nothing newer than TLS
  // 1.1 fails the handshake.
  SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
}

// A plain socket, or TLS over one.
class Stream {
 public:
  // With TLS, plain_ is still constructed but stays unused; the connection then lives in the
  // socket inside tls_.
  Stream(const asio::any_io_executor& ex, asio::ssl::context* tls) : plain_(ex) {
    if (tls) tls_.emplace(ex, *tls);
  }
  // The TCP socket in either case, so connecting, socket options, shutdown and close act below the
  // TLS layer.
  tcp::socket& socket() { return tls_ ? tls_->next_layer() : plain_; }
  asio::ssl::stream<tcp::socket>* tls() { return tls_ ? &*tls_ : nullptr; }

  // async_read completes only when the whole buffer is filled or an error ends it, so handlers
  // never see part of a header or body.
  template <class Buffers, class Handler>
  void read(const Buffers& b, Handler&& h) {
    if (tls_)
      asio::async_read(*tls_, b, std::forward<Handler>(h));
    else
      asio::async_read(plain_, b, std::forward<Handler>(h));
  }
  // One async_write may consist of several socket writes, so a second must not start before the
  // first completes; Conn::writing_ sees to that.
  template <class Buffers, class Handler>
  void write(const Buffers& b, Handler&& h) {
    if (tls_)
      asio::async_write(*tls_, b, std::forward<Handler>(h));
    else
      asio::async_write(plain_, b, std::forward<Handler>(h));
  }

 private:
  tcp::socket plain_;
  std::optional<asio::ssl::stream<tcp::socket>> tls_;
};

// max_in_frame bounds a frame as announced by its header, before its body is read. max_received
// counts decoded messages that wait for Receive.
struct Limits {
  std::size_t max_in_frame;
  std::size_t max_send_frames;
  std::size_t max_send_bytes;
  std::size_t max_received;
};

// One connection's frames, either way: `In` is what it reads, `Out` what it writes. Socket work
// runs on the strand; the public members are safe from any thread.
template <class In, class Out>
class Conn : public std::enable_shared_from_this<Conn<In, Out>> {
 public:
  // Phases only move forward. Close may skip Open when the connection ends while still connecting,
  // and Closed is set by Shut alone.
  enum class Phase { Connecting, Open, Closing, Closed };

  // `io` is kept alive as long as the connection: a server's endpoint may outlive its listener.
  Conn(std::shared_ptr<asio::io_context> io, asio::any_io_executor strand, asio::ssl::context* tls, Limits limits)
      : io_(std::move(io)), strand_(strand), stream_(strand, tls), timer_(strand), limits_(limits) {}

  Stream& stream() { return stream_; }
  asio::steady_timer& timer() { return timer_; }
  const asio::any_io_executor& strand() const { return strand_; }

  void setPeer(std::string peer) {
    std::lock_guard lock(mutex_);
    peer_ = std::move(peer);
  }
  std::string peer() const {
    std::lock_guard lock(mutex_);
    return peer_;
  }
  // Takes no lock, so it must be called before any work on the connection starts. Shut runs the
  // function once.
  void onClosed(std::function<void()> fn) { on_closed_ = std::move(fn); }

  // On the strand, once connected (and through the TLS handshake): open for sending; reading
  // starts with Opened, which a server calls once its accept handler has the endpoint.
  bool MarkOpen() {
    {
      std::lock_guard lock(mutex_);
      // Fails if the connection was closed during the connect or handshake, so a late success
      // cannot reopen it.
      if (phase_ != Phase::Connecting) return false;
      phase_ = Phase::Open;
    }
    opened_ = true;
    // Ends the connect or handshake timeout; the same timer later serves the flush and linger
    // waits.
    timer_.cancel();
    return true;
  }
  void Opened() {
    // A client gets here without MarkOpen, so both steps happen at once; a server has called it in
    // Hand and only starts reading now.
    if (!opened_ && !MarkOpen()) return;
    ReadHeader();
  }

  // False means that nothing was queued. An unencodable message leaves the connection open, while
  // a full queue closes it. Encoding happens before the lock is taken, so other callers do not
  // wait for it.
  bool Send(const Out& message) {
    engine::Bytes frame;
    try {
      codec::Encode(message, frame);
    } catch (const codec::EncodeError& e) {
      engine::Log::Error(kChannel, peer() + ": " + codec::KindName(message) + " not sent: " + e.what());
      return false;
    }
    bool full = false;
    {
      std::lock_guard lock(mutex_);
      if (phase_ != Phase::Open) return false;
      // Frames being written still count, as OnWritten removes them only afterwards. With a limit
      // of 100 bytes and 90 queued, a frame of 10 fits and one of 11 closes the connection.
      if (out_.size() >= limits_.max_send_frames || out_bytes_ + frame.size() > limits_.max_send_bytes) {
        full = true;
      } else {
        out_bytes_ += frame.size();
        out_.push_back(std::move(frame));
        // Only the first frame after an idle spell starts Write; while writing_ is set, the
        // running chain picks up later frames itself.
        if (!writing_) {
          writing_ = true;
          asio::post(strand_, [self = this->shared_from_this()] { self->Write(); });
        }
        return true;
      }
    }
    // Close locks mutex_ again and the mutex is not recursive, so this waits until the block above
    // has released it.
    if (full) Close("send queue full");
    return false;
  }

  // Does not look at the phase: messages that arrived before a close can still be taken after it.
  std::vector<In> Receive(std::size_t max) {
    std::lock_guard lock(mutex_);
    std::vector<In> out;
    while (!in_.empty() && out.size() < max) {
      out.push_back(std::move(in_.front()));
      in_.pop_front();
    }
    return out;
  }

  bool IsOpen() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::Open;
  }
  // True from the moment Close is called, even while queued frames are still being written.
  bool IsClosed() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::Closing || phase_ == Phase::Closed;
  }
  std::string Reason() const {
    std::lock_guard lock(mutex_);
    return reason_;
  }
  void SetWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }
  // A message arrived or the connection closed since the last call.
  bool TakeNews() { return news_.exchange(false); }

  // Closes at once, without writing what waits.
  void Abort(std::string_view why) {
    // Close posts StartClose first and Shut follows on the same strand, cutting any flush or
    // linger short. This also works when the connection is already closing.
    Close(why);
    asio::post(strand_, [self = this->shared_from_this()] { self->Shut(); });
  }

  void Close(std::string_view why, bool malformed = false) {
    std::string who;
    {
      std::lock_guard lock(mutex_);
      // The first close wins: later calls change neither the reason nor the log.
      if (phase_ == Phase::Closing || phase_ == Phase::Closed) return;
      phase_ = Phase::Closing;
      reason_ = std::string(why);
      who = peer_;
    }
    const std::string line = who + ": closed: " + std::string(why);
    if (malformed)
      engine::Log::Warning(kChannel, line);
    else
      engine::Log::Info(kChannel, line);
    // Callers may be on any thread, so the socket work moves to the strand; the captured pointer
    // keeps the connection alive until it runs.
    asio::post(strand_, [self = this->shared_from_this()] { self->StartClose(); });
    Wake();
  }

 private:
  void Wake() {
    news_ = true;
    // The callback is copied under the lock and called outside it, since it may call Receive or
    // Send, which take the same mutex.
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      wake = wake_;
    }
    if (wake) wake();
  }

  bool Closing() const {
    std::lock_guard lock(mutex_);
    // Used only after reading or writing has begun, when Connecting is already past, so anything
    // but Open means closing or closed.
    return phase_ != Phase::Open;
  }

  // Begins the read loop: header, body, then the next header. One read is pending at a time,
  // because all of them share buffer_.
  void ReadHeader() {
    reading_ = true;
    buffer_.resize(codec::kHeaderSize);
    stream_.read(asio::buffer(buffer_),
                 asio::bind_executor(strand_, [self = this->shared_from_this()](std::error_code ec, std::size_t) {
                   self->OnHeader(ec);
                 }));
  }

  void OnHeader(std::error_code ec) {
    reading_ = false;
    if (ec) return ReadFailed(ec);
    std::string error;
    const auto length =
        codec::FrameLength(std::span(buffer_).template first<codec::kHeaderSize>(), limits_.max_in_frame, error);
    if (!length) {
      // While closing, incoming bytes are only drained; without a usable length the next frame
      // cannot be found, so the socket goes now.
      if (Closing()) return Shut();
      return Close("malformed frame: " + error, true);
    }
    reading_ = true;
    // The length includes the header. Growing the buffer keeps the header bytes in front, so the
    // decoder later gets the complete frame.
    buffer_.resize(*length);
    stream_.read(asio::buffer(buffer_.data() + codec::kHeaderSize, *length - codec::kHeaderSize),
                 asio::bind_executor(
                     strand_, [self = this->shared_from_this()](std::error_code e, std::size_t) { self->OnBody(e); }));
  }

  void OnBody(std::error_code ec) {
    reading_ = false;
    if (ec) return ReadFailed(ec);
    if (Closing()) return ReadHeader();  // a closing connection reads until the peer's end, for nothing
    auto decoded = [&] {
      if constexpr (std::is_same_v<In, msg::ClientMessage>)
        return codec::DecodeClient(buffer_);
      else
        return codec::DecodeServer(buffer_);
    }();
    if (!decoded) return Close("malformed frame: " + decoded.error, true);
    bool full = false;
    {
      std::lock_guard lock(mutex_);
      // Reading does not pause for a slow taker, so this limit is what bounds the queue: one
      // message too many closes the connection.
      if (in_.size() >= limits_.max_received)
        full = true;
      else
        in_.push_back(std::move(*decoded.message));
    }
    if (full) return Close("receive queue full");
    // Called after the message is queued and the lock released, so a woken taker finds it.
    Wake();
    ReadHeader();
  }

  void ReadFailed(std::error_code ec) {
    // Set before Close, so that StartClose skips flushing and lingering towards a peer that is
    // gone.
    peer_ended_ = true;
    if (Closing()) return Shut();
    // A TLS peer that ends its TCP side without a TLS shutdown, as Linger does, shows up as
    // stream_truncated, so it counts as an ordinary end.
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
      Close("peer closed");
    else
      Close("read failed: " + ec.message());
  }

  void Write() {
    std::vector<asio::const_buffer> buffers;
    {
      std::lock_guard lock(mutex_);
      // The chain ends here and the next Send starts a new one. If a close was waiting for the
      // queue to empty, Linger takes over.
      if (out_.empty()) {
        writing_ = false;
        if (phase_ == Phase::Closing) asio::post(strand_, [self = this->shared_from_this()] { self->Linger(); });
        return;
      }
      // With 150 frames queued the writes take 64, 64 and 22. Send may append meanwhile, since
      // push_back on a deque leaves references to its elements valid.
      const std::size_t n = std::min(out_.size(), kFramesPerWrite);
      for (std::size_t i = 0; i < n; ++i) buffers.push_back(asio::buffer(out_[i]));
    }
    stream_.write(buffers,
                  asio::bind_executor(strand_, [self = this->shared_from_this(), n = buffers.size()](
                                                   std::error_code ec, std::size_t) { self->OnWritten(ec, n); }));
  }

  void OnWritten(std::error_code ec, std::size_t n) {
    {
      std::lock_guard lock(mutex_);
      // Shut may have emptied the queue during the write, hence the check for empty.
      for (std::size_t i = 0; i < n && !out_.empty(); ++i) {
        out_bytes_ -= out_.front().size();
        out_.pop_front();
      }
    }
    if (ec) {
      {
        std::lock_guard lock(mutex_);
        writing_ = false;
        out_.clear();
        out_bytes_ = 0;
      }
      peer_ended_ = true;
      if (Closing()) return Shut();
      return Close("write failed: " + ec.message());
    }
    // Continues with frames queued during the write, or ends the chain.
    Write();
  }

  // On the strand: write what is queued (for a while), then end our side and wait for the peer's.
  void StartClose() {
    // Without a finished handshake, a present peer and an open socket there is nobody to flush to.
    if (!opened_ || peer_ended_ || !stream_.socket().is_open()) return Shut();
    bool writing;
    {
      std::lock_guard lock(mutex_);
      writing = writing_;
    }
    // If a write chain is running, Write calls Linger once the queue is empty; the timer only
    // limits how long that may take.
    if (!writing) return Linger();
    timer_.expires_after(kFlushTimeout);
    timer_.async_wait(asio::bind_executor(strand_, [self = this->shared_from_this()](std::error_code ec) {
      if (!ec) self->Shut();
    }));
  }

  void Linger() {
    // StartClose and the end of the write chain can both lead here for one close; only the first
    // has an effect.
    if (lingering_) return;
    lingering_ = true;
    if (peer_ended_) return Shut();
    std::error_code ignored;
    // Ends only our sending side. Closing a socket with unread input can make TCP reset the
    // connection, and the peer might then lose the last frames, such as a Kicked.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Setting a new expiry cancels the flush wait, whose handler then gets an error and does not
    // call Shut.
    timer_.expires_after(kLingerTimeout);
    timer_.async_wait(asio::bind_executor(strand_, [self = this->shared_from_this()](std::error_code ec) {
      if (!ec) self->Shut();
    }));
    // The peer's end is noticed only by a read; one already pending will do, and a second would
    // share its buffer.
    if (!reading_) ReadHeader();
  }

  void Shut() {
    {
      std::lock_guard lock(mutex_);
      // Timers, failed reads and Abort can all end here; the first does the work.
      if (phase_ == Phase::Closed) return;
      phase_ = Phase::Closed;
      out_.clear();
      out_bytes_ = 0;
    }
    std::error_code ignored;
    timer_.cancel();
    // Closing the socket cancels pending operations. Their handlers come back with an error and
    // find the phase already Closed.
    stream_.socket().close(ignored);
    // Runs without mutex_ held, because the listener's function takes the listener's own mutex.
    if (on_closed_) on_closed_();
    Wake();
  }

  std::shared_ptr<asio::io_context> io_;
  asio::any_io_executor strand_;
  Stream stream_;
  asio::steady_timer timer_;
  Limits limits_;
  // Strand only.
  engine::Bytes buffer_;
  // Set once by MarkOpen and never reset, so StartClose can tell a connection that was up from one
  // that never got there.
  bool opened_ = false;
  // True while a read is pending, so that Linger does not start a second.
  bool reading_ = false;
  bool peer_ended_ = false;
  bool lingering_ = false;
  std::function<void()> on_closed_;

  mutable std::mutex mutex_;
  Phase phase_ = Phase::Connecting;
  std::string reason_;
  std::string peer_;
  std::deque<engine::Bytes> out_;
  std::size_t out_bytes_ = 0;
  // True from the post in Send until Write finds the queue empty or a write fails.
  bool writing_ = false;
  std::deque<In> in_;
  std::function<void()> wake_;
  // Set by Wake and cleared by TakeNews. It lets pump notice news that came before it started to
  // wait.
  std::atomic<bool> news_{false};
};

using ClientConn = Conn<msg::ServerMessage, msg::ClientMessage>;
using ServerConn = Conn<msg::ClientMessage, msg::ServerMessage>;

// --- Client ---

class TcpClientLink final : public ClientLink {
 public:
  using ClientLink::close;

  // Refused before any socket is made.
  TcpClientLink(std::string peer, std::string refusal) : peer_(std::move(peer)), refusal_(std::move(refusal)) {
    engine::Log::Warning(kChannel, peer_ + ": not connecting: " + refusal_);
  }

  // The members are built in declaration order, and work_ and resolver_ need *io_, so io_ has to
  // stay declared before them. The work guard keeps the io_context from stopping when it is
  // briefly idle between pumps.
  TcpClientLink(const TcpClientSettings& s, std::unique_ptr<asio::ssl::context> tls)
      : peer_(s.host + ":" + std::to_string(s.port)),
        io_(std::make_shared<asio::io_context>(1)),
        work_(asio::make_work_guard(*io_)),
        tls_(std::move(tls)),
        resolver_(*io_) {
    conn_ = std::make_shared<ClientConn>(
        io_, asio::make_strand(*io_), tls_.get(),
        Limits{codec::kMaxServerFrame, s.max_send_frames, s.max_send_bytes, s.max_received});
    conn_->setPeer(peer_);
    Start(s);
  }

  // Nothing else can pump a link being destroyed: run its last handlers here, so that none
  // keeps the connection (and with it the io_context) alive.
  ~TcpClientLink() override {
    // A refused link has no connection, io_context or resolver; a null conn_ marks that state
    // throughout this class.
    if (!conn_) return;
    conn_->Abort("the link was dropped");
    // Without the guard, run_for returns as soon as the last handler is done; one second is the
    // most it waits.
    work_.reset();
    resolver_->cancel();
    // A stopped io_context would make run_for return without running anything.
    io_->restart();
    io_->run_for(std::chrono::seconds(1));
  }

  bool isOpen() const override { return conn_ && conn_->IsOpen(); }
  bool sendMessage(const msg::ClientMessage& message) override { return conn_ && conn_->Send(message); }
  std::vector<msg::ServerMessage> receive(std::size_t max) override {
    return conn_ ? conn_->Receive(max) : std::vector<msg::ServerMessage>{};
  }
  bool isClosed() const override { return !conn_ || conn_->IsClosed(); }
  std::string closeReason() const override { return conn_ ? conn_->Reason() : refusal_; }
  void close(std::string_view reason) override {
    if (conn_) conn_->Close(reason);
  }
  std::string peer() const override { return peer_; }

  // Resolving, connecting, reading, writing and the timeouts of this link progress only on the
  // thread that calls this.
  void pump(Clock::time_point deadline) override {
    if (!conn_) return;
    // Runs what is ready without waiting. The news and interrupt flags stay set, so the next
    // waiting pump returns at once.
    if (deadline <= Clock::now()) {
      io_->poll();
      return;
    }
    // Tested before the first wait, so earlier news or an earlier interrupt is not missed. If
    // there is news, the interrupt is not even looked at and stays for the next pump.
    while (!conn_->TakeNews() && !interrupted_.exchange(false)) {
      // Zero means the deadline passed without a handler; the clock check also ends the loop when
      // handlers keep coming.
      if (io_->run_one_until(deadline) == 0 || Clock::now() >= deadline) break;
    }
  }
  void interrupt() override {
    // Flag first, then an empty handler: it makes a blocked run_one_until return, and the loop
    // then sees the flag.
    interrupted_ = true;
    if (io_) asio::post(*io_, [] {});
  }
  void setWake(std::function<void()> wake) override {
    if (conn_) conn_->SetWake(std::move(wake));
  }

 private:
  void Start(const TcpClientSettings& s) {
    const std::string host = Unbracket(s.host);
    const bool plain = tls_ == nullptr;
    // The name the certificate must match; tls_server_name replaces the host for this purpose but
    // not for resolving.
    std::string name = s.tls_server_name.empty() ? host : s.tls_server_name;
    if (!plain) {
      SSL* ssl = conn_->stream().tls()->native_handle();
      std::error_code ec;
      // An IP address is matched against the certificate's IP entries. A name is matched as a host
      // and also sent as server name indication, which allows only DNS names.
      asio::ip::make_address(name, ec);
      if (!ec) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
      } else {
        SSL_set1_host(ssl, name.c_str());
        SSL_set_tlsext_host_name(ssl, name.c_str());
      }
      conn_->stream().tls()->set_verify_mode(asio::ssl::verify_peer | asio::ssl::verify_fail_if_no_peer_cert);
    }
    std::weak_ptr<ClientConn> weak = conn_;
    conn_->timer().expires_after(kConnectTimeout);
    // The timer was built on the strand, so its handler runs there. It may already be queued
    // without an error when MarkOpen cancels the timer, hence the IsOpen check.
    conn_->timer().async_wait([weak](std::error_code ec) {
      if (auto c = weak.lock(); c && !ec && !c->IsOpen()) c->Close("no connection within 10 s");
    });
    resolver_->async_resolve(
        host, std::to_string(s.port),
        asio::bind_executor(
            conn_->strand(), [conn = conn_, plain, host](std::error_code ec, tcp::resolver::results_type results) {
              // A close or timeout during the lookup has already run its course; going on would
              // open a socket for a closed connection.
              if (conn->IsClosed()) return;
              if (ec) return conn->Close("cannot resolve " + host + ": " + ec.message());
              // ConnectTcp accepted "localhost" by name only, so a plain connection checks here
              // what it resolved to and tries loopback endpoints alone.
              std::vector<tcp::endpoint> endpoints;
              for (const auto& r : results)
                if (!plain || IsLoopback(r.endpoint().address())) endpoints.push_back(r.endpoint());
              if (endpoints.empty()) return conn->Close("plain TCP is only for loopback; " + host + " is not");
              asio::async_connect(
                  conn->stream().socket(), endpoints,
                  asio::bind_executor(conn->strand(), [conn, plain](std::error_code e, const tcp::endpoint& ep) {
                    if (conn->IsClosed()) return;
                    if (e) return conn->Close("connect failed: " + e.message());
                    std::error_code ignored;
                    conn->stream().socket().set_option(tcp::no_delay(true), ignored);
                    // From here on logs show the address really reached; the link's own peer()
                    // keeps the configured host and port.
                    conn->setPeer(PeerName(ep));
                    if (plain) return conn->Opened();
                    conn->stream().tls()->async_handshake(
                        asio::ssl::stream_base::client, asio::bind_executor(conn->strand(), [conn](std::error_code he) {
                          if (conn->IsClosed()) return;
                          if (he) return conn->Close("TLS handshake failed: " + he.message());
                          conn->Opened();
                        }));
                  }));
            }));
  }

  std::string peer_;
  std::string refusal_;
  std::shared_ptr<asio::io_context> io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::unique_ptr<asio::ssl::context> tls_;
  std::optional<tcp::resolver> resolver_;
  std::shared_ptr<ClientConn> conn_;
  std::atomic<bool> interrupted_{false};
};

// --- Server ---

class TcpEndpoint final : public ServerEndpoint {
 public:
  explicit TcpEndpoint(std::shared_ptr<ServerConn> conn) : conn_(std::move(conn)) {}
  // The server let go of the connection without closing it.
  ~TcpEndpoint() override { conn_->Close("dropped by the server"); }

  std::uint64_t id() const override { return id_; }
  std::string peer() const override { return conn_->peer(); }
  std::vector<msg::ClientMessage> receive(std::size_t max) override { return conn_->Receive(max); }
  bool send(const msg::ServerMessage& message) override { return conn_->Send(message); }
  bool isOpen() const override { return conn_->IsOpen(); }
  std::string closeReason() const override { return conn_->Reason(); }
  void close(std::string_view reason) override { conn_->Close(reason); }
  void setWake(std::function<void()> wake) override { conn_->SetWake(std::move(wake)); }

 private:
  std::shared_ptr<ServerConn> conn_;
  std::uint64_t id_ = NextEndpointId();
};

}  // namespace

// Looks nothing up: apart from "localhost" in any letter case, a name counts as not loopback,
// whatever it would resolve to.
bool IsLoopbackHost(std::string_view host) {
  std::string h = Unbracket(host);
  // tolower is undefined for negative values, so each character goes through unsigned char.
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
  if (h == "localhost") return true;
  std::error_code ec;
  const asio::ip::address a = asio::ip::make_address(h, ec);
  return !ec && IsLoopback(a);
}

// Returns before anything is connected; the attempt advances in pump. Refused settings give a link
// that is closed from the start and carries the reason, not an exception or null.
std::shared_ptr<ClientLink> ConnectTcp(const TcpClientSettings& settings) {
  const std::string peer = settings.host + ":" + std::to_string(settings.port);
  if (!settings.tls && !IsLoopbackHost(settings.host)) {
    return std::make_shared<TcpClientLink>(peer,
                                           "plain TCP is only for loopback addresses; " + settings.host + " needs TLS");
  }
  std::unique_ptr<asio::ssl::context> tls;
  if (settings.tls) {
    try {
      tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
      UseModernTls(*tls);
      // Without a CA file the server's certificate is checked against OpenSSL's default locations.
      if (settings.tls_ca_file.empty())
        tls->set_default_verify_paths();
      else
        tls->load_verify_file(settings.tls_ca_file);
    } catch (const std::exception& e) {
      return std::make_shared<TcpClientLink>(peer, std::string("the TLS settings do not load: ") + e.what());
    }
  }
  return std::make_shared<TcpClientLink>(settings, std::move(tls));
}

// The listener's threads all run io, and each connection has its own strand there. The mutex
// guards live, next and stopped, which those threads share with callers of stop and
// connectionCount.
struct TcpListener::Impl {
  TcpListenerSettings settings;
  AcceptHandler accept;
  std::shared_ptr<asio::io_context> io = std::make_shared<asio::io_context>();
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(*io)};
  std::unique_ptr<asio::ssl::context> tls;
  tcp::acceptor acceptor{*io};
  int port = 0;
  std::vector<std::thread> threads;

  std::mutex mutex;
  // Weak, so that the table does not keep connections alive. An entry is removed when Shut runs
  // the onClosed function.
  std::map<std::uint64_t, std::weak_ptr<ServerConn>> live;
  std::uint64_t next = 0;
  bool stopped = false;

  void Accept() {
    // The new socket gets a strand of its own, so handlers of one connection never overlap while
    // different connections run in parallel.
    acceptor.async_accept(asio::make_strand(*io), [this](std::error_code ec, tcp::socket socket) {
      if (ec) {
        // A pending accept ends with this error when the acceptor is closed, which is no reason to
        // try again.
        if (ec == asio::error::operation_aborted) return;
        engine::Log::Warning(kChannel, "listener: accept failed: " + ec.message());
        return Accept();
      }
      Take(std::move(socket));
      Accept();
    });
  }

  void Take(tcp::socket socket) {
    std::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    const std::string peer = ec ? std::string("unknown peer") : PeerName(remote);
    socket.set_option(tcp::no_delay(true), ec);
    const asio::any_io_executor strand = socket.get_executor();
    auto conn = std::make_shared<ServerConn>(
        io, strand, tls.get(),
        Limits{codec::kMaxClientFrame, settings.max_send_frames, settings.max_send_bytes, settings.max_received});
    conn->setPeer(peer);
    // The accepted socket carries the same strand that the connection was built with, so its
    // handlers stay on it.
    conn->stream().socket() = std::move(socket);
    {
      // One section with Stop's look at `live`: a connection is either seen there or refused.
      std::lock_guard lock(mutex);
      if (stopped) return;
      // Connections in their handshake count, and so do closing ones until Shut, which can be 2 s
      // of flushing plus 0.5 s of lingering. A refused socket closes as conn goes out of scope.
      if (live.size() >= settings.max_connections) {
        engine::Log::Warning(kChannel, "listener: " + peer + " refused: " + std::to_string(settings.max_connections) +
                                           " connections already");
        return;
      }
      const std::uint64_t key = ++next;
      live.emplace(key, conn);
      conn->onClosed([this, key] {
        std::lock_guard relock(mutex);
        live.erase(key);
      });
    }
    // The accept handler does not run on the connection's strand, so the work moves there first.
    asio::dispatch(strand, [this, conn] { Start(conn); });
  }

  void Start(const std::shared_ptr<ServerConn>& conn) {
    if (!tls) return Hand(conn);
    // The setting may be fractional: 2.5 becomes 2500 ms in the clock's own ticks.
    conn->timer().expires_after(
        std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(settings.handshake_seconds)));
    conn->timer().async_wait([conn](std::error_code e) {
      if (!e && !conn->IsOpen()) conn->Close("no TLS handshake in time");
    });
    conn->stream().tls()->async_handshake(asio::ssl::stream_base::server, [this, conn](std::error_code e) {
      // The timeout or Stop may have closed the connection already; that reason stands.
      if (conn->IsClosed()) return;
      if (e) return conn->Close("TLS handshake failed: " + e.message());
      Hand(conn);
    });
  }

  // The server gets its endpoint before the first message can arrive.
  void Hand(const std::shared_ptr<ServerConn>& conn) {
    // The order matters: Open lets the accept handler send at once, and reading starts only after
    // it has had the chance to set its wake. If the handler keeps no copy of the endpoint, its
    // destructor closes the connection when this returns.
    if (!conn->MarkOpen()) return;
    auto endpoint = std::make_shared<TcpEndpoint>(conn);
    engine::Log::Debug(kChannel, "listener: accepted " + endpoint->peer());
    if (accept) accept(endpoint);
    conn->Opened();
  }

  void Stop() {
    std::vector<std::shared_ptr<ServerConn>> open;
    {
      std::lock_guard lock(mutex);
      // Makes a repeated stop harmless, such as the destructor's after an explicit one.
      if (stopped && threads.empty()) return;
      stopped = true;
      // Strong references are collected under the lock but closed outside it, as Close runs the
      // wake callback, which might ask this listener for its connectionCount.
      for (auto& [key, weak] : live)
        if (auto c = weak.lock()) open.push_back(std::move(c));
    }
    asio::post(*io, [this] {
      std::error_code ignored;
      acceptor.close(ignored);
    });
    for (auto& c : open) c->Close("server stopping");
    open.clear();
    // Without the guard, run() returns once no work is left, so the joins wait for the closing
    // connections to finish.
    work.reset();
    for (std::thread& t : threads) {
      if (t.get_id() == std::this_thread::get_id()) {
        engine::Log::Error(kChannel, "listener: stop called on its own thread; not joined");
        t.detach();
      } else {
        t.join();
      }
    }
    threads.clear();
  }
};

// Settings, TLS files and the bind are checked before any thread starts, and each failure throws.
// Threads come last because destroying a joinable std::thread would terminate the process.
TcpListener::TcpListener(TcpListenerSettings settings, AcceptHandler accept) : impl_(std::make_unique<Impl>()) {
  Impl& im = *impl_;
  im.settings = std::move(settings);
  im.accept = std::move(accept);
  const TcpListenerSettings& s = im.settings;
  std::error_code ec;
  const asio::ip::address address = asio::ip::make_address(Unbracket(s.address), ec);
  if (ec) throw std::runtime_error("listen address \"" + s.address + "\" is not an IP address");
  // Either file name alone turns TLS on, so a forgotten one is reported below and does not lead to
  // plain TCP.
  const bool tls = !s.tls_cert_file.empty() || !s.tls_key_file.empty();
  if (!tls && !IsLoopback(address)) {
    throw std::runtime_error("plain TCP is only for loopback addresses; listening on " + s.address +
                             " needs a TLS certificate and key");
  }
  if (tls) {
    if (s.tls_cert_file.empty() || s.tls_key_file.empty())
      throw std::runtime_error("TLS needs both a certificate and a key file");
    try {
      im.tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
      UseModernTls(*im.tls);
      im.tls->use_certificate_chain_file(s.tls_cert_file);
      im.tls->use_private_key_file(s.tls_key_file, asio::ssl::context::pem);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("the TLS certificate or key does not load: ") + e.what());
    }
  }
  const tcp::endpoint at(address, static_cast<unsigned short>(s.port));
  try {
    im.acceptor.open(at.protocol());
    // Lets a restarted server bind again while connections of the previous run are still in
    // TIME_WAIT.
    im.acceptor.set_option(tcp::acceptor::reuse_address(true));
    im.acceptor.bind(at);
    im.acceptor.listen();
  } catch (const std::system_error& e) {
    throw std::runtime_error("cannot listen on " + PeerName(at) + ": " + e.code().message());
  }
  // Read back from the socket, because port 0 lets the system choose one.
  im.port = im.acceptor.local_endpoint().port();
  im.Accept();
  for (int i = 0; i < std::max(1, s.threads); ++i) im.threads.emplace_back([&im] { im.io->run(); });
}

TcpListener::~TcpListener() { stop(); }

int TcpListener::port() const { return impl_->port; }

bool TcpListener::tls() const { return impl_->tls != nullptr; }

// Counts the same entries as the connection limit, including those in a handshake or still
// closing.
std::size_t TcpListener::connectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->live.size();
}

void TcpListener::stop() { impl_->Stop(); }

}  // namespace net
