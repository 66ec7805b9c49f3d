// The online client through the real network client: logins, failures, kicks and re-logins as
// the server's messages arrive over an in-process connection, on the engine's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "content/my_environment.h"
#include "core/file_utils.h"
#include "net/app.h"
#include "online/account.h"
#include "online/avatar.h"
#include "online/client_app.h"
#include "online/credentials.h"
#include "online/online_test_fixture.h"

namespace online::testing {
namespace {

namespace msg = net::msg;
using Korvel::Constant::MyEnvironment;
using V = engine::Value;

class ClientAppWireTest : public OnlineTest {
 protected:
  MyEnvironment& env() { return MyEnvironment::GetInstance(); }

  // The Login messages among what the client sent.
  static std::vector<msg::Login> Logins(const std::vector<msg::ClientMessage>& sent) {
    std::vector<msg::Login> out;
    for (const auto& m : sent)
      if (const auto* l = std::get_if<msg::Login>(&m)) out.push_back(*l);
    return out;
  }
  static std::vector<std::string> Calls(const std::vector<msg::ClientMessage>& sent) {
    std::vector<std::string> out;
    for (const auto& m : sent)
      if (const auto* c = std::get_if<msg::EntityCall>(&m)) out.push_back(c->method);
    return out;
  }
  static std::size_t Count(const std::vector<std::string>& calls, const std::string& method) {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), method));
  }

  // Steps frames for `seconds`, the server answering every tick; the rest the client sent is
  // kept in `got`.
  void Serve(float seconds) {
    const int frames = static_cast<int>(seconds / 0.02f + 0.5f);
    for (int i = 0; i < frames; ++i) {
      Step(0.02f);
      for (auto& m : wire.take()) {
        if (const auto* t = std::get_if<msg::Tick>(&m))
          wire.send(msg::TickAck{t->seq});
        else
          got.push_back(std::move(m));
      }
    }
  }
  std::vector<msg::ClientMessage> got;

  // Answers the login on the newest connection with the lobby account (id 7).
  void Accept(std::uint64_t uuid = 900, std::uint64_t ticket = 41) {
    wire.send(msg::LoginOk{uuid, ticket});
    wire.send(msg::Create{7, "Account", true, {{"flag", V(0)}, {"pvp_score", V(1000)}}});
    Step(0.02f, 3);
  }
};

TEST_F(ClientAppWireTest, TheFirstLoginGoesOutAtFiveSecondsWithTheStoredAccount) {
  ClientApp& client = StartClient();
  StepSeconds(4.9f);
  EXPECT_EQ(wire.ends.size(), 0u);
  StepSeconds(0.2f);
  ASSERT_EQ(wire.ends.size(), 1u);
  const std::vector<msg::Login> sent = Logins(wire.take());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].version, msg::kProtocolVersion);
  EXPECT_EQ(sent[0].name, client.user_name);
  EXPECT_EQ(sent[0].password, *client.password);

  Accept();
  EXPECT_TRUE(net::App::connected());
  EXPECT_NE(dynamic_cast<Account*>(net::App::player()), nullptr);
  EXPECT_EQ(Count(Calls(wire.take()), "reqAvatarList"), 1u);
  // No more logins while connected.
  Serve(30.f);
  EXPECT_TRUE(net::App::connected());
  EXPECT_EQ(wire.ends.size(), 1u);
  EXPECT_TRUE(Logins(got).empty());
}

TEST_F(ClientAppWireTest, CodeSixMakesANewAccountForTheNextLoginCodeFiveKeepsIt) {
  ClientApp& client = StartClient();
  StepSeconds(5.1f);
  const std::string first = client.user_name;
  ASSERT_EQ(Logins(wire.take()).size(), 1u);

  wire.send(msg::LoginFailed{msg::kLoginWrongPassword});
  Step(0.02f, 3);
  EXPECT_FALSE(wire.last()->isOpen());
  const std::string second = client.user_name;
  EXPECT_NE(second, first);
  EXPECT_EQ(FileUtils::getInstance().ReadFile("user_name"), second);

  StepSeconds(14.8f);
  EXPECT_EQ(wire.ends.size(), 1u);
  StepSeconds(0.3f);
  ASSERT_EQ(wire.ends.size(), 2u);
  std::vector<msg::Login> sent = Logins(wire.take());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, second);
  EXPECT_EQ(sent[0].password, *client.password);

  wire.send(msg::LoginFailed{5});
  Step(0.02f, 3);
  EXPECT_EQ(client.user_name, second);
  StepSeconds(15.1f);
  ASSERT_EQ(wire.ends.size(), 3u);
  sent = Logins(wire.take());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, second);
}

