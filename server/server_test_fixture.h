#pragma once
// A server on a simulated clock with scripted clients, for the server's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "server/server.h"
#include "server/test_client.h"

namespace server::testing {

class ServerFixture : public ::testing::Test {
 protected:
  SimClock clock;
  Settings settings = FastSettings();
  std::string db_path = ":memory:";
  std::unique_ptr<Server> server;
  std::vector<std::unique_ptr<TestClient>> clients;

  Server& start() {
    if (!server) server = std::make_unique<Server>(settings, db_path, clock);
    return *server;
  }
  TestClient& connect() {
    clients.push_back(std::make_unique<TestClient>(start()));
    return *clients.back();
  }
  // Simulated seconds, then every client takes what it was sent. Clients send their heartbeat
  // every 2 s meanwhile, as the real one does, so long runs are not cut short as idle.
  void run(double seconds) {
    double left = seconds;
    while (left > 1e-9) {
      const double d = std::min(left, 1.0);
      start().advance(clock, d);
      left -= d;
      if (clock.now() >= next_tick_) {
        next_tick_ = clock.now() + 2.0;
        for (auto& c : clients)
          if (c->player != 0) c->send(net::msg::Tick{++tick_seq_});
      }
      for (auto& c : clients) c->pump();
    }
  }
  // A client in the lobby with its ship list asked for.
  TestClient& lobby(const std::string& login) {
    TestClient& c = connect();
    c.login(login, "secret-" + login);
    run(0.1);
    c.base("reqAvatarList");
    run(0.1);
    return c;
  }
  // Registered for online play under `name`.
  TestClient& registered(const std::string& login, const std::string& name, std::int32_t flag = 3) {
    TestClient& c = lobby(login);
    c.base("firstTimePvp", {engine::Value(name), engine::Value(flag)});
    run(0.1);
    return c;
  }
  const AccountRow& row(const std::string& login) {
    const Account* a = server->findAccount(login);
    EXPECT_NE(a, nullptr) << login;
    static const AccountRow none;
    return a ? a->row : none;
  }
  AccountRow stored(const std::string& login) {
    auto r = server->store().findByLogin(login);
    EXPECT_TRUE(r.has_value()) << login;
    return r ? *r : AccountRow{};
  }
  std::uint64_t firstShip(const std::string& login) { return row(login).ships.at(0).dbid; }

 private:
  double next_tick_ = 0;
  std::uint32_t tick_seq_ = 0;
};

}  // namespace server::testing
