// TCP and TLS on loopback with real threads and sockets: every wait is on a condition with a
// deadline. Also run under ThreadSanitizer (CTest label "tsan").
#include "net/tcp.h"

#include <gtest/gtest.h>

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/reset.h"
#include "net/app.h"
#include "net/codec.h"
#include "net/event.h"
#include "tests/support/test_pki.h"

namespace {

using engine::Bytes;
using namespace net;
using Steady = std::chrono::steady_clock;

// This bounds only a wait that fails: the helpers below return as soon as their condition holds,
// so a passing test doesn't spend the 20 seconds.
constexpr auto kDeadline = std::chrono::seconds(20);

// Pumps the link on this thread until `done` or the deadline.
bool PumpUntil(ClientLink& link, const std::function<bool()>& done) {
  const auto until = Steady::now() + kDeadline;
  while (!done()) {
    if (Steady::now() > until) return false;
    // The link's socket work runs only inside pump, so this loop drives the connection. Each call
    // gets a deadline just 20 ms ahead, so `done` is asked again soon even when the peer stays
    // silent.
    link.pump(Steady::now() + std::chrono::milliseconds(20));
  }
  return true;
}

// Waits for what another thread finishes (a server end closing after its client gave up).
bool Eventually(const std::function<bool()>& done) {
  const auto until = Steady::now() + kDeadline;
  while (!done()) {
    if (Steady::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// The listener's side as a test sees it: accepted endpoints, and a wait for what they receive.
class Accepted {
 public:
  AcceptHandler handler() {
    return [this](std::shared_ptr<ServerEndpoint> e) {
      // The wake locks mutex_, which isn't recursive, so it is set before the lock below is taken;
      // a wake fired from inside setWake would otherwise deadlock. Setting it before the endpoint
      // is published also means a waiting test never sees an endpoint without its wake.
      e->setWake([this] {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
      });
      std::lock_guard lock(mutex_);
      ends_.push_back(std::move(e));
      cv_.notify_all();
    };
  }
  // The n-th connection (from 0), once accepted.
  std::shared_ptr<ServerEndpoint> at(std::size_t n) {
    std::unique_lock lock(mutex_);
    cv_.wait_until(lock, Steady::now() + kDeadline, [&] { return ends_.size() > n; });
    // The size is tested again because the wait may have ended at the deadline; the caller then
    // gets null instead of an index past the end.
    return ends_.size() > n ? ends_[n] : nullptr;
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return ends_.size();
  }
  // The next message of `e`, or none once it closed or at the deadline. A client link that
  // nothing else pumps is pumped meanwhile, so that it writes.
  std::optional<msg::ClientMessage> next(ServerEndpoint& e, ClientLink* pump = nullptr) {
    const auto until = Steady::now() + kDeadline;
    for (;;) {
      // Receiving comes before the isOpen check, so a message already queued when the connection
      // closed is still handed out.
      auto got = e.receive(1);
      if (!got.empty()) return std::move(got[0]);
      if (!e.isOpen() || Steady::now() > until) return std::nullopt;
      if (pump) {
        // The link writes on this thread, so sleeping on cv_ here would hold back the very frame
        // being waited for. The short pump takes the place of that wait.
        pump->pump(Steady::now() + std::chrono::milliseconds(5));
        continue;
      }
      std::unique_lock lock(mutex_);
      // A wake that comes between receive and taking the lock finds nobody waiting. The 20 ms
      // limit turns such a missed wake into a short delay instead of a wait up to the deadline.
      cv_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  bool waitClosed(ServerEndpoint& e) {
    std::unique_lock lock(mutex_);
    // isOpen is called with mutex_ held and is asked again on each wake. The result is false when
    // the endpoint is still open at the deadline.
    return cv_.wait_until(lock, Steady::now() + kDeadline, [&] { return !e.isOpen(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::shared_ptr<ServerEndpoint>> ends_;
};

class TcpTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::StaticReset::ResetAll(); }
  void TearDown() override { engine::StaticReset::ResetAll(); }

  // Returns once the link is open or closed, or at the deadline, without saying which; callers
  // check isOpen or closeReason themselves.
  std::shared_ptr<ClientLink> Connect(int port, TcpClientSettings s = {}) {
    s.host = s.host.empty() ? "127.0.0.1" : s.host;
    s.port = port;
    auto link = ConnectTcp(s);
    PumpUntil(*link, [&] { return link->isOpen() || link->isClosed(); });
    return link;
  }

  // The accept handler and the wakes capture this object's address. As a fixture member it
  // outlives the listeners, which are locals of the test bodies and join their threads when
  // destroyed.
  Accepted accepted_;
  engine::LogCapture log_;
};

TEST_F(TcpTest, LoopbackCarriesMessagesBothWaysAndAKickArrivesBeforeTheClose) {
  TcpListener listener({}, accepted_.handler());
  EXPECT_FALSE(listener.tls());
  auto link = Connect(listener.port());
  ASSERT_TRUE(link->isOpen()) << link->closeReason();
  EXPECT_EQ(link->peer(), "127.0.0.1:" + std::to_string(listener.port()));

  ASSERT_TRUE(link->sendMessage(msg::Login{msg::kProtocolVersion, "ann", "pw", Bytes{1}}));
  link->send(RemoteCall{5, CallSide::Base, "Recharge", {"coin3"}});
  auto end = accepted_.at(0);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->peer().rfind("127.0.0.1:", 0), 0u);
  auto login = accepted_.next(*end, link.get());
  ASSERT_TRUE(login);
  EXPECT_EQ(std::get<msg::Login>(*login).name, "ann");
  auto call = accepted_.next(*end, link.get());
  ASSERT_TRUE(call);
  EXPECT_EQ(std::get<msg::EntityCall>(*call).method, "Recharge");

  for (std::uint32_t i = 0; i < 100; ++i) ASSERT_TRUE(end->send(msg::TickAck{i}));
  end->send(msg::Kicked{1, "logged in elsewhere"});
  end->close("kicked");
  std::vector<msg::ServerMessage> got;
  PumpUntil(*link, [&] {
    // Messages are taken before isClosed is asked, so those that arrived in the same pump as the
    // close are still counted.
    for (auto& m : link->receive(1000)) got.push_back(std::move(m));
    return link->isClosed();
  });
  for (auto& m : link->receive(1000)) got.push_back(std::move(m));
  // The 100 acks take indexes 0 to 99 and the kick takes index 100, so nothing queued before close
  // was dropped or reordered.
  ASSERT_EQ(got.size(), 101u);
  EXPECT_EQ(std::get<msg::TickAck>(got[99]).seq, 99u);
  EXPECT_EQ(std::get<msg::Kicked>(got[100]).reason, "logged in elsewhere");
  // The reason given to close stays on the server's side; the client sees just the end of the
  // stream and reports that.
  EXPECT_EQ(link->closeReason(), "peer closed");
  EXPECT_EQ(end->closeReason(), "kicked");
}

TEST_F(TcpTest, MalformedOrOversizedFramesCloseTheConnectionWithTheReason) {
  TcpListener listener({}, accepted_.handler());
  struct Case {
    Bytes bytes;
    std::string reason;
  };
  Bytes trailing = codec::EncodeFrame(msg::ClientMessage{msg::Tick{1}});
  trailing.push_back(0);
  // The first four bytes are the body's length, low byte first. A Tick body is 5 bytes, so the
  // frame ends at 4 + 5 = 9; raising the length to 6 takes the extra byte into the frame, and the
  // decoder finds it left over at byte 9.
  trailing[0] += 1;
  const std::vector<Case> cases = {
      {trailing, "malformed frame: at byte 9: bytes follow the message"},
      {Bytes{0x00, 0x00, 0x10, 0x00}, "malformed frame: a frame of 1048580 bytes is above the limit of 65536"},
      {Bytes{0x01, 0x00, 0x00, 0x00, 0x41}, "malformed frame: at byte 4: unknown client message kind"},
  };
  asio::io_context io;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    asio::ip::tcp::socket raw(io);
    raw.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(listener.port())});
    // The second case sends a length and no body: 0x00100000 is 1048576, plus the 4 length bytes
    // makes 1048580. The refusal therefore can't depend on the body arriving.
    asio::write(raw, asio::buffer(cases[i].bytes));
    // Each case opens one connection and waits for it before the next, so the accepted index
    // equals the case index.
    auto end = accepted_.at(i);
    ASSERT_NE(end, nullptr);
    ASSERT_TRUE(accepted_.waitClosed(*end));
    EXPECT_EQ(end->closeReason(), cases[i].reason);
    // The server's end closes the socket: the raw client reads the end of the stream.
    std::error_code ec;
    std::array<char, 16> buffer;
    raw.read_some(asio::buffer(buffer), ec);
    EXPECT_EQ(ec, asio::error::eof);
  }
  EXPECT_TRUE(log_.Contains("closed: malformed frame: at byte 9"));
}

TEST_F(TcpTest, PlainTcpOffLoopbackIsRefusedBeforeAnyConnect) {
  for (const char* host : {"10.1.2.3", "192.0.2.1", "example.com", "::2"}) {
    TcpClientSettings s;
    s.host = host;
    // ConnectTcp is called directly, not through Connect, because the link must already be closed
    // on return, with no pump in between.
    auto link = ConnectTcp(s);
    EXPECT_TRUE(link->isClosed()) << host;
    EXPECT_NE(link->closeReason().find("plain TCP is only for loopback"), std::string::npos) << host;
    link->pump(Steady::now() + std::chrono::hours(1));  // nothing to run: returns at once
  }
  for (const char* host : {"127.0.0.1", "127.8.9.10", "::1", "[::1]", "localhost", "LOCALHOST"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"128.0.0.1", "::ffff:10.0.0.1", "localhost.example", ""})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;

  TcpListenerSettings open;
  // This address listens on every interface, so it doesn't count as loopback and needs TLS.
  open.address = "0.0.0.0";
  EXPECT_THROW(TcpListener(open, accepted_.handler()), std::runtime_error);
  TcpListenerSettings half;
  // The default address is loopback and would do without TLS, yet naming a certificate and no key
  // still throws.
  half.tls_cert_file = "cert.pem";
  EXPECT_THROW(TcpListener(half, accepted_.handler()), std::runtime_error);
}

TEST_F(TcpTest, ConnectionsOverTheLimitAndAFullSendQueueAreClosed) {
  TcpListenerSettings s;
  s.max_connections = 1;
  TcpListener listener(s, accepted_.handler());
  auto first = Connect(listener.port());
  // Waiting for the accept makes sure the first connection holds the single place before the
  // second one tries.
  ASSERT_NE(accepted_.at(0), nullptr);
  auto second = Connect(listener.port());
  // The second client may see its connection open before the server turns it away, so the test
  // waits for the close instead of expecting Connect to fail.
  PumpUntil(*second, [&] { return second->isClosed(); });
  EXPECT_EQ(second->closeReason(), "peer closed");
  EXPECT_EQ(accepted_.count(), 1u);
  EXPECT_TRUE(log_.Contains("1 connections already"));

  // Nothing pumps the first link, so its frames wait in its queue.
  TcpClientSettings small;
  small.max_send_frames = 3;
  first.reset();
  auto link = Connect(listener.port(), small);
  ASSERT_TRUE(link->isOpen()) << link->closeReason();
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(link->sendMessage(msg::Tick{i}));
  // Ticks 0, 1 and 2 fill the three places, as no pump runs to write them. The fourth is refused,
  // and the overflow closes the link instead of dropping one frame.
  EXPECT_FALSE(link->sendMessage(msg::Tick{3}));
  EXPECT_EQ(link->closeReason(), "send queue full");
}

TEST_F(TcpTest, StopClosesEveryConnectionAndJoinsItsThreads) {
  TcpListenerSettings s;
  s.threads = 3;
  auto listener = std::make_unique<TcpListener>(s, accepted_.handler());
  std::vector<std::shared_ptr<ClientLink>> links;
  for (int i = 0; i < 4; ++i) links.push_back(Connect(listener->port()));
  // A client can be open before the server has handed its connection over, so all four are awaited
  // before they are counted.
  for (std::size_t i = 0; i < 4; ++i) ASSERT_NE(accepted_.at(i), nullptr);
  EXPECT_EQ(listener->connectionCount(), 4u);
  listener->stop();
  EXPECT_EQ(listener->connectionCount(), 0u);
  for (auto& link : links) {
    PumpUntil(*link, [&] { return link->isClosed(); });
    EXPECT_EQ(link->closeReason(), "peer closed");
  }
  EXPECT_EQ(accepted_.at(0)->closeReason(), "server stopping");
  listener.reset();  // a second stop, from the destructor, does nothing
}

class TlsTest : public TcpTest {
 protected:
  TcpListener Listen() {
    TcpListenerSettings s;
    s.tls_cert_file = pki_.certFile();
    s.tls_key_file = pki_.keyFile();
    // TcpListener can't be copied or moved; returning the temporary directly builds it in the
    // caller's variable.
    return TcpListener(s, accepted_.handler());
  }
  naval::testing::TestPki pki_;
};

TEST_F(TlsTest, TheTestCaConnectsByNameAndByAddress) {
  TcpListener listener = Listen();
  EXPECT_TRUE(listener.tls());
  for (const char* name : {"localhost", "127.0.0.1"}) {
    TcpClientSettings s;
    s.tls = true;
    s.tls_ca_file = pki_.caFile();
    s.tls_server_name = name;
    auto link = Connect(listener.port(), s);
    ASSERT_TRUE(link->isOpen()) << name << ": " << link->closeReason();
    link->sendMessage(msg::Tick{7});
    auto end = accepted_.at(accepted_.count() - 1);
    auto tick = accepted_.next(*end, link.get());
    ASSERT_TRUE(tick) << name;
    EXPECT_EQ(std::get<msg::Tick>(*tick).seq, 7u);
    end->send(msg::TickAck{7});
    std::vector<msg::ServerMessage> got;
    PumpUntil(*link, [&] {
      got = link->receive(1);
      return !got.empty();
    });
    ASSERT_EQ(got.size(), 1u);
  }
}

TEST_F(TlsTest, AWrongCaOrHostNameIsRefused) {
  TcpListener listener = Listen();
  naval::testing::TestPki other("another CA");
  struct Case {
    std::string ca;
    std::string name;
  };
  // The first case has a right name under the wrong CA; the other two have the right CA and a name
  // or address the certificate doesn't carry. Each check must therefore refuse on its own.
  for (const Case& c :
       {Case{other.caFile(), "localhost"}, Case{pki_.caFile(), "ships.example"}, Case{pki_.caFile(), "127.0.0.2"}}) {
    TcpClientSettings s;
    s.tls = true;
    s.tls_ca_file = c.ca;
    s.tls_server_name = c.name;
    auto link = Connect(listener.port(), s);
    EXPECT_FALSE(link->isOpen()) << c.name;
    EXPECT_NE(link->closeReason().find("TLS handshake failed: certificate verify failed"), std::string::npos)
        << c.name << ": " << link->closeReason();
  }
  // The client gives up first; its server end closes on the alert it sent.
  EXPECT_TRUE(Eventually([&] { return listener.connectionCount() == 0; }))
      << "the refused handshakes closed their server ends too";

  // Plain TCP to the TLS port gets no further than the handshake.
  auto plain = Connect(listener.port());
  // For a plain client the link is open once TCP connects; the close comes later, when its bytes
  // fail as a TLS handshake.
  ASSERT_TRUE(plain->isOpen());
  plain->sendMessage(msg::Tick{1});
  PumpUntil(*plain, [&] { return plain->isClosed(); });
  EXPECT_TRUE(plain->isClosed());
  // This covers the three refused clients as well: the accept handler doesn't run for a connection
  // whose handshake failed.
  EXPECT_EQ(accepted_.count(), 0u);

  TcpClientSettings missing;
  missing.tls = true;
  missing.tls_ca_file = "/nonexistent/ca.pem";
  EXPECT_NE(ConnectTcp(missing)->closeReason().find("the TLS settings do not load"), std::string::npos);
}

// The threaded client over TCP: the client thread runs the socket and the logic step, the main
// thread applies and delivers. Its clock runs ten times real time, so the tick comes soon.
TEST_F(TcpTest, ThreadedClientLogsInTicksAndUploadsWhileOnlyTheMainThreadTouchesEntities) {
  TcpListener listener({}, accepted_.handler());
  std::atomic<bool> stop{false};
  std::atomic<int> moves{0};
  std::thread server([&] {
    auto end = accepted_.at(0);
    if (!end) return;
    while (!stop) {
      // No link is passed because the client's own thread runs its socket. An empty result, from a
      // close or the deadline, ends this thread's loop.
      auto m = accepted_.next(*end);
      if (!m) break;
      if (std::holds_alternative<msg::Login>(*m)) {
        end->send(msg::LoginOk{9, 99});
        end->send(msg::Create{3, "Account", true, {{"name", "ann"}}});
      } else if (auto* tick = std::get_if<msg::Tick>(&*m)) {
        end->send(msg::TickAck{tick->seq});
      } else if (std::holds_alternative<msg::Move>(*m)) {
        ++moves;
      }
    }
  });

  const std::thread::id main = std::this_thread::get_id();
  std::atomic<int> made_elsewhere{0};
  App::RegisterEntityType("Account", [&](std::int32_t id) {
    if (std::this_thread::get_id() != main) ++made_elsewhere;
    return std::make_unique<Entity>(id, "Account");
  });
  std::atomic<int> updates_on_client_thread{0};
  int owner = 0;
  Event::registerIn("updatePlayer", {&owner, "Avatar"}, "updatePlayer", [&](const engine::Vector3& p) {
    if (std::this_thread::get_id() != main) ++updates_on_client_thread;
    // The player is null until the server's Create has been applied, so early updates do nothing;
    // the main loop keeps firing the event for that reason.
    if (Entity* me = App::player()) me->position(p);
  });
  int xintiao = 0;
  // The counter is a plain int, unlike the atomics above, because out events are delivered on the
  // main thread, which also reads it.
  Event::registerOut("xintiao", {&owner, "MyEnvironment"}, "xintiao", [&](int) { ++xintiao; });

  App::Settings s;
  s.port = listener.port();
  const auto start = Steady::now();
  // A tenth of a real second reads as one second. `start` is captured by value, so the clock
  // doesn't depend on this local.
  s.clock = [start] { return 10 * std::chrono::duration<double>(Steady::now() - start).count(); };
  App::Create(s);
  Event::fireIn("login", {"ann", "pw", Bytes{}});
  const auto until = Steady::now() + kDeadline;
  // The loop needs all three signs: the login went through, a position reached the server as a
  // Move, and the out event came back to this thread.
  while ((!App::connected() || moves == 0 || xintiao == 0) && Steady::now() < until) {
    App::physicsStep();
    Event::fireIn("updatePlayer", {engine::Vector3(1, 2, 3)});
    std::this_thread::yield();
  }
  EXPECT_TRUE(App::threadRunning());
  EXPECT_TRUE(App::connected());
  EXPECT_GT(updates_on_client_thread.load(), 0);
  EXPECT_GT(moves.load(), 0);
  EXPECT_GT(xintiao, 0);
  EXPECT_EQ(made_elsewhere.load(), 0);

  // The handler holds references to locals of this test and is registered under the address of
  // `owner`, so it is removed before they go out of scope.
  Event::deregisterIn(&owner);
  // Destroying the client ends its connection, which lets the server thread's `next` return empty,
  // so the join below can finish.
  App::Destroy();
  EXPECT_FALSE(App::threadRunning());
  stop = true;
  ASSERT_TRUE(accepted_.waitClosed(*accepted_.at(0)));
  server.join();
}

}  // namespace