TEST_F(ClientAppWireTest, ADroppedConnectionLogsInAgainTwoSecondsLater) {
  StartClient();
  StepSeconds(5.1f);
  wire.take();
  Accept();
  StepSeconds(3.f);
  wire.last()->close("the server went away");
  Step(0.02f, 2);
  EXPECT_FALSE(net::App::connected());
  EXPECT_EQ(env().network_delay, -1000);
  // The network client first goes back into its session with the one-time ticket.
  ASSERT_EQ(wire.ends.size(), 2u);
  const std::vector<msg::ClientMessage> relogin = wire.take();
  ASSERT_EQ(relogin.size(), 1u);
  EXPECT_EQ(std::get<msg::Relogin>(relogin[0]), (msg::Relogin{900, 41}));
  // Unanswered: the full login comes 2 s after the drop and replaces it.
  StepSeconds(1.8f);
  EXPECT_EQ(wire.ends.size(), 2u);
  StepSeconds(0.3f);
  ASSERT_EQ(wire.ends.size(), 3u);
  EXPECT_EQ(Logins(wire.take()).size(), 1u);
}

TEST_F(ClientAppWireTest, AKickInTheBattleGoesBackToTheMenuAndTheReloginReturnsToTheBattle) {
  ClientApp& client = StartClient();
  StepSeconds(5.1f);
  wire.take();
  Accept();
  // The player asked for a battle; the server hands over the battle avatar and the scene runs.
  client.game = true;
  wire.send(msg::Destroy{7});
  wire.send(msg::Create{20, "Avatar", true, {{"modelID", V(10005)}, {"team", V(0)}}});
  Step(0.02f, 2);
  LoadScene("ri");
  Step(0.02f, 2);
  wire.take();

  wire.send(msg::Kicked{3, "another login took the account"});
  Step(0.02f, 3);
  EXPECT_EQ(Scene(), "Loading");
  EXPECT_TRUE(env().DisableConnect);
  EXPECT_FALSE(client.game);  // the battle HUD is gone
  ASSERT_EQ(wire.ends.size(), 2u);
  const std::vector<msg::ClientMessage> relogin = wire.take();
  ASSERT_EQ(relogin.size(), 1u);
  EXPECT_EQ(std::get<msg::Relogin>(relogin[0]), (msg::Relogin{900, 41}));

  // Back into the battle the server kept: the client asks to leave it every 3 s until the
  // account returns.
  wire.send(msg::LoginOk{900, 42});
  wire.send(msg::Create{20, "Avatar", true, {{"modelID", V(10005)}, {"team", V(0)}}});
  Step(0.02f, 2);
  ASSERT_TRUE(net::App::connected());
  StepSeconds(6.2f);
  EXPECT_EQ(Count(Calls(wire.take()), "QuitShip"), 3u);
  wire.send(msg::Destroy{20});
  wire.send(msg::Create{8, "Account", true, {{"flag", V(0)}, {"pvp_score", V(1000)}}});
  Step(0.02f, 2);
  wire.take();
  StepSeconds(6.f);
  EXPECT_EQ(Count(Calls(wire.take()), "QuitShip"), 0u);
  EXPECT_EQ(wire.ends.size(), 2u);
}

TEST_F(ClientAppWireTest, HeartbeatDelayReachesThePlayerStateThroughXintiao) {
  StartClient();
  StepSeconds(5.1f);
  wire.take();
  Accept();
  // Answer the first tick 0.5 s late.
  std::optional<std::uint32_t> seq;
  for (int i = 0; i < 200 && !seq; ++i) {
    Step(0.02f);
    for (const auto& m : wire.take())
      if (const auto* t = std::get_if<msg::Tick>(&m)) seq = t->seq;
  }
  ASSERT_TRUE(seq);
  StepSeconds(0.5f);
  wire.send(msg::TickAck{*seq});
  Step(0.02f, 5);
  EXPECT_NEAR(env().network_delay, 500, 60);
  // The client compares with the player state's value, not with what it reported last.
  const int taken = env().network_delay;
  env().network_delay = taken - 300;
  Step(0.02f, 10);
  EXPECT_EQ(env().network_delay, taken);
  env().network_delay = taken - 100;
  Step(0.02f, 10);
  EXPECT_EQ(env().network_delay, taken - 100);
}

}  // namespace
}  // namespace online::testing
