/*
 * Drives the client through fixture frames, with a recording transport in place of a server, and
 * checks what it stores, when it logs in and which calls it sends. Server replies are imitated by
 * firing events or by creating entities. Because the timing rests on stepped game time, most
 * expectations are counts of calls within a window slightly longer than the interval under test.
 * Clearing the transport marks the start of such a window.
 */
#include "online/client_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "content/level_info.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "core/file_utils.h"
#include "engine/reset.h"
#include "library/storage/date_time.h"
#include "online/account.h"
#include "online/credentials.h"
#include "online/online_test_fixture.h"

namespace online::testing {
namespace {

using Korvel::Constant::MyEnvironment;
using ::testing::ElementsAre;

constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ~!@#$%^&*()_+";

// A made-up name or password has 6 to 17 characters, all from the alphabet above.
bool Credential(const std::string& s) {
  return s.size() >= 6 && s.size() <= 17 && s.find_first_not_of(kAlphabet) == std::string::npos;
}

class ClientAppTest : public OnlineTest {
 protected:
  FileUtils& file() { return FileUtils::getInstance(); }
  MyEnvironment& env() { return MyEnvironment::GetInstance(); }

  // A new process on the same preference store.
  ClientApp& Restart() {
    // The old objects go first and get a frame to finish, while the statics they use still exist.
    // The login records are emptied so that later counts belong to the new client alone.
    for (const char* name : {"ClientApp", "World"})
      if (auto* go = engine::GameObject::Find(name).get()) engine::Destroy(*go);
    Step(0.02f);
    engine::StaticReset::ResetAll();
    logins.clear();
    login_times.clear();
    Listen();
    return StartClient();
  }

  // A connected lobby account owning ship 1 under database id 501.
  Account& LobbyAccount(std::int32_t id = 7, engine::ValueMap props = {}) {
    // Defaults fill in only the properties the caller left out, so a test can pass its own "flag"
    // or "pvp_score".
    for (auto [k, v] : engine::ValueMap{{"flag", engine::Value(0)}, {"pvp_score", engine::Value(1000)}})
      if (!props.Contains(k)) props.Set(k, v);
    auto& account = dynamic_cast<Account&>(Create(id, "Account", true, props));
    account.avatar_array["ship_ca_01"] = 501;
    return account;
  }

