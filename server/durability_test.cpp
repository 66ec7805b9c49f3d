#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "server/child_line.h"
#include "server/login_codes.h"
#include "server/server_test_fixture.h"

namespace server::testing {
namespace {

using engine::Value;

std::string TempDb(const char* tag) {
  const auto dir = std::filesystem::temp_directory_path() / ("naval-server-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / (std::string(tag) + ".db");
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  return path.string();
}

class Durability : public ServerFixture {
 protected:
  // Runs `script` in a child process on the store at db_path; once it has written its line the
  // child goes on stepping its server until it is killed with SIGKILL. Returns the line.
  std::string killAfter(const std::function<std::string()>& script) {
    server.reset();
    clients.clear();
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      const std::string line = script() + "\n";
      if (write(fds[1], line.data(), line.size()) < 0) _exit(2);
      for (;;) run(0.1);
    }
    close(fds[1]);
    const std::optional<std::string> said = ReadChildLine(fds[0], 60.0);
    const bool told = said.has_value();
    const std::string line = said.value_or("");
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    EXPECT_TRUE(told) << "child exit status " << WEXITSTATUS(status);
    EXPECT_TRUE(WIFSIGNALED(status));
    return line;
  }
};

// A child server confirms a purchase, a mission and a ship and is killed (SIGKILL) in the middle
// of a battle; a second one is killed just after confirming a purchase into a connection that
// dies with it. The store opened again has every confirmed change, the account logs in again
// to the lobby, and the purchase sent again is confirmed without a second credit.
TEST_F(Durability, NothingConfirmedIsLostWhenTheServerIsKilled) {
  settings.durable_sync = true;
  settings.battle_seconds = 1e6;
  db_path = TempDb("kill");
  const std::string battle = killAfter([&] {
    TestClient& c = registered("u1", "Keeper");
    c.base("Recharge", {Value("coin4")});
    c.base("LevelComplete", {Value(1)});
    run(0.1);
    c.base("buyShip", {Value("ship_ca_02"), Value(0)});
    run(0.1);
    const ShipRecord* ship = row("u1").shipOfType("ship_ca_02");
    if (!ship || c.count("onLevelComplete") != 1 || !c.last("onCreateAvatarResult")) _exit(3);
    c.base("selectAvatarGame", {Value(ship->dbid)});
    run(0.1);
    c.base("paidui");
    run(settings.match_wait + settings.start_delay + 1.0);
    if (server->battleCount() != 1) _exit(4);
    return "cash " + std::to_string(row("u1").cash_1) + " energy " + std::to_string(row("u1").energy);
  });
  int cash = 0, energy = 0;
  ASSERT_EQ(std::sscanf(battle.c_str(), "cash %d energy %d", &cash, &energy), 2) << battle;
  {
    TestClient& c = lobby("u1");
    ASSERT_EQ(c.playerType(), "Account");
    const AccountRow r = stored("u1");
    EXPECT_EQ(r.cash_1, cash);
    EXPECT_EQ(r.cash_1, settings.start_cash_1 + 65000 + 500 - 8000);
    EXPECT_EQ(r.missions, (std::set<std::int32_t>{1}));
    EXPECT_NE(r.shipOfType("ship_ca_02"), nullptr);
    EXPECT_TRUE(r.registered);
    EXPECT_EQ(r.energy, energy);
    EXPECT_EQ(r.stats.season, 0);  // the battle never ended
  }

  const std::string purchase = killAfter([&] {
    TestClient& c = lobby("u1");
    c.base("Recharge", {Value("coin1")});
    run(0.05);
    return "cash " + std::to_string(row("u1").cash_1);
  });
  ASSERT_EQ(std::sscanf(purchase.c_str(), "cash %d", &cash), 1) << purchase;
  TestClient& c = lobby("u1");
  EXPECT_EQ(stored("u1").cash_1, cash);
  EXPECT_EQ(cash, settings.start_cash_1 + 65000 + 500 - 8000 + 5000);
  c.base("Recharge", {Value("coin1")});
  run(0.1);
  ASSERT_NE(c.last("onResouceChange"), nullptr);
  EXPECT_EQ(c.last("onResouceChange")->args, (net::Args{Value(0), Value(0), Value("Rechargecoin1")}));
  EXPECT_EQ(stored("u1").cash_1, cash);
  std::filesystem::remove_all(std::filesystem::path(db_path).parent_path());
}

// A flood of logins with wrong passwords, checked on worker threads: every attempt is
// answered (wrong password or busy), the account is as it was, and a player in the lobby has
// its heartbeat answered in the very step it arrives throughout.
TEST_F(Durability, ALoginFloodChangesNothingAndDoesNotStallTheLoop) {
  settings.hash_threads = 2;
  settings.max_pending_logins = 8;
  settings.idle_timeout = 1e9;  // simulated time runs far ahead of the real threads here
  settings.scrypt_n = 1 << 12;
  settings.scrypt_r = 8;
  TestClient& player = lobby("victim");
  // The lobby helper stepped the server; with worker threads the login completes on its own.
  const auto login_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (player.player == 0 && std::chrono::steady_clock::now() < login_deadline) {
    std::this_thread::yield();
    run(0.01);
  }
  ASSERT_EQ(player.playerType(), "Account") << player.login_failed.size() << " failed, received " << player.received
                                            << ", pending " << server->pendingLogins() << ", sessions " << server->sessionCount();
  const AccountRow before = stored("victim");

  std::vector<TestClient*> flood;
  for (int i = 0; i < 100; ++i) {
    TestClient& c = connect();
    c.login("victim", "guess-" + std::to_string(i));
    flood.push_back(&c);
  }
  std::uint32_t seq = 0;
  std::size_t busy = 0, wrong = 0, late_acks = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    player.send(net::msg::Tick{++seq});
    run(0.01);
    if (player.acks.empty() || player.acks.back() != seq) ++late_acks;
    busy = wrong = 0;
    for (TestClient* c : flood) {
      if (c->login_failed.empty()) continue;
      (c->login_failed[0] == codes::kBusy ? busy : wrong)++;
    }
    if (busy + wrong == flood.size() || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::yield();
  }
  EXPECT_EQ(busy + wrong, flood.size());
  EXPECT_GT(busy, 0u);
  EXPECT_GT(wrong, 0u);
  EXPECT_EQ(late_acks, 0u);
  EXPECT_EQ(stored("victim"), before);
  EXPECT_EQ(player.kicks.size(), 0u);
  for (TestClient* c : flood) EXPECT_EQ(c->player, 0);
}

}  // namespace
}  // namespace server::testing
