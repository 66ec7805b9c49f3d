// Load clients on one development server over loopback TCP: each client is the real codec and
// TCP transport on a thread of its own; it connects, logs in as a new account (salted scrypt,
// the server's play settings) and then ticks every 100 ms, spread evenly over the clients.
// Counters: login time from connect to LoginOk, and tick round trip (Tick sent to TickAck
// taken), p50 and p99 in ms.
//
// The server runs in this process behind the TCP listener on its own threads (listener, loop,
// password workers), with a store in a fresh temporary folder. NAVAL_BENCH_SERVER=HOST:PORT
// points the clients at a `naval-server` running elsewhere instead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/tcp.h"
#include "server/clock.h"
#include "server/server.h"

namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kTickRounds = 30;
constexpr auto kTickPeriod = 100ms;

// The server library as a process would host it: a loop thread that steps it whenever a
// connection has news, and at least every millisecond for timers and finished password checks.
class Host {
 public:
  explicit Host(const std::string& db) : server_(server::Settings{}, db, clock_) {
    net::TcpListenerSettings ls;
    ls.address = "127.0.0.1";
    ls.port = 0;
    listener_ = std::make_unique<net::TcpListener>(ls, [this](std::shared_ptr<net::ServerEndpoint> ep) {
      ep->setWake([this] { wake(); });
      server_.accept(std::move(ep));
      wake();
    });
    loop_ = std::thread([this] { run(); });
  }
  ~Host() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    loop_.join();
    server_.shutdown();
    listener_->stop();
  }
  int port() const { return listener_->port(); }

 private:
  void wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    cv_.notify_one();
  }
  void run() {
    for (;;) {
      server_.step();
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, 1ms, [&] { return woken_ || stop_; });
      if (stop_) return;
      woken_ = false;
    }
  }

  server::WallClock clock_;
  server::Server server_;
  std::unique_ptr<net::TcpListener> listener_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false, stop_ = false;
  std::thread loop_;
};

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

struct Result {
  double login_ms = -1;
  std::vector<double> ticks;
  std::string failure;
};

// Pumps the link until `done` says so (given each message), it closes or `deadline` passes.
template <class Done>
bool PumpUntil(net::ClientLink& link, Steady::time_point deadline, Done done) {
  for (;;) {
    for (net::msg::ServerMessage& m : link.receive(256))
      if (done(m)) return true;
    if (link.isClosed() || Steady::now() >= deadline) return false;
    link.pump(deadline);
  }
}

void LoadClient(const std::string& host, int port, const std::string& name, Steady::time_point ticks_from,
                Steady::duration offset, Result& out) {
  net::TcpClientSettings settings;
  settings.host = host;
  settings.port = port;
  const auto start = Steady::now();
  std::shared_ptr<net::ClientLink> link = net::ConnectTcp(settings);
  const auto give_up = start + 60s;
  while (!link->isOpen() && !link->isClosed() && Steady::now() < give_up) link->pump(Steady::now() + 10ms);
  if (!link->isOpen()) {
    out.failure = "no connection: " + link->closeReason();
    return;
  }
  link->sendMessage(net::msg::Login{net::msg::kProtocolVersion, name, "load-password", {}});
  std::string refused;
  const bool ok = PumpUntil(*link, give_up, [&](const net::msg::ServerMessage& m) {
    if (std::holds_alternative<net::msg::LoginOk>(m)) return true;
    if (const auto* f = std::get_if<net::msg::LoginFailed>(&m)) refused = "login refused with " + std::to_string(f->code);
    return !refused.empty();
  });
  if (!ok || !refused.empty()) {
    out.failure = refused.empty() ? "no login answer: " + link->closeReason() : refused;
    return;
  }
  out.login_ms = Ms(Steady::now() - start);
  // Everyone ticks from the same start, each at its own offset in the period; a late login
  // joins at its next slot.
  auto first = ticks_from + offset;
  while (first < Steady::now()) first += kTickPeriod;
  for (std::uint32_t seq = 1; seq <= kTickRounds; ++seq) {
    PumpUntil(*link, first + kTickPeriod * (seq - 1), [](const auto&) { return false; });
    const auto sent = Steady::now();
    link->sendMessage(net::msg::Tick{seq});
    const bool acked = PumpUntil(*link, sent + 10s, [&](const net::msg::ServerMessage& m) {
      const auto* ack = std::get_if<net::msg::TickAck>(&m);
      return ack != nullptr && ack->seq == seq;
    });
    if (!acked) {
      out.failure = "tick " + std::to_string(seq) + " unanswered: " + link->closeReason();
      return;
    }
    out.ticks.push_back(Ms(Steady::now() - sent));
  }
  link->close("done");
}

void BM_LoopbackLoadClients(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  std::string host = "127.0.0.1";
  int port = 0;
  std::unique_ptr<Host> server;
  std::filesystem::path dir;
  if (const char* external = std::getenv("NAVAL_BENCH_SERVER")) {
    const std::string s = external;
    const auto colon = s.rfind(':');
    host = s.substr(0, colon);
    port = std::stoi(s.substr(colon + 1));
  } else {
    dir = std::filesystem::temp_directory_path() /
          ("naval-load-bench-" + std::to_string(::getpid()) + "-" + std::to_string(clients));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    server = std::make_unique<Host>((dir / "accounts.db").string());
    port = server->port();
  }
  std::vector<Result> results(static_cast<std::size_t>(clients));
  for (auto _ : state) {
    std::vector<std::thread> threads;
    // Ticks start once every login could plausibly be through; a slow login only shifts its own.
    const auto ticks_from = Steady::now() + 2s + std::chrono::milliseconds(40 * clients);
    const std::string run = std::to_string(::getpid()) + "x" + std::to_string(clients);
    for (int i = 0; i < clients; ++i) {
      const auto offset = kTickPeriod * i / clients;
      threads.emplace_back(LoadClient, host, port, "load" + run + "n" + std::to_string(i), ticks_from, offset,
                           std::ref(results[static_cast<std::size_t>(i)]));
    }
    for (auto& t : threads) t.join();
  }
  std::vector<double> logins, ticks;
  int failed = 0;
  std::string first_failure;
  for (const Result& r : results) {
    if (!r.failure.empty()) {
      if (failed++ == 0) first_failure = r.failure;
      continue;
    }
    logins.push_back(r.login_ms);
    ticks.insert(ticks.end(), r.ticks.begin(), r.ticks.end());
  }
  server.reset();
  if (!dir.empty()) std::filesystem::remove_all(dir);
  if (failed > 0) {
    state.SkipWithError((std::to_string(failed) + " clients failed; first: " + first_failure).c_str());
    return;
  }
  state.counters["login_p50_ms"] = Percentile(logins, 0.50);
  state.counters["login_p99_ms"] = Percentile(logins, 0.99);
  state.counters["tick_p50_ms"] = Percentile(ticks, 0.50);
  state.counters["tick_p99_ms"] = Percentile(ticks, 0.99);
  state.counters["ticks"] = static_cast<double>(ticks.size());
}

BENCHMARK(BM_LoopbackLoadClients)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
