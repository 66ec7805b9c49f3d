/*
 * Drives a real Account entity from both ends: server calls go in by method name through Call, and
 * what comes out is read from an event recorder and a recording transport. Events wait in a queue
 * until Deliver runs, so a test must deliver before it can judge what was fired. Both recorders
 * are emptied by a take, which lets one test check several steps in turn, each against its own
 * output. Exact lists of events are compared where possible, so an extra event fails a test just
 * as a missing one does.
 */
#include "online/account.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/my_environment.h"
#include "online/online_test_fixture.h"

namespace online::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using V = engine::Value;

// The level fields mix kinds on purpose: "defense_level" is text while the others are numbers, so
// records of both forms go through the table code.
engine::ValueMap Ship(std::uint64_t dbid, const char* key, int attack = 0) {
  return engine::ValueMap{{"dbid", V(dbid)},          {"ship_type", V(key)},     {"attack_level", V(attack)},
                          {"defense_level", V("0")}, {"move_level", V(0)}, {"other_level", V(0)}};
}

// Wraps the records in a list under "values", the shape in which "onReqAvatarList" takes its
// ships. Order is kept, and the tests rely on it for list_av.
engine::ValueMap Reply(std::initializer_list<engine::ValueMap> ships) {
  engine::ValueList values;
  for (const auto& s : ships) values.emplace_back(s);
  return engine::ValueMap{{"values", V(values)}};
}

class AccountTest : public OnlineTest {
 protected:
  // The base SetUp has to come first, since it resets the bus and would drop listeners added
  // earlier. The uuid 99 set here is the first argument expected in "onLoginSuccessfully". An
  // event left out of the list below is not recorded by rec, so a new event needs its name added
  // before a test can see it.
  void SetUp() override {
    OnlineTest::SetUp();
    net::App::Create();
    net::App::playerUuid(99);
    transport = Open();
    for (const char* e : {"onLoginSuccessfully", "PvpScore", "ChangeName", "ChangeFlag", "getDailyBonus_Ship",
                          "onResouceChange", "refreshCash", "onGetRankBonus", "onGetDaily", "onDaily", "OthersInfo",
                          "onRegister", "MyRank", "OnVideoReward", "onLimitedOfferBuy", "onLevelComplete", "add_ship",
                          "refreshShipLevel", "refreshShipList", "onBuySlot", "onGetNextTime", "juhua",
                          "onCreateAvatarResult", "onRemoveAvatar", "onReqAvatarList"})
      rec.listen(e);
  }

  // Creates entity 7 as the player and delivers its first events, but leaves them in the recorder.
  // A test that does not care about the login therefore calls Log() once before its own steps. The
  // default flag 0 and score 1000 are the values that raise no event at login.
  Account& Make(engine::ValueMap props = {{"flag", V(0)}, {"pvp_score", V(1000)}, {"name", V("player")}}) {
    Account& a = dynamic_cast<Account&>(Create(7, "Account", true, std::move(props)));
    Deliver();
    return a;
  }
  void Deliver() { net::Event::ProcessOutEvents(); }
  // Delivering before taking matters: a bare take would miss events still in the queue and let
  // them turn up in the next step's list.
  std::vector<std::string> Log() {
    Deliver();
    return rec.take();
  }

  std::shared_ptr<net::RecordingTransport> transport;
  // Registered after the fixture's reset of the bus.
  net::EventRecorder rec;
};

TEST_F(AccountTest, InitialisationFiresLoginThenFlagAndScoreOnlyWhenTheyDiffer) {
  Make();
  EXPECT_THAT(rec.take(), ElementsAre("onLoginSuccessfully(99, 7, entity(7))"));
  EXPECT_THAT(transport->take(), ElementsAre(net::RemoteCall{7, net::CallSide::Base, "reqAvatarList", {}}));

  // Entity 7 has to go before its id can be used for a second account with other properties. The
  // flag is given as the text "12" and still arrives as the number 12.
  net::App::removeEntity(7);
  Create(7, "Account", true, {{"flag", V("12")}, {"pvp_score", V(1500)}});
  EXPECT_THAT(Log(), ElementsAre("onLoginSuccessfully(99, 7, entity(7))", "ChangeFlag(12)", "PvpScore(1500)"));
}

