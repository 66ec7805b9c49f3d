// The client's logic against a scripted server end on the in-process transport, in
// single-thread mode on a simulated clock.
#include "net/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/reset.h"
#include "net/codec.h"
#include "net/event.h"
#include "net/event_recorder.h"
#include "net/in_process.h"

namespace {

using engine::Bytes;
using engine::Value;
using engine::Vector3;
using namespace net;

// A game class that notes what the client did to it.
class Probe : public Entity {
 public:
  // onFire declares an int and set_HP a Value, so the binding checks the first argument's kind and
  // lets any kind through for the second. The set_HP note holds the old value, not the new one.
  Probe(std::int32_t id, std::string type) : Entity(id, std::move(type)) {
    defineMethod("onFire", [this](int n) { notes.push_back("onFire " + std::to_string(n)); });
    defineMethod("set_HP", [this](const Value& old) { notes.push_back("set_HP " + old.ToString()); });
  }
  void onInit() override { notes.push_back("init " + std::string(isPlayer() ? "player" : "other")); }
  void onEnterWorld() override { notes.push_back("enter"); }
  void onLeaveWorld() override { notes.push_back("leave"); }
  void onControlled(bool c) override { notes.push_back(c ? "controlled" : "released"); }
  std::vector<std::string> notes;
};

class AppTest : public ::testing::Test {
 protected:
  // Statics left by an earlier test are reset before anything here is built on them. The recorder
  // is an optional for that reason: as a plain member it would be constructed before SetUp and its
  // reset.
  void SetUp() override {
    engine::StaticReset::ResetAll();
    recorder_.emplace();
    // The factory captures the type name by value. It is a pointer to a string literal, so it
    // stays valid after the loop variable has gone.
    for (const char* type : {"Account", "Avatar", "Box"})
      App::RegisterEntityType(type, [type](std::int32_t id) { return std::make_unique<Probe>(id, type); });
    App::Settings s;
    s.own_thread = false;
    // The clock reads this fixture's counter, so it must not be called once the fixture is gone.
    // TearDown runs the static reset while the members still exist.
    s.clock = [this] { return now(); };
    App::Create(s);
    App::setConnector(network_.connector());
  }
  void TearDown() override { engine::StaticReset::ResetAll(); }

  // Time is counted in whole tenths and divided on reading, so long runs gather no rounding error,
  // as adding 0.1 again and again would.
  double now() const { return tenths_ / 10.0; }
  // Physics steps of 0.1 s for `seconds`.
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest step, since a product just below a whole number would
    // otherwise lose one: 0.3 s gives 3.5, cut to 3 steps. The clock moves before each step, so
    // the step already sees the new time.
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
      ++tenths_;
      App::physicsStep();
    }
  }
  // Gives the newest connection, so after a second login it is a different endpoint. At least one
  // login must have connected before the call, because back() on an empty vector is undefined.
  std::shared_ptr<ServerEndpoint> server() { return ends_.back(); }
  std::vector<msg::ClientMessage> Received() { return server()->receive(1000); }
  template <class M>
  std::vector<M> ReceivedOf() {
    // Messages of other kinds read in the same batch are dropped, so asking for two kinds one
    // after the other would lose the second.
    std::vector<M> out;
    for (auto& m : Received())
      if (auto* x = std::get_if<M>(&m)) out.push_back(*x);
    return out;
  }

  // Logs in as "ann" and creates the account as the player entity.
  Probe* LogIn() {
    // The event connects in the first step, and both server answers are applied in the second. The
    // checks use EXPECT because gtest's ASSERT macros need a function returning void; callers
    // therefore test the returned pointer for null. The Login message is used up here, uuid 77 and
    // ticket 1001 come back in the re-login test, and the account has id 5.
    Event::fireIn("login", {"ann", "pw", Bytes{'t'}});
    App::physicsStep();
    EXPECT_EQ(ReceivedOf<msg::Login>().size(), 1u);
    server()->send(msg::LoginOk{77, 1001});
    server()->send(msg::Create{5, "Account", true, {{"HP", 10}, {"name", "ann"}}});
    App::physicsStep();
    return dynamic_cast<Probe*>(App::player());
  }

  // Only Run advances this. A test that calls physicsStep directly does its work with the time
  // standing still.
  int tenths_ = 0;
  // Old endpoints are kept next to the new ones, so a test can count the connections made and look
  // at one that was replaced. It is declared before network_, whose callback appends to it, and so
  // outlives it.
  std::vector<std::shared_ptr<ServerEndpoint>> ends_;
  InProcessNetwork network_{[this](std::shared_ptr<ServerEndpoint> e) { ends_.push_back(std::move(e)); }};
  struct Recorder : EventRecorder {
    Recorder()
        : EventRecorder{"onLoginFailed",         "onKicked",
                        "onDisableConnect",      "xintiao",
                        "onEnterWorld",          "onLeaveWorld",
                        "set_position",          "updatePosition",
                        "set_direction",         "onReLoginBaseappSuccessfully",
                        "onReLoginBaseappFailed", "onControlled"} {}
  };
  std::optional<Recorder> recorder_;
  engine::LogCapture log_;
};

