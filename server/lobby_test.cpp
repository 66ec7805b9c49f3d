/*
 * Drives the lobby side of the server through test clients: logins, purchases, ships, missions,
 * daily rewards, ranking and seasons, then a table of requests that must have no effect. A test
 * may first put an account in the store with seed; it then logs in, queues calls with base and
 * lets time pass with run, and looks at replies and state after that. Results are read in up to
 * three places: what the client received, the server's own account in row, and the saved account
 * in stored.
 */
#include <gtest/gtest.h>

#include "server/login_codes.h"
#include "server/server_test_fixture.h"

namespace server::testing {
namespace {

using engine::Value;
using engine::ValueMap;

class Lobby : public ServerFixture {
 protected:
  // An account made straight in the store, so that a test can start from any state.
  void seed(const std::string& login, const std::function<void(AccountRow&)>& fill) {
    AccountRow r;
    r.login = login;
    // The password follows a fixed pattern because tests log in to the account later: for u1 it is
    // "secret-u1".
    r.password = HashPassword("secret-" + login, {settings.scrypt_n, settings.scrypt_r, settings.scrypt_p});
    r.uuid = RandomToken();
    r.name = "player";
    r.cash_1 = settings.start_cash_1;
    r.cash_2 = settings.start_cash_2;
    r.energy = settings.max_energy;
    // Energy counts from this moment, so a seeded amount is still there at login: the daily ladder
    // test seeds 4 and reads 4.
    r.energy_time = clock.now();
    r.pvp_score = settings.start_pvp_score;
    r.stats_season = 1;
    r.ships.push_back(ShipRecord{0, "ship_ca_01", {}});
    // Runs after the defaults, so a test overrides just the fields it cares about. A ship that
    // fill pushes lands behind ship_ca_01, which is why the victim's own ship is found at index 1
    // in the forged request test.
    fill(r);
    ASSERT_TRUE(start().store().atomically([&] {
      // The account goes in before its missions, which are stored under r.id, a field that nothing
      // above sets.
      start().store().insertAccount(r);
      for (std::int32_t m : r.missions) start().store().insertMission(r.id, m);
    }));
  }
  // Gives a braced list a type, since EXPECT_EQ cannot deduce one from bare braces.
  static std::vector<Value> Args(std::initializer_list<Value> v) { return v; }
};

TEST_F(Lobby, LoginMakesAnAccountAndShowsItWithTheTypesTheClientReads) {
  TestClient& c = lobby("u1");
  ASSERT_EQ(c.playerType(), "Account");
  EXPECT_NE(c.uuid, 0u);
  EXPECT_NE(c.ticket, 0u);
  // The pointer is tested before Is, so a missing property fails with its name and does not crash.
  // The check is on the stored type: the right number held as a double would fail.
  for (const char* key : {"register", "daily", "daily_day", "flag", "pvp_score", "energy", "last_video_time", "season",
                          "win_season", "death", "max_damage", "mvp_time", "kills", "hit_time", "shoot_time", "damage"})
    EXPECT_TRUE(c.playerProp(key) && c.playerProp(key)->Is<std::int32_t>()) << key;
  for (const char* key : {"limited_offer_time", "now_time", "energy_time"})
    EXPECT_TRUE(c.playerProp(key) && c.playerProp(key)->Is<double>()) << key;
  for (const char* key : {"name", "last_ship"}) EXPECT_TRUE(c.playerProp(key) && c.playerProp(key)->Is<std::string>()) << key;
  EXPECT_EQ(c.playerProp("pvp_score")->AsInt(), settings.start_pvp_score);
  EXPECT_EQ(c.playerProp("last_ship")->AsString(), "ship_ca_01");  // no battle yet: the first ship

  const auto* refresh = c.last("onResouceRefresh");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->args, Args({Value(settings.start_cash_1), Value(settings.start_cash_2), Value(settings.max_energy)}));
  ASSERT_NE(c.last("onDaily"), nullptr);
  EXPECT_EQ(c.last("onDaily")->args, Args({Value(1)}));