TEST_F(AccountTest, ServerCallsRelayAsEvents) {
  Account& a = Make();
  Log();
  struct Case {
    const char* method;
    net::Args args;
    std::vector<std::string> events;
  };
  // The rows share one account and run in order, so state carries over: "changeName" with "player"
  // is silent because the account already has that name, and "Nemo" then differs and is announced.
  // For "onBuySlot", code 1 fires nothing and code 0 fires the event and juhua(false).
  const std::vector<Case> cases = {
      {"onResouceChange", {V(0), V(0), V("_Ship")}, {"getDailyBonus_Ship()"}},
      {"onResouceChange", {V(100), V(2), V("Rechargecoin3")}, {"onResouceChange(100, 2, \"Rechargecoin3\")"}},
      {"onResouceRefresh", {V(1), V(2), V(3)}, {"refreshCash(1, 2, 3)"}},
      {"onGetRankBonus", {V(30), V(2)}, {"onGetRankBonus(30, 2)"}},
      {"onGetDaily", {}, {"onGetDaily()", "juhua(false)"}},
      {"onDaily", {V(3)}, {"onDaily(3)"}},
      {"OngetPlayerInfo", {V(engine::ValueMap{{"name", V("x")}})}, {"OthersInfo({\"name\": \"x\"})", "juhua(false)"}},
      {"onRegister", {}, {"onRegister()", "juhua(false)"}},
      {"onGetRank", {V(17)}, {"MyRank(17)"}},
      {"OnVideoReward", {V(1)}, {"OnVideoReward(1)"}},
      {"onRecharge", {}, {"juhua(false)"}},
      {"onLimitedOfferBuy", {V(500), V(48)}, {"juhua(false)", "onLimitedOfferBuy(500, 48)"}},
      {"onLevelComplete", {V(7)}, {"onLevelComplete(7)"}},
      {"onBuySlot", {V(std::uint8_t{1})}, {}},
      {"onBuySlot", {V(std::uint8_t{0})}, {"onBuySlot()", "juhua(false)"}},
      {"onGetNextTime", {V(3600)}, {"onGetNextTime(3600)"}},
      {"changeName", {V("player")}, {}},
      {"changeName", {V("Nemo")}, {"ChangeName(\"Nemo\")"}},
      {"changeFlag", {V(0)}, {}},
      {"changeFlag", {V(5)}, {"ChangeFlag(5)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_TRUE(Call(7, c.method, c.args));
    EXPECT_EQ(Log(), c.events);
  }
  // The server's name differs from the one the account keeps: refreshed and announced once.
  Set(7, "name", V("Ahab"));
  Call(7, "onResouceRefresh", {V(1), V(2), V(3)});
  EXPECT_THAT(Log(), ElementsAre("refreshCash(1, 2, 3)", "ChangeName(\"Ahab\")"));
  // The first refresh stored "Ahab" in the account, so the same call now finds no difference and
  // sends the cash event alone.
  Call(7, "onResouceRefresh", {V(1), V(2), V(3)});
  EXPECT_THAT(Log(), ElementsAre("refreshCash(1, 2, 3)"));
  EXPECT_EQ(a.name, "Ahab");
  // Wrong argument kinds change nothing.
  EXPECT_FALSE(Call(7, "onDaily", {V("3")}));
  EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(AccountTest, ShipListRepliesFillTheTableOnceAndRepeatsAreIgnored) {
  Account& a = Make();
  Log();
  Call(7, "onReqAvatarList", {V(Reply({Ship(501, "ship_ca_01")}))});
  EXPECT_EQ(a.avatars.size(), 1u);
  EXPECT_EQ(a.avatar_array.at("ship_ca_01"), 501u);
  EXPECT_EQ(a.array_length, 1);
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "refreshShipList([\"ship_ca_01\"])");

  // The same ship under the same id again: no event at all, not even a list refresh.
  Call(7, "onReqAvatarList", {V(Reply({Ship(501, "ship_ca_01")}))});
  EXPECT_THAT(Log(), IsEmpty());

  // A reply of the same size but other ships is not mistaken for the one already held.
  Call(7, "onReqAvatarList", {V(Reply({Ship(502, "ship_dd_01")}))});
  // A differing reply replaces the table instead of adding to it, so the ship from the first reply
  // is gone.
  EXPECT_EQ(a.avatar_array.count("ship_ca_01"), 0u);
  EXPECT_EQ(a.list_av, std::vector<std::string>{"ship_dd_01"});
  Log();

  // Repeated ids and keys skip their entry and the rest goes on.
  Call(7, "onReqAvatarList",
       {V(Reply({Ship(501, "ship_ca_01"), Ship(501, "ship_ca_02"), Ship(503, "ship_ca_01"), Ship(504, "ship_bb_01")}))});
  // Of the four records, 501/ship_ca_01 is kept, 501/ship_ca_02 repeats the id, 503/ship_ca_01
  // repeats the key, and 504/ship_bb_01 is kept. That leaves two ships, and below two
  // "refreshShipLevel" events, none for a skipped record.
  EXPECT_EQ(a.list_av, (std::vector<std::string>{"ship_ca_01", "ship_bb_01"}));
  EXPECT_EQ(a.avatars.size(), 2u);
  log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.starts_with("refreshShipLevel"); }),
            2);
}

