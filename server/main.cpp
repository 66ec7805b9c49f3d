// naval-server: the development game server behind a TCP (or TLS) listener. Runs until SIGTERM
// or SIGINT, then kicks every player, closes every connection and exits; every change was
// committed to the store as it was made, so a kill -9 loses nothing that was confirmed.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/log.h"
#include "server/loop.h"
#include "server/options.h"

int main(int argc, char** argv) {
  const auto parsed = server::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "naval-server: %s\n%s", parsed.error.c_str(), server::ServerUsage().c_str());
    return 2;
  }
  const server::ServerOptions& o = *parsed.options;
  if (o.help) {
    std::fputs(server::ServerUsage().c_str(), stdout);
    return 0;
  }

  // The signals are taken by sigwait below; every thread started from here on has them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  engine::Log::SetStderr(true, engine::LogLevel::Info);

  std::unique_ptr<server::ServerLoop> loop;
  try {
    loop = std::make_unique<server::ServerLoop>(o.settings, o.db_path, o.listen);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "naval-server: cannot start: %s\n", e.what());
    return 1;
  }
  std::size_t connections = 0;
  loop->onSummary([&connections](const std::string& line) {
    ++connections;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  loop->start();
  const std::string host = o.listen.address.find(':') != std::string::npos ? "[" + o.listen.address + "]" : o.listen.address;
  std::printf("naval-server: listening on %s:%d (%s), store %s\n", host.c_str(), loop->port(),
              loop->tls() ? "TLS" : "plain TCP", o.db_path.c_str());
  std::fflush(stdout);

  int sig = 0;
  while (sigwait(&stop_signals, &sig) != 0) {
  }
  std::printf("naval-server: %s, stopping\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
  std::fflush(stdout);
  loop->stop();
  std::printf("naval-server: stopped (connections: %zu)\n", connections);
  return 0;
}