  const auto* list = c.last("onReqAvatarList");
  ASSERT_NE(list, nullptr);
  const engine::ValueList& values = list->args.at(0).At("values").List();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_TRUE(values[0].At("dbid").Is<std::uint64_t>());
  EXPECT_EQ(values[0].At("ship_type"), Value("ship_ca_01"));
  for (const char* key : {"attack_level", "defense_level", "move_level", "other_level"})
    EXPECT_EQ(values[0].At(key), Value(0)) << key;
  // The first ship must be in the store as soon as the login is answered, not at some later save.
  EXPECT_EQ(stored("u1").ships, row("u1").ships);
}

TEST_F(Lobby, LoginCodes) {
  // The account has to exist first, or the wrong password row would be a login under a new name.
  lobby("known");
  struct Case {
    const char* what;
    net::msg::Login login;
    std::int32_t code;
  };
  // The old version row carries the right password, so only the version can refuse it. The rows
  // with a bad name carry a non-empty password, so that an empty one cannot be the reason for the
  // answer.
  const Case cases[] = {
      {"wrong password", {1, "known", "nope", {}}, codes::kWrongPassword},
      {"empty password", {1, "known", "", {}}, codes::kWrongPassword},
      {"empty password, unknown name", {1, "fresh", "", {}}, codes::kWrongPassword},
      {"old version", {0, "known", "secret-known", {}}, codes::kVersion},
      {"empty name", {1, "", "x", {}}, codes::kMalformed},
      {"space in name", {1, "a b", "x", {}}, codes::kMalformed},
      {"control character", {1, "a\x01", "x", {}}, codes::kMalformed},
      {"name too long", {1, std::string(65, 'a'), "x", {}}, codes::kMalformed},
      {"password too long", {1, "known", std::string(257, 'p'), {}}, codes::kMalformed},
  };
  for (const Case& k : cases) {
    // A new connection for each case keeps the count of failures at exactly one and stops one
    // refusal from affecting the next.
    TestClient& c = connect();
    c.send(k.login);
    run(0.1);
    ASSERT_EQ(c.login_failed.size(), 1u) << k.what;
    EXPECT_EQ(c.login_failed[0], k.code) << k.what;
    EXPECT_EQ(c.player, 0) << k.what;
  }
  // The empty password was refused before an account was made for the unknown name.
  EXPECT_EQ(server->findAccount("fresh"), nullptr);
}

TEST_F(Lobby, ReloginTicketIsOneTimeAndALaterLoginKicksTheEarlier) {
  TestClient& first = lobby("u1");
  // Kept as copies because the same ticket is presented twice below: the first use must work and
  // the second must fail.
  const std::uint64_t uuid = first.uuid, ticket = first.ticket;

  TestClient& again = connect();
  again.uuid = uuid;
  again.ticket = ticket;
  again.relogin();
  run(0.1);
  EXPECT_EQ(again.playerType(), "Account");
  ASSERT_EQ(first.kicks.size(), 1u);
  EXPECT_EQ(first.kicks[0].code, codes::kLoggedInElsewhere);
  EXPECT_FALSE(first.ep->isOpen());
  // A re-login hands out a new ticket, so the client can still come back after the old one is used
  // up.
  EXPECT_NE(again.ticket, ticket);

  TestClient& replay = connect();
  replay.uuid = uuid;
  replay.ticket = ticket;
  replay.relogin();
  run(0.1);
  EXPECT_EQ(replay.login_failed, std::vector<std::int32_t>{codes::kBadTicket});

  TestClient& full = connect();
  full.login("u1", "secret-u1");
  run(0.1);
  EXPECT_EQ(full.playerType(), "Account");
  // One kick in total after both attempts: the full login took the account over, while the refused
  // replay before it left this connection alone.
  EXPECT_EQ(again.kicks.size(), 1u);
}

TEST_F(Lobby, PacksAreCreditedOnceAndAResendAfterALostConnectionOnlyConfirms) {
  TestClient& c = lobby("u1");
  const std::int32_t silver = row("u1").cash_1;
  c.base("Recharge", {Value("coin3")});
  run(0.1);
  EXPECT_EQ(row("u1").cash_1, silver + 30000);
  EXPECT_EQ(stored("u1").cash_1, silver + 30000);
  ASSERT_NE(c.last("onResouceChange"), nullptr);
  // The arguments are the silver change, the gold change and a reason made of "Recharge" and the
  // pack name.
  EXPECT_EQ(c.last("onResouceChange")->args, Args({Value(30000), Value(0), Value("Rechargecoin3")}));
  EXPECT_EQ(c.count("onRecharge"), 1u);
  EXPECT_EQ(c.last("onResouceRefresh")->args[0], Value(silver + 30000));

  // Two purchases of one pack on one connection are two purchases.
  c.base("Recharge", {Value("buck02")});
  c.base("Recharge", {Value("buck02")});
  run(0.1);
  // Each buck02 is worth 52 gold, so two of them give 104. One credit alone would show that the
  // second was mistaken for a resend.
  EXPECT_EQ(row("u1").cash_2, settings.start_cash_2 + 104);

  // The connection drops; the client sends its queue again on the next one.
  auto reconnect = [&](TestClient& old, double after) -> TestClient& {
    // Closes the old connection, lets the given number of seconds pass and comes back with a full
    // login, so the account is the same but the connection is new.
    old.ep->close("test drop");
    run(after);
    TestClient& fresh = connect();
    fresh.login("u1", "secret-u1");
    run(0.1);
    return fresh;
  };
  TestClient& back = reconnect(c, 0.1);
  // This coin3 matches the one credited just before the drop, so it is confirmed without payment.
  // The next one finds nothing left to match and is paid, which gives 2 * 30000 = 60000 in total,
  // although both are answered.
  back.base("Recharge", {Value("coin3")});
  back.base("Recharge", {Value("coin3")});  // a second, new purchase
  run(0.1);
  EXPECT_EQ(back.count("onResouceChange"), 2u);
  EXPECT_EQ(row("u1").cash_1, silver + 60000);
  EXPECT_EQ(stored("u1").cash_1, silver + 60000);

  // A confirmation lost with its connection is only confirmed, however late the client returns;
  // one whose connection lived on afterwards was seen, so the same pack later is a new purchase.
  back.base("Recharge", {Value("coin1")});
  run(0.1);
  TestClient& late = reconnect(back, 3600.0);
  late.base("Recharge", {Value("coin1")});
  run(0.1);
  // A resend is still answered, with a change of zero, so that the client can clear it from its
  // queue. The 5000 of coin1 was paid once, before the drop: 60000 + 5000 = 65000.
  EXPECT_EQ(late.last("onResouceChange")->args, Args({Value(0), Value(0), Value("Rechargecoin1")}));
  EXPECT_EQ(late.count("onRecharge"), 1u);
  EXPECT_EQ(stored("u1").cash_1, silver + 65000);
  late.base("Recharge", {Value("coin2")});
  // The connection stays up for longer than the resend window after the purchase, so its
  // confirmation counts as seen. The coin2 sent on the next connection is therefore new, and 13000
  // is paid twice.
  run(settings.recharge_resend_window + 1.0);
  TestClient& next = reconnect(late, 0.1);
  next.base("Recharge", {Value("coin2")});
  run(0.1);
  EXPECT_EQ(stored("u1").cash_1, silver + 65000 + 2 * 13000);
}

TEST_F(Lobby, ShipsAreBoughtUpgradedAndRemovedAtTheirPrices) {
  seed("rich", [](AccountRow& r) {
    r.cash_1 = 100000;
    r.cash_2 = 2000;
  });
  TestClient& c = lobby("rich");
  c.base("buyShip", {Value("ship_ca_02"), Value(0)});  // 8000 silver, needs ship_ca_01
  // The second argument picks the currency: 0 pays from cash_1 and 1 from cash_2.
  c.base("buyShip", {Value("ship_bb_04"), Value(1)});  // gold, no prerequisite needed
  run(0.1);
  const auto* bb = catalog::Ship("ship_bb_04");
  EXPECT_EQ(row("rich").cash_1, 100000 - 8000);
  EXPECT_EQ(row("rich").cash_2, 2000 - bb->cost_diamond);
  ASSERT_EQ(c.count("onCreateAvatarResult"), 2u);
  // The last three calls belong to the second purchase. Their order is part of the check: the
  // result comes first, then the change, then the new totals.
  const std::size_t n = c.calls.size();
  EXPECT_EQ(c.calls[n - 3].method + c.calls[n - 2].method + c.calls[n - 1].method,
            "onCreateAvatarResultonResouceChangeonResouceRefresh");
  const ShipRecord* ca2 = row("rich").shipOfType("ship_ca_02");
  ASSERT_NE(ca2, nullptr);

  // System 4 is the last entry of grades and reaches the client as other_level. The two steps cost
  // 200 and 250, so the price rises with the grade, and 92000 silver becomes 91550.
  c.base("updateShip", {Value(ca2->dbid), Value(4)});
  c.base("updateShip", {Value(ca2->dbid), Value(4)});
  run(0.1);
  // The ship is looked up again because ca2 points into the account's ship list, which the server
  // may have changed during the run.
  EXPECT_EQ(row("rich").shipOfType("ship_ca_02")->grades, (Grades{0, 0, 0, 2}));
  EXPECT_EQ(row("rich").cash_1, 100000 - 8000 - 200 - 250);
  const auto* up = c.last("onUpdateShip");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->args[0].At("other_level"), Value(2));
  EXPECT_EQ(stored("rich").ships, row("rich").ships);