TEST_F(AppTest, LoginSendsTheCredentialsAndTheServersEntitiesAreApplied) {
  EXPECT_FALSE(App::connected());
  Event::fireIn("login", {"ann", Value(), Bytes{'2', '0'}});  // no stored password
  App::physicsStep();
  // The connector ran inside the step, and the link waits in LoggingIn until the server answers.
  // The missing password must arrive as an empty text.
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(App::linkState(), LinkState::LoggingIn);
  const auto logins = ReceivedOf<msg::Login>();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0], (msg::Login{msg::kProtocolVersion, "ann", "", Bytes{'2', '0'}}));
  EXPECT_FALSE(App::valid()) << "not before the login is accepted";

  // All eleven messages wait for a single step, so the notes and events checked below also show
  // that they are applied in the order sent.
  server()->send(msg::LoginOk{77, 1001});
  server()->send(msg::Create{5, "Avatar", true, {{"HP", 10}}});
  server()->send(msg::Create{6, "Box", false, {}});
  server()->send(msg::Property{5, "HP", 8});
  server()->send(msg::Call{5, "onFire", {3}});
  server()->send(msg::EnterWorld{5});
  // The two positions differ in the jump flag: the first must fire set_position, the second
  // updatePosition. The direction is the same in both, so set_direction is expected once.
  server()->send(msg::Position{5, Vector3(1, 0, 2), Vector3(0, 0, 90), true});
  server()->send(msg::Position{5, Vector3(2, 0, 2), Vector3(0, 0, 90), false});
  server()->send(msg::Control{6, true});
  server()->send(msg::LeaveWorld{5});
  server()->send(msg::Destroy{6});
  App::physicsStep();

  EXPECT_TRUE(App::connected());
  EXPECT_EQ(App::linkState(), LinkState::LoggedIn);
  EXPECT_EQ(App::playerUuid(), 77u);
  auto* avatar = dynamic_cast<Probe*>(App::player());
  ASSERT_NE(avatar, nullptr);
  // The 10 from Create leaves no set_HP note of its own. The one note comes from the Property
  // message, which changes 10 to 8 and passes the old value 10.
  EXPECT_EQ(avatar->notes, (std::vector<std::string>{"init player", "set_HP 10", "onFire 3", "enter", "leave"}));
  EXPECT_EQ(avatar->position(), Vector3(2, 0, 2));
  EXPECT_EQ(App::findEntity(6), nullptr);
  EXPECT_EQ(recorder_->take(),
            (std::vector<std::string>{"onEnterWorld(entity(5))", "set_position(entity(5))", "set_direction(entity(5))",
                                      "updatePosition(entity(5))", "onControlled(entity(6), true)",
                                      "onLeaveWorld(entity(5))"}));
}

