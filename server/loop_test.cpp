// The server behind its TCP/TLS listener on the wall clock, in this process and as the
// `naval-server` executable: real threads and sockets on loopback, every wait on a condition with
// a deadline. The in-process ones also run under ThreadSanitizer (CTest label "tsan").
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "engine/log.h"
#include "net/tcp.h"
#include "server/catalog.h"
#include "server/child_line.h"
#include "server/login_codes.h"
#include "server/loop.h"
#include "server/options.h"
#include "tests/support/test_pki.h"

namespace server {
namespace {

namespace msg = net::msg;
using engine::Value;
using Steady = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(30);

// --- Command line ---

TEST(ServerOptions, DefaultsAndEachFlag) {
  auto r = ParseServerOptions({"--db", "a.db"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->listen.address, "127.0.0.1");
  EXPECT_EQ(r.options->listen.port, 20013);
  EXPECT_EQ(r.options->db_path, "a.db");
  EXPECT_EQ(r.options->settings.battle_seconds, Settings{}.battle_seconds);

  r = ParseServerOptions({"--listen", "[::1]:0", "--db", "b.db", "--seed", "9", "--bots", "2", "--battle-seconds",
                          "30", "--fast", "--respawn-seconds", "0.5"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->listen.address, "::1");
  EXPECT_EQ(r.options->listen.port, 0);
  const Settings& s = r.options->settings;
  EXPECT_EQ(s.seed, 9u);
  EXPECT_EQ(s.bot_count, 2);
  EXPECT_EQ(s.battle_seconds, 30.0);  // a flag wins over --fast whatever the order
  EXPECT_EQ(s.respawn_delay, 0.5);
  EXPECT_EQ(s.crate_interval, FastSettings().crate_interval);
  // --fast keeps what play needs: real password hashing off the loop, durable commits.
  EXPECT_EQ(s.scrypt_n, Settings{}.scrypt_n);
  EXPECT_GT(s.hash_threads, 0u);
  EXPECT_TRUE(s.durable_sync);

  r = ParseServerOptions({"--listen", "10.1.2.3:20013", "--db", "c.db", "--tls-cert", "c.pem", "--tls-key", "k.pem"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->listen.tls_cert_file, "c.pem");
  EXPECT_TRUE(ParseServerOptions({"--help"}).options->help);
}

TEST(ServerOptions, Refusals) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "--db"},
      {{"--db"}, "--db"},
      {{"--db", "a.db", "--listen", "0.0.0.0:20013"}, "needs TLS"},
      {{"--db", "a.db", "--listen", "192.168.1.5:20013"}, "needs TLS"},
      {{"--db", "a.db", "--listen", "example.com:20013"}, "needs TLS"},
      {{"--db", "a.db", "--tls-cert", "c.pem"}, "go together"},
      {{"--db", "a.db", "--tls-key", "k.pem"}, "go together"},
      {{"--db", "a.db", "--listen", "127.0.0.1"}, "HOST:PORT"},
      {{"--db", "a.db", "--listen", "127.0.0.1:65536"}, "HOST:PORT"},
      {{"--db", "a.db", "--listen", "::1:20013"}, "HOST:PORT"},
      {{"--db", "a.db", "--listen", "127.0.0.1:x"}, "HOST:PORT"},
      {{"--db", "a.db", "--bots", "6"}, "--bots"},
      {{"--db", "a.db", "--bots", "1.5"}, "--bots"},
      {{"--db", "a.db", "--battle-seconds", "0"}, "--battle-seconds"},
      {{"--db", "a.db", "--respawn-seconds", "-1"}, "--respawn-seconds"},
      {{"--db", "a.db", "--crate-seconds", "nan"}, "--crate-seconds"},
      {{"--db", "a.db", "--seed", "-1"}, "--seed"},
      {{"--db", "a.db", "--port", "1"}, "unknown argument --port"},
  };
  for (const auto& c : cases) {
    const auto r = ParseServerOptions(c.args);
    EXPECT_FALSE(r.options) << c.says;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

// --- A client over TCP ---

class Client {
 public:
  explicit Client(net::TcpClientSettings settings) : link_(net::ConnectTcp(settings)) {}

  net::ClientLink& link() { return *link_; }
  // Waits (with the deadline) for the connection to open first.
  bool send(msg::ClientMessage m) {
    const auto deadline = Steady::now() + kDeadline;
    while (!link_->isOpen() && !link_->isClosed() && Steady::now() < deadline)
      link_->pump(Steady::now() + std::chrono::milliseconds(20));
    return link_->sendMessage(m);
  }
  // Pumps until a message satisfies `want` (kept in `seen`) or the link closes, with a deadline.
  const msg::ServerMessage* until(const std::function<bool(const msg::ServerMessage&)>& want) {
    const auto deadline = Steady::now() + kDeadline;
    for (;;) {
      for (msg::ServerMessage& m : link_->receive(1000)) {
        seen.push_back(std::move(m));
        if (want(seen.back())) return &seen.back();
      }
      if (link_->isClosed() || Steady::now() > deadline) return nullptr;
      link_->pump(Steady::now() + std::chrono::milliseconds(20));
    }
  }
  template <class T>
  const T* until() {
    const msg::ServerMessage* m = until([](const msg::ServerMessage& m) { return std::holds_alternative<T>(m); });
    return m ? &std::get<T>(*m) : nullptr;
  }
  const msg::Call* untilCall(const std::string& method) {
    const msg::ServerMessage* m = until([&](const msg::ServerMessage& m) {
      return std::holds_alternative<msg::Call>(m) && std::get<msg::Call>(m).method == method;
    });
    return m ? &std::get<msg::Call>(*m) : nullptr;
  }
  bool closes() {
    const auto deadline = Steady::now() + kDeadline;
    while (!link_->isClosed() && Steady::now() < deadline) {
      for (msg::ServerMessage& m : link_->receive(1000)) seen.push_back(std::move(m));
      link_->pump(Steady::now() + std::chrono::milliseconds(20));
    }
    for (msg::ServerMessage& m : link_->receive(1000)) seen.push_back(std::move(m));
    return link_->isClosed();
  }
  // Logs in and returns the id of the account entity it is shown.
  std::int32_t login(const std::string& name, const std::string& password) {
    send(msg::Login{1, name, password, {}});
    const msg::ServerMessage* created = until([](const msg::ServerMessage& m) {
      return std::holds_alternative<msg::LoginFailed>(m) || std::holds_alternative<msg::Create>(m);
    });
    if (!created || !std::holds_alternative<msg::Create>(*created)) return 0;
    return std::get<msg::Create>(*created).id;
  }

  std::vector<msg::ServerMessage> seen;

 private:
  std::shared_ptr<net::ClientLink> link_;
};

net::TcpClientSettings To(int port) {
  net::TcpClientSettings c;
  c.host = "127.0.0.1";
  c.port = port;
  return c;
}

std::string TempDir(const char* tag) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("naval-server-" + std::string(tag) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

class Lines {
 public:
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> get() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

net::TcpListenerSettings Loopback() {
  net::TcpListenerSettings l;
  l.address = "127.0.0.1";
  l.port = 0;
  return l;
}

// Two players log in over loopback TCP, one buys a pack and leaves; stopping the loop kicks the
// other with "server stopping", closes its connection and writes one summary line for each.
TEST(ServerLoop, ServesOverTcpAndStopsCleanly) {
  const std::string dir = TempDir("loop");
  Lines lines;
  Settings settings = FastSettings();
  settings.hash_threads = 1;  // as the executable runs it: checks off the loop thread
  ServerLoop loop(settings, dir + "/store.db", Loopback());
  loop.onSummary(lines.sink());
  loop.start();
  ASSERT_GT(loop.port(), 0);
  EXPECT_FALSE(loop.tls());

  Client a(To(loop.port())), b(To(loop.port()));
  const std::int32_t account = a.login("alice", "pw-a");
  ASSERT_NE(account, 0);
  ASSERT_NE(b.login("bob", "pw-b"), 0);
  a.send(net::RemoteCall{account, net::CallSide::Base, "Recharge", {Value("coin2")}});
  ASSERT_NE(a.untilCall("onRecharge"), nullptr);
  a.send(msg::Tick{7});
  const auto* ack = a.until<msg::TickAck>();
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->seq, 7u);
  catalog::Pack pack;
  ASSERT_TRUE(catalog::FindPack("coin2", pack));
  const std::int32_t paid = settings.start_cash_1 + pack.silver;
  std::int32_t cash = 0;
  loop.inspect([&](Server& s) { cash = s.findAccount("alice")->row.cash_1; });
  EXPECT_EQ(cash, paid);
  a.link().close();

  // The closed connection's line comes as soon as the loop notices it.
  const auto deadline = Steady::now() + kDeadline;
  while (lines.get().empty() && Steady::now() < deadline) {
    a.link().pump(Steady::now() + std::chrono::milliseconds(10));  // the close is the link's own I/O
    b.link().pump(Steady::now() + std::chrono::milliseconds(10));
  }
  ASSERT_EQ(lines.get().size(), 1u);
  EXPECT_NE(lines.get()[0].find("alice"), std::string::npos) << lines.get()[0];

  loop.stop();
  const auto* kicked = b.until<msg::Kicked>();
  ASSERT_NE(kicked, nullptr);
  EXPECT_EQ(kicked->code, codes::kServerStopping);
  EXPECT_TRUE(b.closes());
  const auto all = lines.get();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[1].find("bob"), std::string::npos) << all[1];
  EXPECT_NE(all[1].find("server stopping"), std::string::npos) << all[1];
  loop.stop();  // again: nothing more happens
  EXPECT_EQ(lines.get().size(), 2u);

  // What was confirmed is in the store for the next run.
  {
    ServerLoop again(settings, dir + "/store.db", Loopback());
    again.start();
    Client c(To(again.port()));
    ASSERT_NE(c.login("alice", "pw-a"), 0);
    const auto* refresh = c.untilCall("onResouceRefresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->args.at(0), Value(paid));
  }
  std::filesystem::remove_all(dir);
}

// A TLS listener on loopback serves a client that trusts its CA; listening off loopback
// without TLS is refused before anything is bound.
TEST(ServerLoop, TlsAndTheLoopbackRule) {
  const std::string dir = TempDir("tls");
  naval::testing::TestPki pki;
  net::TcpListenerSettings listen = Loopback();
  listen.tls_cert_file = pki.certFile();
  listen.tls_key_file = pki.keyFile();
  ServerLoop loop(FastSettings(), dir + "/store.db", listen);
  loop.start();
  EXPECT_TRUE(loop.tls());
  net::TcpClientSettings to = To(loop.port());
  to.tls = true;
  to.tls_ca_file = pki.caFile();
  to.tls_server_name = "localhost";
  Client c(to);
  EXPECT_NE(c.login("carol", "pw-c"), 0);
  loop.stop();

  net::TcpListenerSettings open = Loopback();
  open.address = "0.0.0.0";
  EXPECT_THROW(ServerLoop(FastSettings(), dir + "/other.db", open), std::runtime_error);
  std::filesystem::remove_all(dir);
}

// --- The executable ---

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Spawn(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    std::string exe = NAVAL_SERVER_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

int WaitExit(pid_t pid) {
  int status = 0;
  const auto deadline = Steady::now() + kDeadline;
  while (Steady::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// `naval-server` on a free loopback port: a player logs in; SIGTERM kicks it, prints its
// connection's summary line and exits 0; a second run on the same store knows the account.
TEST(NavalServer, RunsUntilSigtermAndPrintsEachConnection) {
  const std::string dir = TempDir("exe");
  const std::string db = dir + "/store.db";
  for (int run = 0; run < 2; ++run) {
    Child child = Spawn({"--listen", "127.0.0.1:0", "--db", db, "--fast"});
    ASSERT_GT(child.pid, 0);
    const auto banner = testing::ReadChildLine(child.out, 30);
    ASSERT_TRUE(banner) << "no banner";
    int port = 0;
    ASSERT_EQ(std::sscanf(banner->c_str(), "naval-server: listening on 127.0.0.1:%d", &port), 1) << *banner;
    {
      Client c(To(port));
      const std::int32_t account = c.login("dave", "pw-d");
      ASSERT_NE(account, 0);
      if (run == 0) {
        c.send(net::RemoteCall{account, net::CallSide::Base, "LevelComplete", {Value(2)}});
        ASSERT_NE(c.untilCall("onLevelComplete"), nullptr);
      } else {
        // The mission paid in the first run is only confirmed again.
        c.send(net::RemoteCall{account, net::CallSide::Base, "LevelComplete", {Value(2)}});
        ASSERT_NE(c.untilCall("onLevelComplete"), nullptr);
        for (const auto& m : c.seen)
          if (const auto* call = std::get_if<msg::Call>(&m)) {
            EXPECT_NE(call->method, "onResouceChange");
          }
      }
      kill(child.pid, SIGTERM);
      const auto* kicked = c.until<msg::Kicked>();
      ASSERT_NE(kicked, nullptr);
      EXPECT_EQ(kicked->code, codes::kServerStopping);
    }
    std::vector<std::string> out;
    while (auto line = testing::ReadChildLine(child.out, 30)) out.push_back(*line);
    close(child.out);
    EXPECT_EQ(WaitExit(child.pid), 0);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], "naval-server: SIGTERM, stopping");
    EXPECT_NE(out[1].find("dave"), std::string::npos) << out[1];
    EXPECT_EQ(out.back(), "naval-server: stopped (connections: 1)");
  }
  std::filesystem::remove_all(dir);
}

TEST(NavalServer, RefusesPlainTcpOffLoopbackAndBadStores) {
  Child child = Spawn({"--listen", "0.0.0.0:0", "--db", "/nonexistent/x.db"});
  ASSERT_GT(child.pid, 0);
  close(child.out);
  EXPECT_EQ(WaitExit(child.pid), 2);
  child = Spawn({"--listen", "127.0.0.1:0", "--db", "/nonexistent/dir/x.db"});
  close(child.out);
  EXPECT_EQ(WaitExit(child.pid), 1);
}

}  // namespace
}  // namespace server