  c.base("reqRemoveAvatar", {Value("ship_bb_04")});
  run(0.1);
  EXPECT_EQ(row("rich").shipOfType("ship_bb_04"), nullptr);
  // Three ships less the removed one: ship_ca_01 and ship_ca_02 remain.
  EXPECT_EQ(stored("rich").ships.size(), 2u);
  ASSERT_NE(c.last("onRemoveAvatar"), nullptr);
  EXPECT_TRUE(c.last("onRemoveAvatar")->args[0].Is<std::uint64_t>());
}

TEST_F(Lobby, MissionsPayOnceAndStartTheLimitedOffer) {
  TestClient& c = lobby("u1");
  const std::int32_t silver = row("u1").cash_1;
  // Without the missions the request is ignored and the start time stays 0. Missions 1 and 2 are
  // not enough either, as the forged request test shows, so it is mission 3 that opens the offer.
  c.base("LimitedOfferOn");
  run(0.1);
  EXPECT_EQ(row("u1").limited_offer_time, 0.0);

  // Mission 3 is sent twice. Both are confirmed, which makes four replies, but it pays once: 500 +
  // 550 + 600 = 1650.
  for (int m : {1, 2, 3, 3}) c.base("LevelComplete", {Value(m)});
  run(0.1);
  EXPECT_EQ(c.count("onLevelComplete"), 4u);
  EXPECT_EQ(row("u1").cash_1, silver + 500 + 550 + 600);
  EXPECT_EQ(stored("u1").missions, (std::set<std::int32_t>{1, 2, 3}));

  c.base("LimitedOfferOn");
  run(0.1);
  const double started = row("u1").limited_offer_time;
  EXPECT_GT(started, 0.0);
  ASSERT_NE(c.playerProp("limited_offer_time"), nullptr);
  EXPECT_EQ(c.playerProp("limited_offer_time")->As<double>(), started);

  const std::int32_t gold = row("u1").cash_2;
  c.base("LimitedOfferBuy");
  // The second purchase must give neither gold nor a reply, since the offer can be bought once.
  c.base("LimitedOfferBuy");
  run(0.1);
  EXPECT_EQ(row("u1").cash_2, gold + settings.limited_offer_gold);
  EXPECT_NE(row("u1").shipOfType("ship_sp_01"), nullptr);
  EXPECT_EQ(c.count("onLimitedOfferBuy"), 1u);
  // The change is reported as zero even though gold was credited, so the gold has to be checked on
  // the account itself.
  EXPECT_EQ(c.last("onResouceChange")->args, Args({Value(0), Value(0), Value("LimitedOfferBuy")}));
  EXPECT_TRUE(stored("u1").limited_bought);
}