TEST_F(AppTest, ARefusedLoginFiresItsCodeOnBothLanesAndClosesWithoutDisconnectNotice) {
  std::vector<int> in_lane;
  // The variable's value is never used; its address identifies the owner of the handler.
  int owner = 0;
  Event::registerIn("onLoginFailed", {&owner, "Net"}, "onLoginFailed",
                    [&](std::uint16_t code) { in_lane.push_back(code); });
  Event::fireIn("login", {"ann", "bad", Bytes{}});
  App::physicsStep();
  server()->send(msg::LoginFailed{msg::kLoginWrongPassword});
  App::physicsStep();
  App::physicsStep();
  // The lists cover both steps, so they also show that the refusal is reported once on each lane
  // and not again in the second step.
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"onLoginFailed(6)"}));
  EXPECT_EQ(in_lane, (std::vector<int>{6}));
  EXPECT_EQ(App::linkState(), LinkState::None);
  EXPECT_EQ(App::lastCloseReason(), "login refused");
  EXPECT_FALSE(server()->isOpen());
}

TEST_F(AppTest, TickEveryTwoSecondsAndXintiaoWhenTheDelayMovesMoreThan200) {
  ASSERT_NE(LogIn(), nullptr);
  std::vector<int> delays;
  // Steps until a tick arrives, for at most 30 steps or 3 s, then answers it after the given
  // delay. An ASSERT that fails in here leaves only the lambda, not the test.
  auto answer_after = [&](double seconds) {
    std::vector<msg::Tick> ticks;
    for (int i = 0; i < 30 && ticks.empty(); ++i) {
      Run(0.1);
      ticks = ReceivedOf<msg::Tick>();
    }
    ASSERT_EQ(ticks.size(), 1u);
    Run(seconds);
    server()->send(msg::TickAck{ticks[0].seq});
    Run(0.1);
  };
  answer_after(0.3);  // 300 + the step that reads the answer
  EXPECT_EQ(App::replyDelay(), 400);
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"xintiao(400)"}));
  answer_after(0.5);
  EXPECT_EQ(App::replyDelay(), 600);
  EXPECT_TRUE(recorder_->take().empty()) << "200 ms from the last report is not more than 200";
  // The comparison is still with 400, the last value reported: 700 - 400 = 300 is more than 200.
  // Against the unreported 600 the difference would be 100 and nothing would fire.
  answer_after(0.6);
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"xintiao(700)"}));

  // With the game's own copy of the delay, the client compares with that one, every step.
  double game_delay = 0;
  App::setDelayReference([&] { return game_delay; });
  // Two steps against a reference of 0 give two reports, as 700 is more than 200 away each time.
  // With 650 the difference is 50, and the next two steps stay silent.
  Run(0.2);
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"xintiao(700)", "xintiao(700)"}));
  game_delay = 650;
  Run(0.2);
  EXPECT_TRUE(recorder_->take().empty());
}

TEST_F(AppTest, SilenceForTenSecondsClosesAndFiresOnDisableConnectOnBothLanes) {
  ASSERT_NE(LogIn(), nullptr);
  int in_lane = 0, owner = 0;
  Event::registerIn("onDisableConnect", {&owner, "Net"}, "onDisableConnect", [&]() { ++in_lane; });
  // LogIn does not move the clock, so the silence starts at 0. The server answers no tick here;
  // after 9.9 s the link must still be up, and at 10.2 s it must be closed.
  Run(9.9);
  EXPECT_TRUE(App::connected());
  Run(0.3);
  EXPECT_FALSE(App::connected());
  EXPECT_EQ(App::lastCloseReason(), "nothing received for 10 s");
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"onDisableConnect()"}));
  EXPECT_EQ(in_lane, 1);
  EXPECT_NE(App::player(), nullptr) << "still known until the next session; the test is connected()";
}