TEST_F(AccountTest, ShipChangesKeepTheThreeTablesTogether) {
  Account& a = Make();
  Call(7, "onReqAvatarList", {V(Reply({Ship(501, "ship_ca_01")}))});
  Log();
  Call(7, "onCreateAvatarResult", {V(std::uint8_t{0}), V(Ship(502, "ship_dd_01"))});
  std::vector<std::string> log = Log();
  // Order is part of the check: the new key is announced first and the result last. The two longer
  // events are compared by their beginnings, as their further arguments are not the point here.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "add_ship(\"ship_dd_01\")");
  EXPECT_EQ(log[1], "juhua(false)");
  EXPECT_TRUE(log[2].starts_with("refreshShipLevel("));
  EXPECT_TRUE(log[3].starts_with("onCreateAvatarResult(0, "));
  EXPECT_EQ(a.list_av, (std::vector<std::string>{"ship_ca_01", "ship_dd_01"}));

  // A nonzero code comes with an empty value instead of a record. The result is still announced,
  // but the table stays at two ships.
  Call(7, "onCreateAvatarResult", {V(std::uint8_t{3}), V()});
  EXPECT_THAT(Log(), ElementsAre(::testing::StartsWith("onCreateAvatarResult(3, none, ")));
  EXPECT_EQ(a.avatars.size(), 2u);

  Call(7, "onUpdateShip", {V(Ship(502, "ship_dd_01", 2))});
  EXPECT_EQ(a.avatars.at(502).At("attack_level"), V(2));
  Log();

  // Removal is by database id alone, yet the key has to leave avatar_array and list_av too, or a
  // later lookup by key would lead to a record that is gone.
  Call(7, "onRemoveAvatar", {V(std::uint64_t{501})});
  EXPECT_THAT(Log(), ElementsAre("onRemoveAvatar(501)"));
  EXPECT_EQ(a.avatars.count(501), 0u);
  EXPECT_EQ(a.avatar_array.count("ship_ca_01"), 0u);
  EXPECT_EQ(a.list_av, std::vector<std::string>{"ship_dd_01"});
}