TEST_F(Lobby, DailyLadderEnergyAndVideos) {
  seed("u1", [&](AccountRow& r) {
    r.daily_day = 7;
    r.cash_2 = 50;
    r.energy = 4;
  });
  TestClient& c = lobby("u1");
  EXPECT_EQ(row("u1").energy, 4);
  c.base("getDailyBonus");
  c.base("getDailyBonus");  // claimed already
  run(0.1);
  EXPECT_NE(row("u1").shipOfType("ship_dd_01"), nullptr);
  EXPECT_EQ(c.count("onGetDaily"), 1u);
  EXPECT_EQ(c.playerProp("daily")->AsInt(), 0);
  // The ladder wraps: claiming day 7 gives the ship and puts the account back on day 1.
  EXPECT_EQ(c.playerProp("daily_day")->AsInt(), 1);
  ASSERT_NE(c.last("onResouceChange"), nullptr);
  EXPECT_EQ(c.last("onResouceChange")->args[2], Value("_Ship"));

  // The client stays logged in while the day turns, so the new daily reward has to be announced
  // without another login.
  run(settings.day_seconds);
  EXPECT_EQ(c.last("onDaily")->args, Args({Value(1)}));
  EXPECT_EQ(c.playerProp("daily")->AsInt(), 1);

  // Energy came back one point per interval over that day; spend gold on the rest.
  EXPECT_EQ(row("u1").energy, settings.max_energy);
  // Energy is already full here, so the call costs nothing: the gold check at the end of the test
  // still counts from 50.
  c.base("buyEnergy");
  run(0.1);
  EXPECT_EQ(c.last("onBuySlot")->args, Args({Value(std::uint8_t{1})}));

  c.base("VideoBonus", {Value(0)});
  // Waits just past the cool-down, because a second video any sooner would be refused.
  run(settings.video_cooldown + 0.5);
  c.base("VideoBonus", {Value(0)});
  run(0.1);
  ASSERT_EQ(c.count("OnVideoReward"), 2u);
  EXPECT_EQ(c.calls[c.calls.size() - 1].args, Args({Value(0)}));  // silver after a gold one
  // Of the two videos only the first paid gold, so video_gold is added once.
  EXPECT_EQ(row("u1").cash_2, 50 + settings.video_gold);
  EXPECT_GT(c.playerProp("last_video_time")->AsInt(), 0);
}