TEST_F(AppTest, AKickFiresItsCodeThenTheDisconnectNotice) {
  ASSERT_NE(LogIn(), nullptr);
  // The kick is sent just before the server closes. It must still be handed out, and before the
  // disconnect notice.
  server()->send(msg::Kicked{1, "logged in elsewhere"});
  server()->close("kicked");
  App::physicsStep();
  App::physicsStep();
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"onKicked(1)", "onDisableConnect()"}));
  EXPECT_TRUE(log_.Contains("kicked with code 1: logged in elsewhere"));
}

TEST_F(AppTest, ReloginUsesTheOneTimeTicketAndReplacesTheOldSessionsEntities) {
  Probe* old_account = LogIn();
  ASSERT_NE(old_account, nullptr);
  server()->close("server restarting");
  App::physicsStep();
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"onDisableConnect()"}));

  Event::fireIn("reLoginBaseapp");
  App::physicsStep();
  ASSERT_EQ(ends_.size(), 2u);
  // The re-login carries the uuid and ticket from the first LoginOk. The answer brings ticket
  // 1002, which the next attempt has to use.
  EXPECT_EQ(ReceivedOf<msg::Relogin>(), (std::vector<msg::Relogin>{{77, 1001}}));
  server()->send(msg::LoginOk{77, 1002});
  server()->send(msg::Create{9, "Avatar", true, {}});
  App::physicsStep();
  EXPECT_EQ(App::findEntity(5), nullptr) << "the old session's account is gone";
  EXPECT_EQ(App::playerId(), 9);
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"onReLoginBaseappSuccessfully()"}));

  // The ticket was spent: after the next drop only the new one works, and a refusal says so.
  server()->close("again");
  App::physicsStep();
  Event::fireIn("reLoginBaseapp");
  App::physicsStep();
  EXPECT_EQ(ReceivedOf<msg::Relogin>(), (std::vector<msg::Relogin>{{77, 1002}}));
  server()->send(msg::LoginFailed{msg::kLoginNoSession});
  App::physicsStep();
  Event::fireIn("reLoginBaseapp");
  App::physicsStep();
  // The three connections are the login and two re-logins. The third re-login request opens none,
  // because the refused attempt used up ticket 1002.
  EXPECT_EQ(ends_.size(), 3u) << "no ticket left";
  EXPECT_TRUE(log_.Contains("no earlier session to re-login to"));
  const auto seen = recorder_->take();
  // Searches instead of comparing the whole list, since the list also covers the drop before the
  // refusal.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "onReLoginBaseappFailed(4)"), seen.end());
  EXPECT_FALSE(log_.Contains("1002")) << "the ticket is never logged";
}