TEST_F(AccountTest, RankListRowsAndClosings) {
  Make();
  net::EventRecorder rows;
  // Listens one row past the 50 of the list, so an event for row 51 would be recorded and break
  // the count of 50. These names are not among those rec listens for, hence the separate recorder.
  for (int i = 1; i <= 51; ++i) {
    rows.listen("rankRefresh" + std::to_string(i));
    rows.listen("rankClose" + std::to_string(i));
  }
  // Row i, counted from 0, gets id 100 + i and flag i, so an event shows which row it came from.
  // With broken set, the last row loses its "flag"; n must then be at least 1.
  auto list = [](int n, bool broken = false) {
    engine::ValueList values;
    for (int i = 0; i < n; ++i)
      values.emplace_back(engine::ValueMap{{"id", V(100 + i)}, {"name", V("p")}, {"pvp_score", V(900)}, {"flag", V(i)}});
    if (broken) values.back().Map().Erase("flag");
    return V(engine::ValueMap{{"values", V(values)}});
  };
  Call(7, "onReqRankList", {list(3)});
  Deliver();
  std::vector<std::string> log = rows.take();
  // Three rows give three refreshes and 47 closings, for rows 4 to 50.
  ASSERT_EQ(log.size(), 50u);
  EXPECT_EQ(log[0], "rankRefresh1(100, \"p\", 900, 0)");
  EXPECT_EQ(log[2], "rankRefresh3(102, \"p\", 900, 2)");
  EXPECT_EQ(log[3], "rankClose4()");
  EXPECT_EQ(log[49], "rankClose50()");

  // Exactly full and overfull lists look alike: row 50 is i = 49, so id 149, and the last ten of
  // 60 rows fire nothing.
  for (int n : {50, 60}) {
    Call(7, "onReqRankList", {list(n)});
    Deliver();
    log = rows.take();
    EXPECT_EQ(log.size(), 50u) << n;
    EXPECT_EQ(log.back(), "rankRefresh50(149, \"p\", 900, 49)") << n;
  }
  // One incomplete row drops the whole reply: neither the four good rows nor the closings are
  // fired.
  Call(7, "onReqRankList", {list(5, true)});
  Deliver();
  EXPECT_THAT(rows.take(), IsEmpty());
}

TEST_F(AccountTest, RequestsNamingAShipNeedItInTheTable) {
  Account& a = Make();
  Call(7, "onReqAvatarList", {V(Reply({Ship(501, "ship_ca_01")}))});
  // Drops the "reqAvatarList" call sent at login, so the list below holds the requests alone.
  transport->clear();
  Log();

  // Ship number 1 is looked up as "ship_ca_01" and sent as its id 501. The type goes out one
  // higher than given, so 2 becomes 3.
  EXPECT_TRUE(a.updateShip(1, 2));
  EXPECT_TRUE(a.selectAvatarGame(1));
  EXPECT_FALSE(a.updateShip(2, 0));
  EXPECT_FALSE(a.selectAvatarGame(17));
  // Names the ship by key, so it needs no entry in the table: "ship_bb_01" is not owned and the
  // call is still sent.
  a.buyShip("ship_bb_01", 1);
  EXPECT_THAT(transport->take(),
              ElementsAre(net::RemoteCall{7, net::CallSide::Base, "updateShip", {V(std::uint64_t{501}), V(3)}},
                          net::RemoteCall{7, net::CallSide::Base, "selectAvatarGame", {V(std::uint64_t{501})}},
                          net::RemoteCall{7, net::CallSide::Base, "buyShip", {V("ship_bb_01"), V(1)}}));
  EXPECT_THAT(Log(), ElementsAre("juhua(true)", "juhua(true)"));
}

TEST_F(AccountTest, FlagsReadAsTextOrNumbers) {
  Account& a = Make({{"flag", V(0)},
                     {"pvp_score", V(1000)},
                     {"register", V("1")},
                     {"daily", V(std::int8_t{0})},
                     {"daily_day", V(" 4 ")}});
  EXPECT_TRUE(a.isRegister());
  EXPECT_FALSE(a.daily());
  EXPECT_EQ(a.daily_day(), 4);
  // Text that is no number throws instead of counting as false.
  Set(7, "register", V("yes"));
  EXPECT_THROW(a.isRegister(), net::PropertyError);
}

}  // namespace
}  // namespace online::testing