TEST_F(Lobby, RegistrationRankListAndProfiles) {
  seed("top", [](AccountRow& r) {
    r.registered = true;
    r.name = "Admiral";
    r.flag = 29;
    r.pvp_score = 3100;
    r.stats.kills = 12;
    r.last_ship = "ship_bb_01";
  });
  seed("shy", [](AccountRow& r) { r.pvp_score = 5000; });  // never registered: not ranked
  TestClient& c = registered("u1", "Jo Smith", 7);
  EXPECT_EQ(c.count("onRegister"), 1u);
  EXPECT_EQ(c.last("changeName")->args, Args({Value("Jo Smith")}));
  EXPECT_EQ(c.last("changeFlag")->args, Args({Value(7)}));
  EXPECT_EQ(c.playerProp("register")->AsInt(), 1);
  EXPECT_EQ(stored("u1").name, "Jo Smith");

  // Sending the same name and flag again is answered as a success, so a client that missed the
  // first answer can repeat the request.
  c.base("firstTimePvp", {Value("Jo Smith"), Value(7)});  // the same again: confirmed, nothing new
  run(0.1);
  EXPECT_EQ(c.count("onRegister"), 2u);

  TestClient& other = lobby("u2");
  // Differs from the taken name in upper and lower case only, and that is enough to refuse it.
  other.base("firstTimePvp", {Value("jo smith"), Value(1)});
  run(0.1);
  EXPECT_EQ(other.count("onRegister"), 0u);
  EXPECT_FALSE(row("u2").registered);

  c.base("reqRankList");
  run(0.1);
  const auto* list = c.last("onReqRankList");
  ASSERT_NE(list, nullptr);
  const engine::ValueList& rows = list->args[0].At("values").List();
  // The two rows are Admiral and Jo Smith. The account with 5000 points and u2 are not registered,
  // so neither appears.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].At("name"), Value("Admiral"));
  EXPECT_EQ(rows[0].At("pvp_score"), Value(3100));
  EXPECT_EQ(rows[0].At("flag"), Value(29));
  // This rank counts from 1, unlike the one in onGetRankBonus, which counts from 0.
  EXPECT_EQ(c.last("onGetRank")->args, Args({Value(2)}));
  const std::int32_t left = c.last("onGetNextTime")->args[0].AsInt();
  EXPECT_GT(left, 0);
  EXPECT_LE(left, static_cast<std::int32_t>(settings.season_seconds));

  c.base("getPlayerInfo", {rows[0].At("id")});
  run(0.1);
  const auto* info = c.last("OngetPlayerInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->args[0].At("kills"), Value(12));
  EXPECT_EQ(info->args[0].At("last_ship"), Value("ship_bb_01"));
  EXPECT_EQ(info->args[0].At("name"), Value("Admiral"));
}

TEST_F(Lobby, SeasonEndPaysRankRewardsAndStartsTheStatisticsAgain) {
  seed("gold", [](AccountRow& r) {
    r.registered = true;
    r.name = "Gold";
    r.pvp_score = 2500;  // tier 4: gold
    r.stats.season = 3;
  });
  seed("silver", [](AccountRow& r) {
    r.registered = true;
    r.name = "Silver";
    r.pvp_score = 600;  // tier 2: silver
    r.stats.season = 1;
  });
  TestClient& c = lobby("silver");
  const std::int32_t coins = row("silver").cash_1;
  // The silver account is online when the season ends and gets its reward at once. The gold
  // account is offline, and its reward waits for the next login.
  run(settings.season_seconds + 1.0);
  ASSERT_NE(c.last("onGetRankBonus"), nullptr);
  EXPECT_EQ(c.last("onGetRankBonus")->args, Args({Value(6000), Value(1)}));  // second place, counted from 0
  EXPECT_EQ(row("silver").cash_1, coins + 6000);
  EXPECT_EQ(c.playerProp("season")->AsInt(), 0);

  TestClient& g = lobby("gold");
  ASSERT_NE(g.last("onGetRankBonus"), nullptr);
  // The sign of the amount tells the currency: a positive one is silver, while -100 stands for 100
  // gold, which is added to cash_2 and not taken away.
  EXPECT_EQ(g.last("onGetRankBonus")->args, Args({Value(-100), Value(0)}));
  EXPECT_EQ(stored("gold").cash_2, settings.start_cash_2 + 100);
  const std::size_t bonuses = g.count("onGetRankBonus");
  g.ep->close("bye");
  run(0.1);
  TestClient& g2 = lobby("gold");
  EXPECT_EQ(g2.count("onGetRankBonus"), 0u);  // delivered once
  EXPECT_EQ(bonuses, 1u);
}

// Each forged or malformed request leaves every account as it was, in memory and in the store.
TEST_F(Lobby, ForgedRequestsChangeNothing) {
  // Long enough that the whole table of cases, at 0.1 seconds each, ends well before a second
  // video would be allowed.
  settings.video_cooldown = 1000.0;
  seed("victim", [](AccountRow& r) {
    r.registered = true;
    r.name = "Victim";
    r.ships.push_back(ShipRecord{0, "ship_bb_01", {4, 4, 4, 4}});
  });
  seed("u1", [](AccountRow& r) {
    // Too little for ship_ca_02 at 8000 silver, which is what makes the "too dear" case fail.
    r.cash_1 = 1000;
    r.cash_2 = 10;
    r.missions = {1, 2};
    r.daily_claim_day = 1 << 30;  // claimed far in the future
    // All four systems stand at the top grade, so one more upgrade of this ship must be refused.
    r.ships.push_back(ShipRecord{0, "ship_ca_04", {4, 4, 4, 4}});
  });
  TestClient& v = lobby("victim");
  TestClient& c = lobby("u1");
  c.base("VideoBonus", {Value(0)});  // one video now, so that the next is too soon
  run(0.1);
  const std::uint64_t theirs = row("victim").ships.at(1).dbid;
  const std::uint64_t top = row("u1").shipOfType("ship_ca_04")->dbid;
  const std::int32_t victim_account = v.player;

  struct Case {
    const char* what;
    std::string method;
    net::Args args;
  };
  const Case cases[] = {
      {"ship list with an argument", "reqAvatarList", {Value(1)}},
      {"battle with another's ship", "selectAvatarGame", {Value(theirs)}},
      {"battle unregistered", "selectAvatarGame", {Value(firstShip("u1"))}},
      {"battle, ship id as int32", "selectAvatarGame", {Value(1)}},
      {"upgrade another's ship", "updateShip", {Value(theirs), Value(1)}},
      {"upgrade system 0", "updateShip", {Value(firstShip("u1")), Value(0)}},
      {"upgrade system 5", "updateShip", {Value(firstShip("u1")), Value(5)}},
      {"upgrade past the top", "updateShip", {Value(top), Value(2)}},
      {"upgrade, wrong types", "updateShip", {Value("ship_ca_01"), Value(1)}},
      {"buy an unknown ship", "buyShip", {Value("ship_zz_01"), Value(0)}},
      {"buy an owned ship", "buyShip", {Value("ship_ca_01"), Value(0)}},
      {"buy in currency 2", "buyShip", {Value("ship_ca_02"), Value(2)}},
      {"buy without the ship before", "buyShip", {Value("ship_ca_03"), Value(0)}},
      {"buy too dear", "buyShip", {Value("ship_ca_02"), Value(0)}},
      {"buy the gold-only ship with silver", "buyShip", {Value("ship_sp_01"), Value(0)}},
      {"create a ship", "reqCreateAvatar", {Value(3)}},
      {"remove a ship not owned", "reqRemoveAvatar", {Value("ship_bb_01")}},
      {"unknown pack", "Recharge", {Value("coin7")}},
      {"negative pack", "Recharge", {Value("coin-1")}},
      {"pack zero", "Recharge", {Value("buck00")}},
      {"pack as a number", "Recharge", {Value(3)}},
      {"offer not running", "LimitedOfferBuy", {}},
      {"offer before its mission", "LimitedOfferOn", {}},
      {"mission 0", "LevelComplete", {Value(0)}},
      {"mission 41", "LevelComplete", {Value(41)}},
      {"mission negative", "LevelComplete", {Value(-1)}},
      {"mission as text", "LevelComplete", {Value("5")}},
      {"mission repeated", "LevelComplete", {Value(2)}},
      {"daily claimed", "getDailyBonus", {}},
      {"energy full", "buyEnergy", {}},
      {"video type 2", "VideoBonus", {Value(2)}},
      {"video too soon", "VideoBonus", {Value(1)}},
      {"name too short", "firstTimePvp", {Value("a"), Value(1)}},
      {"name placeholder", "firstTimePvp", {Value("PlayerName"), Value(1)}},
      {"name too long", "firstTimePvp", {Value("Abcdefghijk"), Value(1)}},
      {"name punctuation", "firstTimePvp", {Value("bad!name"), Value(1)}},
      {"name taken", "firstTimePvp", {Value("victim"), Value(1)}},
      {"flag 64", "firstTimePvp", {Value("Fine"), Value(64)}},
      {"flag negative", "firstTimePvp", {Value("Fine"), Value(-1)}},
      {"flag as text", "firstTimePvp", {Value("Fine"), Value("1")}},
      {"profile of nobody", "getPlayerInfo", {Value(999999)}},
      {"profile of the unregistered", "getPlayerInfo", {Value(static_cast<std::int32_t>(row("u1").id))}},
      {"no such method", "giveMeGold", {}},
      {"avatar method in the lobby", "QuitShip", {}},
  };
  // Copied after the logins and the video, so that the changes those made are part of the expected
  // state.
  const AccountRow mine = row("u1"), theirs_row = row("victim");
  for (const Case& k : cases) {
    const std::uint64_t before = server->refusals();
    c.base(k.method, k.args);
    run(0.1);
    EXPECT_EQ(row("u1"), mine) << k.what;
    EXPECT_EQ(stored("u1"), mine) << k.what;
    EXPECT_EQ(row("victim"), theirs_row) << k.what;
    // A repeated mission is confirmed and not refused, so the counter need not move for it. The
    // method is compared first because some cases have no arguments and args[0] must not be read
    // for them.
    if (k.method != "LevelComplete" || k.args[0] != Value(2)) {
      EXPECT_GT(server->refusals(), before) << k.what;
    }
  }
  // Another's entity, and calls before any login.
  c.baseOn(victim_account, "Recharge", {Value("coin6")});
  c.cell(c.player, "Fire", {Value(1), Value(30003000)});
  TestClient& stranger = connect();
  stranger.baseOn(victim_account, "Recharge", {Value("coin6")});
  stranger.move(victim_account, engine::Vector3(0.f), 0.f);
  run(0.1);
  EXPECT_EQ(row("u1"), mine);
  EXPECT_EQ(row("victim"), theirs_row);
  // A connection that never logged in gets no answer at all, not even an error.
  EXPECT_EQ(stranger.calls.size(), 0u);
}

}  // namespace
}  // namespace server::testing