// findEntity and player() remember their answers per thread; each change of the table must show.
TEST_F(AppTest, LookupsFollowEveryChangeOfTheEntityTable) {
  // Walks the entity table afresh on each call, giving an answer that no remembered lookup can
  // affect.
  auto scan = [](std::int32_t id) -> Entity* {
    for (Entity* e : App::entities())
      if (e->id() == id) return e;
    return nullptr;
  };
  auto check = [&](const char* after) {
    // Ids 0 and 9 are never created in this test, so they check that a miss is answered properly
    // too. The ids sharing a slot are 16 apart.
    for (std::int32_t id : {0, 5, 6, 9, 21, 37}) {  // 5, 21 and 37 share a slot of the memory
      // The first round may fill the memory and the second may be answered from it; both must
      // agree with the scan.
      for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(App::findEntity(id), scan(id)) << after << ", id " << id;
        EXPECT_EQ(App::entityRef(id).get(), scan(id)) << after << ", id " << id;
      }
    }
    // Id 0 stands for no player. The lookup is made twice for the same reason as above.
    const std::int32_t player = App::playerId();
    EXPECT_EQ(App::player(), player == 0 ? nullptr : scan(player)) << after;
    EXPECT_EQ(App::player(), player == 0 ? nullptr : scan(player)) << after;
  };
  ASSERT_NE(LogIn(), nullptr);
  check("login");
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  // The steps build on each other, so their order matters: 6 must exist before it becomes the
  // player, and is then removed while it still is. Replacing 21 sends both messages for one step,
  // so the id passes to a new object without a check in between, and a remembered pointer to the
  // old one would show.
  const std::vector<Step> steps = {
      {"server creates 6", [&] { server()->send(msg::Create{6, "Box", false, {}}); }},
      {"game adds 21", [&] { App::addEntity(std::make_unique<Probe>(21, "Box")); }},
      {"player set to 6", [&] { App::setPlayer(6); }},
      {"player removed", [&] { App::removeEntity(6); }},
      {"player set to 21", [&] { App::setPlayer(21); }},
      {"server destroys 5", [&] { server()->send(msg::Destroy{5}); }},
      {"server replaces 21",
       [&] {
         server()->send(msg::Destroy{21});
         server()->send(msg::Create{21, "Avatar", true, {}});
       }},
      {"server creates 37", [&] { server()->send(msg::Create{37, "Box", false, {}}); }},
      {"client destroyed", [&] { App::Destroy(); }},
      {"client created anew", [&] { App::Create(); }},
  };
  for (const Step& step : steps) {
    step.run();
    App::physicsStep();
    check(step.name);
  }
}

TEST_F(AppTest, UploadsThePlayerAndControlledEntitiesWhenTheyMove) {
  Probe* me = LogIn();
  ASSERT_NE(me, nullptr);
  server()->send(msg::Create{8, "Avatar", false, {}});
  server()->send(msg::Create{9, "Avatar", false, {}});
  server()->send(msg::Control{8, true});
  App::physicsStep();
  // Throws away what the client has sent so far, so the lists below hold the uploads of the later
  // steps alone.
  Received();
  me->position(Vector3(1, 2, 3));
  App::physicsStep();
  const auto moves = ReceivedOf<msg::Move>();
  // Entity 8 is expected with zeros although only 5 was moved here. The following step, with
  // nothing changed, must send neither.
  EXPECT_EQ(moves, (std::vector<msg::Move>{{5, Vector3(1, 2, 3), Vector3(0)}, {8, Vector3(0), Vector3(0)}}))
      << "9 is not ours";
  App::physicsStep();
  EXPECT_TRUE(ReceivedOf<msg::Move>().empty()) << "nothing moved";
  // A change of direction alone is enough for an upload, and the Move still carries the position
  // as well.
  App::findEntity(8)->direction(Vector3(0, 0, 45));
  App::physicsStep();
  EXPECT_EQ(ReceivedOf<msg::Move>(), (std::vector<msg::Move>{{8, Vector3(0), Vector3(0, 0, 45)}}));
}

TEST_F(AppTest, AMalformedServerFrameClosesTheConnectionWithTheReasonLogged) {
  ASSERT_NE(LogIn(), nullptr);
  // sendRaw is reached through the concrete endpoint, because send takes a message and could not
  // carry a damaged frame.
  auto* end = dynamic_cast<InProcessEndpoint*>(server().get());
  ASSERT_NE(end, nullptr);
  Bytes frame = codec::EncodeFrame(msg::ServerMessage{msg::Property{5, "HP", 1}});
  // The frame ends with the value: one tag byte and the four bytes of an int32, so the tag is
  // fifth from the end. Here that is index 12 of 17: 4 header bytes, 1 kind, 4 id, 3 for the name,
  // then the tag.
  frame[frame.size() - 5] = 99;  // the value's tag
  end->sendRaw(frame);
  App::physicsStep();
  EXPECT_FALSE(App::connected());
  EXPECT_NE(App::lastCloseReason().find("malformed frame: at byte"), std::string::npos) << App::lastCloseReason();
  EXPECT_TRUE(log_.Contains("unknown value tag"));
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"onDisableConnect()"}));
}