  std::size_t Count(const net::RecordingTransport& t, std::string_view method) { return t.count(method); }
};

// The password must not be readable in the store or in the log, yet a restart has to recover
// exactly the same one.
TEST_F(ClientAppTest, FirstStartMakesASealedAccountAndLaterStartsReuseIt) {
  ClientApp& client = StartClient();
  ASSERT_TRUE(ClientApp::instance);
  const std::string name = client.user_name;
  ASSERT_TRUE(client.password);
  const std::string password = *client.password;
  EXPECT_TRUE(Credential(name)) << name;
  EXPECT_TRUE(Credential(password)) << password;
  EXPECT_NE(name, password);
  EXPECT_EQ(file().ReadFile("user_name"), name);
  const std::string stored = *file().ReadFile("password");
  EXPECT_TRUE(IsSealed(stored));
  EXPECT_EQ(stored.find(password), std::string::npos);
  EXPECT_FALSE(log_.Contains(password));

  ClientApp& again = Restart();
  EXPECT_EQ(again.user_name, name);
  EXPECT_EQ(again.password, password);
}

// The stored name is what keeps the client from making a new account, so it is written in each row
// and must survive in each. Only the password's form differs.
TEST_F(ClientAppTest, StoredPasswordForms) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // none: no "password" key
    std::optional<std::string> expected;
    bool resealed;
  };
  const Case cases[] = {
      {"absent: no password, nothing made", std::nullopt, std::nullopt, false},
      {"plain: used and sealed", std::string("hunter22"), std::string("hunter22"), true},
      {"damaged seal: absent", std::string("sealed1:AAAA"), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wiping the store keeps a password sealed by an earlier row from leaking into this one.
    engine::PlayerPrefs::Store().DeleteAll();
    file().WriteFile("user_name", "oldname");
    if (c.stored) file().WriteFile("password", *c.stored);
    ClientApp& client = Restart();
    EXPECT_EQ(client.user_name, "oldname");
    EXPECT_EQ(client.password, c.expected);
    const std::optional<std::string> now = file().ReadFile("password");
    if (c.resealed) {
      ASSERT_TRUE(now);
      EXPECT_TRUE(IsSealed(*now));
      EXPECT_EQ(OpenPassword(*now), c.expected);
    } else {
      // A damaged seal stays in the store as it was, and a missing password stays missing: the
      // client writes nothing in these cases.
      EXPECT_EQ(now, c.stored);
    }
  }
}

// Each limit is tested from both sides: nothing at 4.9 s, one login by 5.1 s.
TEST_F(ClientAppTest, LoginAtFiveSecondsThenEveryFifteenAndTwoAfterADrop) {
  ClientApp& client = StartClient();
  StepSeconds(4.9f);
  EXPECT_TRUE(logins.empty());
  EXPECT_EQ(env().network_delay, -1000);
  StepSeconds(0.2f);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_NEAR(login_times[0], 5.f, 0.05f);
  const std::string stamp = sys::DateTime::Now().ToString();
  EXPECT_EQ(logins[0][0], engine::Value(client.user_name));
  EXPECT_EQ(logins[0][1], engine::Value(*client.password));
  EXPECT_EQ(logins[0][2], engine::Value(engine::Bytes(stamp.begin(), stamp.end())));

  StepSeconds(15.f);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_NEAR(login_times[1] - login_times[0], 15.f, 0.05f);

  // Connected: no login however long, and the countdown held at 2 s.
  Open();
  LobbyAccount();
  // Forty seconds would hold at least two login intervals, so a countdown still running while
  // connected would be noticed.
  StepSeconds(40.f);
  EXPECT_EQ(logins.size(), 2u);
  EXPECT_EQ(client.time, ClientApp::kRelogin);

  Drop();
  // The wait is measured from the drop, because the time since the previous login says nothing
  // about it.
  const float dropped = engine::Time::time();
  StepSeconds(1.9f);
  EXPECT_EQ(logins.size(), 2u);
  StepSeconds(0.2f);
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_NEAR(login_times[2] - dropped, 2.f, 0.05f);
}

TEST_F(ClientAppTest, FailureCodeSixMakesANewAccountOtherCodesKeepIt) {
  ClientApp& client = StartClient();
  const std::string first = client.user_name;
  net::Event::fireOut("onLoginFailed", {engine::Value(std::uint16_t{5})});
  Step(0.02f);
  EXPECT_EQ(client.user_name, first);

  std::vector<std::string> names{first};
  // Two failures in a row show that an account made after the first is replaced as well. Each time
  // the store must match what the client holds in memory.
  for (int i = 0; i < 2; ++i) {
    net::Event::fireOut("onLoginFailed", {engine::Value(std::uint16_t{6})});
    Step(0.02f);
    names.push_back(client.user_name);
    EXPECT_TRUE(Credential(client.user_name));
    EXPECT_EQ(file().ReadFile("user_name"), client.user_name);
    EXPECT_EQ(OpenPassword(*file().ReadFile("password")), client.password);
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
}

// The two kinds of report keep separate clocks. The offer time of 5.0 is not zero, so no offer
// start is asked for and the mission clock is moved by mission reports alone.
TEST_F(ClientAppTest, PendingReportsRepeatEveryFiveSecondsUntilConfirmed) {
  StartClient();
  env().chongzhi_list = {"coin3", "LimitedOfferBuy", "evil\"; drop"};
  env().wait_list = {"7", "12"};
  auto t = Open();
  LobbyAccount(7, {{"limited_offer_time", engine::Value(5.0)}});
  t->clear();
  StepSeconds(10.5f);  // purchases first at 10 s (5 s after the initial stamp of 5), missions at 5 s
  EXPECT_EQ(Count(*t, "Recharge"), 2u);  // "coin3" and the stored text, each as a pack key
  EXPECT_EQ(Count(*t, "LimitedOfferBuy"), 1u);
  EXPECT_EQ(Count(*t, "LevelComplete"), 2u);
  // Stored text with quotes and punctuation may travel as an argument but must never become a
  // method name. Both mission reports carry 7, since nothing has confirmed it yet.
  for (const net::RemoteCall& c : t->calls()) {
    EXPECT_NE(c.method, "evil\"; drop");
    if (c.method == "LevelComplete") {
      EXPECT_EQ(c.args, net::Args{engine::Value(7)});
    }
  }
  t->clear();
  // The next five seconds hold one sending of each kind, at about 15 s: two packs, the offer
  // purchase and one mission.
  StepSeconds(5.f);
  EXPECT_EQ(Count(*t, "Recharge"), 2u);
  EXPECT_EQ(Count(*t, "LevelComplete"), 1u);

  // The server confirms mission 7 and the first pack: the next sendings leave them out.
  net::Event::fireOut("onLevelComplete", {engine::Value(7)});
  // The last argument is "Recharge" followed by the pack key, here "coin3", which tells the client
  // which entry is confirmed.
  net::Event::fireOut("onResouceChange", {engine::Value(100), engine::Value(0), engine::Value("Rechargecoin3")});
  Step(0.02f);
  t->clear();
  StepSeconds(5.f);
  // With 7 confirmed, 12 has moved to the front and is the one mission sent.
  ASSERT_EQ(Count(*t, "LevelComplete"), 1u);
  for (const net::RemoteCall& c : t->calls()) {
    if (c.method == "LevelComplete") {
      EXPECT_EQ(c.args, net::Args{engine::Value(12)});
    }
    if (c.method == "Recharge") {
      EXPECT_NE(c.args, net::Args{engine::Value("coin3")});
    }
  }
  EXPECT_EQ(Count(*t, "LimitedOfferBuy"), 1u);
}

// With mission 3 complete and the offer time at zero, requests fall at about 5, 10 and 15 s, which
// makes three in 15.5 s. The offer is shown locally before the server has set its time. Any start
// time other than zero, here 1234, ends the requests.
TEST_F(ClientAppTest, LimitedOfferStartIsAskedUntilTheServerSetsIt) {
  StartClient();
  env().getLevel(3)->complete = 1;
  auto t = Open();
  LobbyAccount(7, {{"limited_offer_time", engine::Value(0.0)}});
  t->clear();
  StepSeconds(15.5f);
  EXPECT_EQ(Count(*t, "LimitedOfferOn"), 3u);
  EXPECT_TRUE(env().Limited_show());
  Set(7, "limited_offer_time", engine::Value(1234.0));
  t->clear();
  StepSeconds(10.f);
  EXPECT_EQ(Count(*t, "LimitedOfferOn"), 0u);
}

TEST_F(ClientAppTest, ReconcileAsksForTheWantedKindEveryThreeSeconds) {
  ClientApp& client = StartClient();
  auto t = Open();
  LobbyAccount();
  EXPECT_FALSE(client.game);
  env().Ship(1);
  client.game = true;
  // A countdown already below zero lets the first request go out on the next frame, so the window
  // starts with a call.
  client.check_time = -3.f;
  t->clear();
  StepSeconds(6.1f);
  ASSERT_EQ(Count(*t, "selectAvatarGame"), 3u);  // at once, then 3 s and 6 s later
  // The argument is 501, the database id of the ship in the account's table, not the ship number
  // 1.
  EXPECT_EQ(t->calls().front().args, net::Args{engine::Value(std::uint64_t{501})});

  // The server hands over the battle avatar; the player gives up the battle.
  Create(20, "Avatar", true);
  // The last battle request went out at about 6 s and its 3 s wait carries over. The two requests
  // to leave therefore fall at about 2.9 and 5.9 s of the next window, and a third would need more
  // time.
  client.game = false;
  t->clear();
  StepSeconds(6.1f);
  EXPECT_EQ(Count(*t, "QuitShip"), 2u);
  EXPECT_EQ(Count(*t, "selectAvatarGame"), 0u);

  // The account again: a new account means the lobby.
  client.game = true;
  LobbyAccount(8);
  EXPECT_FALSE(client.game);
}

// A ship missing from the table produces a log line and no remote call, and the mission report due
// at 5 s must still go out.
TEST_F(ClientAppTest, AReconcileForAShipNotOwnedWaitsAndTheReportsStillGo) {
  ClientApp& client = StartClient();
  env().wait_list = {"4"};
  auto t = Open();
  LobbyAccount();
  env().Ship(2);  // not in the account's table
  client.game = true;
  client.check_time = -3.f;
  t->clear();
  StepSeconds(5.5f);
  EXPECT_EQ(Count(*t, "selectAvatarGame"), 0u);
  EXPECT_TRUE(log_.Contains("not owned"));
  // Tries at about 0 and 3 s leave roughly half a second on the countdown at 5.5 s. A negative
  // value would mean a try on each frame.
  EXPECT_GE(client.check_time, 0.f);  // the next try waits its 3 s
  EXPECT_EQ(Count(*t, "LevelComplete"), 1u);
}

// No test code sets the wish: the battle scene together with a lobby account does it, and the
// request follows. The 3 s wait keeps it to one call in this short window.
TEST_F(ClientAppTest, AnAccountInTheBattleSceneWantsTheBattle) {
  ClientApp& client = StartClient();
  auto t = Open();
  LobbyAccount();
  LoadScene("ri");
  t->clear();
  StepSeconds(0.1f);
  EXPECT_TRUE(client.game);
  EXPECT_EQ(Count(*t, "selectAvatarGame"), 1u);
}

// The same loss of connection is handled by place: in the menu a re-login is requested and the
// scene stays, while in the battle scene the client also loads the menu.
TEST_F(ClientAppTest, KickOrDropInTheBattleSceneGoesBackToTheMenuAndAsksForARelogin) {
  StartClient();
  Open();
  LobbyAccount();
  Step(0.02f);
  net::Event::fireAll("onKicked", {engine::Value(std::uint16_t{3})});
  Step(0.02f, 2);
  EXPECT_EQ(relogins, 1);
  EXPECT_FALSE(env().DisableConnect);
  EXPECT_NE(Scene(), "Loading");  // in the main menu only a re-login is asked for

  LoadScene("ri");
  Drop();
  Step(0.02f);
  Step(0.02f);
  // Two frames after the drop the return has already begun, long before the login attempt due at 2
  // s, so it does not depend on that attempt.
  EXPECT_EQ(Scene(), "Loading");
  EXPECT_TRUE(env().DisableConnect);
  EXPECT_EQ(relogins, 2);
  const engine::Value params = Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading");
  EXPECT_EQ(params, engine::Value(engine::ValueMap{{"Scene", engine::Value("test")}}));
  StepSeconds(2.1f);
  EXPECT_EQ(logins.size(), 1u);
}

TEST_F(ClientAppTest, ASecondClientObjectDestroysItselfAndTheFirstRuns) {
  ClientApp& first = StartClient();
  net::AppSettings settings;
  settings.own_thread = false;
  // Builds a second client object while the first is running. Had both stayed alive, two logins
  // would be counted after 5.5 s.
  assets::BuildOnlineClient(settings);
  Step(0.02f);
  EXPECT_EQ(ClientApp::instance.get(), &first);
  StepSeconds(5.5f);
  EXPECT_EQ(logins.size(), 1u);
}

// The device model alone puts the engine on the low tier; the tests here use the same start as the
// others.
class LowTierClientTest : public OnlineTest {
 protected:
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.device_model = "HUAWEI MediaPad 10 FHD";  // on the low-device list
    return s;
  }
};

// Thirty seconds would cover the first login and a repeat. The fired event must reach no listener
// and also leave the queue empty, which shows it was dropped and not merely held back.
TEST_F(LowTierClientTest, NoClientNoLoginNoDelivery) {
  StartClient();
  net::EventRecorder juhua{"juhua"};
  net::Event::fireOut("juhua", {engine::Value(true)});
  StepSeconds(30.f);
  EXPECT_FALSE(ClientApp::instance);
  EXPECT_FALSE(net::App::present());
  EXPECT_TRUE(logins.empty());
  EXPECT_TRUE(juhua.log().empty());
  // Nothing piles up for a delivery that never comes.
  EXPECT_EQ(net::Event::pendingOut(), 0u);
}

}  // namespace
}  // namespace online::testing