TEST_F(AppTest, WhatTheServerGetsWrongIsLoggedAndIgnored) {
  Event::fireIn("login", {"ann", "pw", Bytes{}});
  App::physicsStep();
  server()->send(msg::LoginOk{1, 2});
  // Each of these messages is well formed but does not fit the client's state. They must leave a
  // log line and an open link, unlike the second LoginOk below.
  server()->send(msg::Create{5, "Spaceship", false, {}});
  server()->send(msg::Create{6, "Box", false, {}});
  server()->send(msg::Create{6, "Box", false, {}});
  server()->send(msg::Property{42, "HP", 1});
  server()->send(msg::Call{6, "nothing", {}});
  App::physicsStep();
  EXPECT_TRUE(log_.Contains("unknown entity type \"Spaceship\""));
  EXPECT_TRUE(log_.Contains("id 6 is already in use"));
  EXPECT_TRUE(log_.Contains("Property for unknown entity 42"));
  EXPECT_TRUE(log_.Contains("Box 6.nothing: no such method"));
  EXPECT_EQ(App::linkState(), LinkState::LoggedIn);

  // A second LoginOk answers nothing: a protocol error.
  server()->send(msg::LoginOk{1, 3});
  App::physicsStep();
  EXPECT_EQ(App::lastCloseReason(), "protocol error: a LoginOk that answers no login");
}

TEST_F(AppTest, MessagesApplyAFixedNumberPerStepAndAFullInboxCloses) {
  // The limits are part of the settings given to Create, so the client from SetUp is replaced, and
  // the connector has to be set again.
  App::Destroy();
  App::Settings s;
  s.own_thread = false;
  s.clock = [this] { return now(); };
  s.messages_per_step = 2;
  s.inbox_limit = 6;
  App::Create(s);
  App::setConnector(network_.connector());
  Event::fireIn("login", {"ann", "pw", Bytes{}});
  App::physicsStep();
  server()->send(msg::LoginOk{1, 2});
  for (int id = 10; id < 13; ++id) server()->send(msg::Create{id, "Box", false, {}});
  // Four messages wait at two per step: the first step takes LoginOk and entity 10, the second
  // takes 11 and 12. The 20 sent afterwards exceed the inbox limit of 6.
  App::physicsStep();
  EXPECT_EQ(App::entities().size(), 1u) << "the session opening and one entity";
  App::physicsStep();
  EXPECT_EQ(App::entities().size(), 3u);

  for (int id = 20; id < 40; ++id) server()->send(msg::Create{id, "Box", false, {}});
  App::physicsStep();
  EXPECT_EQ(App::lastCloseReason(), "too many received messages wait for the main thread");
}

TEST_F(AppTest, AFixedTransportKeepsTheClientOffTheNetwork) {
  auto fixed = std::make_shared<RecordingTransport>();
  App::setTransport(fixed);
  // With a fixed transport the client counts as valid without any login, and the login event must
  // not use the connector from SetUp.
  EXPECT_TRUE(App::valid());
  Event::fireIn("login", {"ann", "pw", Bytes{}});
  App::physicsStep();
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(log_.Contains("a fixed transport is set and no connector"));
}

TEST_F(AppTest, ANewLoginReplacesTheOpenConnection) {
  ASSERT_NE(LogIn(), nullptr);
  Event::fireIn("login", {"bob", "pw", Bytes{}});
  App::physicsStep();
  EXPECT_EQ(ends_.size(), 2u);
  EXPECT_FALSE(ends_[0]->isOpen());
  // server() is now the second endpoint, so this reads bob's login. The single notice belongs to
  // the connection that was replaced.
  EXPECT_EQ(ReceivedOf<msg::Login>().at(0).name, "bob");
  EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"onDisableConnect()"}));
}

}  // namespace
