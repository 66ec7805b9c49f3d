/*
 * Checks the player state object end to end: what it loads from the preference store, what its
 * setters write back, whom they notify, and how server events change it. Most tests seed the store
 * first and only then call env(), because loading happens once, when the object is created; a
 * later direct write to the store is not seen by the loaded members. Table tests that need a fresh
 * object for each row end the row with Restart() and DeleteAll(), in that order. Besides the
 * object itself, the tests observe the store's raw text, the log, the analytics events, the host
 * activity's calls and the net event bus.
 */
#include "content/my_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "content/player_state_test_fixture.h"
#include "core/sys_info_manager.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "lobby/ship_names.h"
#include "net/event.h"
#include "online/client_app.h"

namespace Korvel::Constant::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- Creation ---------------------------------------------------------------------------------

TEST_F(PlayerStateTest, FreshInstallGivesTheDefaultsAndWritesOnlyTheFirstDay) {
  MyEnvironment& e = env();
  EXPECT_EQ(e.Cash_1(), 100);
  EXPECT_EQ(e.Cash_2(), 0);
  EXPECT_EQ(e.Energy(), 0);
  EXPECT_EQ(e.Level(), 1);
  EXPECT_EQ(e.scene, 0);
  EXPECT_EQ(e.NLevel(), 1);
  EXPECT_EQ(e.Ship(), 1);
  EXPECT_EQ(e.shop_ship, 1);
  EXPECT_EQ(e.ChosedSystem(), 0);
  EXPECT_EQ(e.Name(), "player");
  EXPECT_EQ(e.PvpScore(), 1000);
  EXPECT_EQ(e.Flag(), 0);
  EXPECT_FLOAT_EQ(e.Sensitivity(), 1.55f);
  EXPECT_TRUE(e.Voice());
  EXPECT_TRUE(e.Notifacation());
  EXPECT_TRUE(e.Freshman());
  EXPECT_TRUE(e.FirstBattle());
  EXPECT_TRUE(e.upgrade);
  EXPECT_TRUE(e.pvp_yindao);
  EXPECT_TRUE(e.yindao);
  EXPECT_FALSE(e.AddFree());
  EXPECT_FALSE(e.rate);
  EXPECT_FALSE(e.other_week);
  EXPECT_FALSE(e.RankBonus());
  EXPECT_FALSE(e.Limited_show());
  EXPECT_FALSE(e.GetDailyBonus_Ship());
  EXPECT_FALSE(e.High());
  EXPECT_EQ(e.daily_day, 0);
  // -1 marks that no earlier balance is being held for display; the refreshCash test depends on
  // this marker being reset to allow a new one to be remembered.
  EXPECT_EQ(e.last_cash1, -1);
  EXPECT_EQ(e.last_cash2, -1);
  EXPECT_EQ(e.network_delay, -100);
  EXPECT_FALSE(e.ID().has_value());
  EXPECT_EQ(e.DeviceID(), activity().settings().device_id);
  EXPECT_THAT(e.wait_list, IsEmpty());
  EXPECT_THAT(e.chongzhi_list, IsEmpty());
  EXPECT_THAT(e.clothes, ElementsAre(0, 1, 1, 1, 1));
  EXPECT_THAT(e.Scene_lv(), ElementsAre(9, 9, 9, 9, 9, 9));
  ASSERT_NE(e.init, nullptr);
  // info is an alias of the hash inside init, not a second table, so the addresses are compared
  // and not the contents.
  EXPECT_EQ(e.info, &e.init->hash);

  // Day 0 on the first start; today's midnight is remembered for the next one.
  EXPECT_EQ(e.game_days, 0);
  // The key and the member share a name but not a meaning: the store holds the tick of the first
  // day's midnight, while the member holds a day count computed from it.
  EXPECT_EQ(Stored("game_days"), std::to_string(kMarch10));
  // The exact list matters: writing any default back on load would add a key here and make a fresh
  // install look like a stored one.
  EXPECT_THAT(Keys(), ElementsAre("game_days"));
  EXPECT_EQ(activity().CallNames(), std::vector<std::string>{"getDeviceId"});
}

TEST_F(PlayerStateTest, SecondGetInstanceIsTheSameObjectAndReadsNothingMore) {
  MyEnvironment& first = env();
  // These writes go past the object straight into the store. If the second env() loaded again,
  // cash would become 5 and freshman would turn off.
  store().WriteFile("cash_1", 5);
  store().WriteFile("name", "someone");
  store().WriteFile("wait_list", "1,2");
  store().WriteFile("freshman", "yes");

  MyEnvironment& second = env();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.Cash_1(), 100);
  EXPECT_EQ(second.Name(), "player");
  EXPECT_THAT(second.wait_list, IsEmpty());
  EXPECT_TRUE(second.Freshman());
  EXPECT_EQ(activity().CallCount("getDeviceId"), 1u);
}

TEST_F(PlayerStateTest, PlayDaysCountFromTheFirstMidnight) {
  // Two whole days lie between the stored midnight and today's, and the count adds one: 2 + 1 = 3.
  // Only a start without a stored midnight gives 0.
  store().WriteFile("game_days", kMarch10 - 2 * MyUtil::kTicksPerDay);
  EXPECT_EQ(env().game_days, 3);  // the first day of play is day 1
  // The first midnight must stay as it was; replacing it with today's would restart the count at
  // every launch.
  EXPECT_EQ(Stored("game_days"), std::to_string(kMarch10 - 2 * MyUtil::kTicksPerDay));
}

TEST_F(PlayerStateTest, StoredTextsAreReadInTheirForms) {
  store().WriteFile("level", 9);
  // Leading and doubled commas leave empty pieces, which are dropped, so ",3,,7," gives two
  // entries and not five.
  store().WriteFile("wait_list", ",3,,7,");
  store().WriteFile("chongzhi_list", "coin2,,LimitedOfferBuy");
  store().WriteFile("freshman", "whatever");  // presence only
  store().WriteFile("add_free", "False");     // presence only, too
  // The stored text means the first battle is over, so even "True" reads back as false.
  store().WriteFile("first_battle", "True");
  store().WriteFile("jilu:clothes_3", 4);
  // A stored empty id differs from a missing one: the optional holds "" here, while on a fresh
  // install it has no value.
  store().WriteFile("obj_id", "");

  MyEnvironment& e = env();
  EXPECT_EQ(e.Level(), 9);
  // The chapter is derived from the level on load. The values tested fit (level - 1) / 4 in whole
  // numbers: level 1 gives 0, level 9 gives 2 and level 40 gives 9.
  EXPECT_EQ(e.scene, 2);
  EXPECT_THAT(e.wait_list, ElementsAre("3", "7"));
  EXPECT_THAT(e.chongzhi_list, ElementsAre("coin2", "LimitedOfferBuy"));
  EXPECT_FALSE(e.Freshman());
  EXPECT_TRUE(e.AddFree());
  EXPECT_FALSE(e.FirstBattle());
  EXPECT_THAT(e.clothes, ElementsAre(0, 1, 1, 4, 1));
  EXPECT_EQ(e.ID(), std::optional<std::string>(""));
}

TEST_F(PlayerStateTest, LastMissionIsTheLastChapter) {
  // 40 is the highest level accepted. Dividing by four without first subtracting one would give
  // chapter 10 here, one past the last.
  store().WriteFile("level", 40);
  EXPECT_EQ(env().scene, 9);
}

TEST_F(PlayerStateTest, EmptyStoredQueuesGiveEmptyLists) {
  // Splitting an empty text must give no entries; a list with one empty string would look like a
  // pending report or purchase.
  store().WriteFile("wait_list", "");
  store().WriteFile("chongzhi_list", "");
  EXPECT_THAT(env().wait_list, IsEmpty());
  EXPECT_THAT(env().chongzhi_list, IsEmpty());
}

// One damaged key falls back to its default, is logged once with its key, keeps its stored text,
// and the rest still loads. Numbers that feed arithmetic or an index are damaged outside the
// range their users can take.
TEST_F(PlayerStateTest, DamagedStoredValuesFallBackToTheirDefaults) {
  // One row is one damaged key. The predicate looks at the loaded object and may also check what
  // was derived from the value, such as the scene for a level or the record found for a ship.
  struct Case {
    const char* key;
    const char* text;
    std::function<bool(MyEnvironment&)> is_default;
  };
  // The rows mix text that does not parse ("9x", "3.5", ""), numbers too big for their type, and
  // numbers that parse but lie outside the accepted range, such as level 0 and 41, ship 999 or
  // flag 64. The extreme values of game_days are there because a midnight is subtracted from
  // another, which could overflow.
  const std::vector<Case> cases = {
      {"cash_1", "lots", [](MyEnvironment& e) { return e.Cash_1() == 100; }},
      {"cash_2", "3.5", [](MyEnvironment& e) { return e.Cash_2() == 0; }},
      {"cash_1", "-1", [](MyEnvironment& e) { return e.Cash_1() == 100; }},
      {"cash_2", "2147483647", [](MyEnvironment& e) { return e.Cash_2() == 0; }},
      {"energy", "99999999999", [](MyEnvironment& e) { return e.Energy() == 0; }},
      {"level", "9x", [](MyEnvironment& e) { return e.Level() == 1 && e.scene == 0; }},
      {"level", "-2147483648", [](MyEnvironment& e) { return e.Level() == 1 && e.scene == 0; }},
      {"level", "41", [](MyEnvironment& e) { return e.Level() == 1 && e.scene == 0; }},
      {"level", "0", [](MyEnvironment& e) { return e.Level() == 1 && e.scene == 0; }},
      {"nLevel", "2147483647", [](MyEnvironment& e) { return e.NLevel() == 1; }},
      {"ship", "", [](MyEnvironment& e) { return e.Ship() == 1; }},
      {"ship", "999", [](MyEnvironment& e) { return e.Ship() == 1 && e.getShip() != nullptr; }},
      {"ship", "0", [](MyEnvironment& e) { return e.Ship() == 1 && e.getShip() != nullptr; }},
      {"ship", "-2147483648", [](MyEnvironment& e) { return e.Ship() == 1 && e.getShip() != nullptr; }},
      {"sensitivity", "fast", [](MyEnvironment& e) { return e.Sensitivity() == 1.55f; }},
      {"sensitivity", "NaN", [](MyEnvironment& e) { return e.Sensitivity() == 1.55f; }},
      {"sensitivity", "1E+30", [](MyEnvironment& e) { return e.Sensitivity() == 1.55f; }},
      {"sensitivity", "0", [](MyEnvironment& e) { return e.Sensitivity() == 1.55f; }},
      {"voice", "maybe", [](MyEnvironment& e) { return e.Voice(); }},
      {"notifacation", "1", [](MyEnvironment& e) { return e.Notifacation(); }},
      {"rankBonus", "yes", [](MyEnvironment& e) { return !e.RankBonus(); }},
      {"pvp_score", "high", [](MyEnvironment& e) { return e.PvpScore() == 1000; }},
      {"daily_day", "Monday", [](MyEnvironment& e) { return e.daily_day == 0; }},
      {"daily_day", "8", [](MyEnvironment& e) { return e.daily_day == 0; }},
      {"flag", "64", [](MyEnvironment& e) { return e.Flag() == 0; }},
      {"jilu:clothes_1", "red", [](MyEnvironment& e) { return e.clothes[1] == 1; }},
      {"game_days", "yesterday", [](MyEnvironment& e) { return e.game_days == 0; }},
      {"game_days", "-9223372036854775808", [](MyEnvironment& e) { return e.game_days == 0; }},
      {"game_days", "9223372036854775807", [](MyEnvironment& e) { return e.game_days == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = \"" + c.text + "\"");
    // The neighbour check uses "flag", so the row that damages "flag" itself has to skip it;
    // otherwise the good 12 would be overwritten by the damaged text and still be expected.
    const bool flag_damaged = std::string_view(c.key) == "flag";
    if (!flag_damaged) store().WriteFile("flag", 12);  // an undamaged neighbour
    store().WriteFile(c.key, c.text);
    // Clearing just before the load limits the count below to messages from this row's creation of
    // the object.
    log_.Clear();
    MyEnvironment& e = env();
    EXPECT_TRUE(c.is_default(e));
    if (!flag_damaged) {
      EXPECT_EQ(e.Flag(), 12);
    }
    // The quotes are part of the searched text, so a message about "nLevel" cannot be counted for
    // the key "level".
    EXPECT_EQ(log_.Count("\"" + std::string(c.key) + "\""), 1u);
    // The damaged text is left in the store. For game_days this also means today's midnight is not
    // written over it, unlike on a fresh install.
    EXPECT_EQ(Stored(c.key), std::optional<std::string>(c.text));
    // The object goes first and the store is emptied after it, so the next row's env() creates a
    // new object that sees only that row's keys.
    Restart();
    engine::PlayerPrefs::DeleteAll();
  }
}

TEST_F(PlayerStateTest, DamagedMissionReportsAreDroppedOneByOne) {
  // Only 3 and 7 survive. The six dropped entries are two that are not numbers, one too large for
  // the type, and 0, 41 and -2147483648, which lie outside missions 1 to 40.
  store().WriteFile("wait_list", "3,x,12b,7,99999999999,0,41,-2147483648");
  EXPECT_THAT(env().wait_list, ElementsAre("3", "7"));
  EXPECT_EQ(log_.Count("the mission report"), 6u);
  EXPECT_EQ(Stored("wait_list"), "3,x,12b,7,99999999999,0,41,-2147483648");
}

TEST_F(PlayerStateTest, DeviceIdFallsBackToPlayerWhenTheHostFails) {
  // The answer has to be scripted before env(), since the device id is asked for while the object
  // is being created.
  activity().Script("getDeviceId", host::Answer::Failure("no telephony"));
  EXPECT_EQ(env().DeviceID(), "player");
  EXPECT_TRUE(log_.Contains("no telephony"));
}

TEST_F(PlayerStateTest, RestartOnTheSameFileStoreRestoresEveryValue) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory; remove_all then clears anything left by an earlier process with the same id.
  const auto dir =
      std::filesystem::path(::testing::TempDir()) / ("naval_player_state_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  harness().UsePrefs(engine::PrefStore::OpenFile(dir / "prefs.db"));
  // With a memory store the test would say nothing about reading from disk, so it stops here if
  // the file could not be used.
  ASSERT_FALSE(engine::PlayerPrefs::Store().InMemory());

  {
    // The block ends the reference's life before Restart, after which it must not be used to reach
    // the first object.
    MyEnvironment& e = env();
    e.Sensitivity(2.25f);
    e.Voice(false);
    e.Notifacation(false);
    e.Cash_1(12345);
    e.Cash_2(77);
    e.Energy(6);
    e.Ship(5);
    e.Level(9);
    e.NLevel(8);
    e.Name("Admiral Bob");
    e.Flag(12);
    e.PvpScore(1500);
    e.Limited_show(true);
    e.GetDailyBonus_Ship(true);
    e.FirstBattle(true);  // any stored text reads back as "done"
    e.Booster_time(4);
    e.ID("abc");
    e.onDaily(3);
    e.onGetRankBonus(300, 4);
    e.NoviceguidanceFinish();
    e.UpgradeFirst();
    e.PvpYindao();
    e.yindaojiesu();
    e.Rate();
    e.ChangeAddFree();
    // The current level is 9 and NLevel is 8, so this raises NLevel to 9, queues "9", marks
    // mission 9 complete and opens mission 10. All four are checked after the restart.
    e.LevelComplete();  // mission 9
    e.buyCoin(2);
    e.LimitedOfferBuy();
    // These keys are written directly: setting Lv through the object stores nothing, as the setter
    // table shows, and the other two are only read here as plain members.
    store().WriteFile("jilu:clothes_2", 7);
    store().WriteFile("Lv", 3);
    store().WriteFile("other_week", 1);
  }

  // Close the file, reset every static, reopen the same file a day later.
  Restart();
  harness().UsePrefs(engine::PrefStore::OpenMemory());
  harness().UsePrefs(engine::PrefStore::OpenFile(dir / "prefs.db"));
  // The clock moves before env(), because the play day is worked out on load: one day after the
  // first midnight gives 1 + 1 = 2.
  now_ += MyUtil::kTicksPerDay;

  MyEnvironment& e = env();
  EXPECT_FLOAT_EQ(e.Sensitivity(), 2.25f);
  EXPECT_FALSE(e.Voice());
  EXPECT_FALSE(e.Notifacation());
  EXPECT_EQ(e.Cash_1(), 12345);
  EXPECT_EQ(e.Cash_2(), 77);
  EXPECT_EQ(e.Energy(), 6);
  EXPECT_EQ(e.Ship(), 5);
  EXPECT_EQ(e.Level(), 9);
  EXPECT_EQ(e.scene, 2);
  EXPECT_EQ(e.NLevel(), 9);  // raised by the won mission
  EXPECT_EQ(e.Name(), "Admiral Bob");
  EXPECT_EQ(e.Flag(), 12);
  EXPECT_EQ(e.PvpScore(), 1500);
  EXPECT_TRUE(e.Limited_show());
  EXPECT_TRUE(e.GetDailyBonus_Ship());
  EXPECT_FALSE(e.FirstBattle());
  EXPECT_EQ(e.Booster_time(), 4);
  EXPECT_EQ(e.ID(), std::optional<std::string>("abc"));
  EXPECT_EQ(e.daily_day, 3);
  EXPECT_TRUE(e.RankBonus());
  EXPECT_FALSE(e.Freshman());
  EXPECT_FALSE(e.upgrade);
  EXPECT_FALSE(e.pvp_yindao);
  EXPECT_FALSE(e.yindao);
  EXPECT_TRUE(e.rate);
  EXPECT_TRUE(e.AddFree());
  EXPECT_TRUE(e.other_week);
  EXPECT_EQ(e.Lv(), 3);
  EXPECT_THAT(e.clothes, ElementsAre(0, 1, 7, 1, 1));
  EXPECT_THAT(e.wait_list, ElementsAre("9"));
  EXPECT_THAT(e.chongzhi_list, ElementsAre("coin2", "LimitedOfferBuy"));
  EXPECT_EQ(e.game_days, 2);
  EXPECT_EQ(e.getLevel(9)->complete, 1);
  EXPECT_EQ(e.getLevel(10)->have, 1);
  // This call also switches the rank bonus flag off, so it has to come after the RankBonus() check
  // above.
  EXPECT_EQ(e.xianshiRankBonus(), (std::array<std::int32_t, 2>{300, 4}));

  // The file store is replaced before its directory is deleted, so that the database is not
  // removed while still in use.
  harness().UsePrefs(engine::PrefStore::OpenMemory());
  std::filesystem::remove_all(dir);
}

// --- Setters: store and notify rules ------------------------------------------------------------

// Records every notification with the member it announces, as a listener reads it.
struct Listener {
  // The handlers keep references to both this object and the environment and are not removed
  // again, so the listener must outlive every raise and must not be copied. Writing the argument
  // next to the member shows the order: "level 5/5" means the member was set before the call,
  // while "level 5/1" would mean it was raised too early.
  explicit Listener(MyEnvironment& e) {
    e.onLevelChange.add(
        [&e, this](int v) { seen.push_back("level " + std::to_string(v) + "/" + std::to_string(e.Level())); });
    e.onshipchange.add(
        [&e, this](int v) { seen.push_back("ship " + std::to_string(v) + "/" + std::to_string(e.Ship())); });
    e.onsystemchange.add(
        [&e, this](int v) { seen.push_back("system " + std::to_string(v) + "/" + std::to_string(e.ChosedSystem())); });
    // This notification carries no argument, so energy and name are both recorded; it is raised
    // for a change of either.
    e.onResourcesChange.add(
        [&e, this] { seen.push_back("resources " + std::to_string(e.Energy()) + "/" + e.Name()); });
    e.onVoiceChange.add([&e, this](bool v) {
      seen.push_back(std::string("voice ") + (v ? "on" : "off") + "/" + (e.Voice() ? "on" : "off"));
    });
  }
  std::vector<std::string> seen;
};

TEST_F(PlayerStateTest, SettersStoreAndNotifyByTheirRules) {
  // A row states the full effect of one setter call on a fresh object: the keys that appear in the
  // store and the notifications raised. An empty list means that nothing may happen.
  struct Case {
    const char* what;
    std::function<void(MyEnvironment&)> set;
    std::vector<std::pair<std::string, std::string>> stored;  // keys written, with their texts
    std::vector<std::string> notified;
  };
  // The "unchanged" rows pin down rules that differ between setters. Some ignore an equal value
  // (Voice, Ship, Level, Name), some store it anyway (Cash_1, NLevel), Energy both stores and
  // notifies, and ChosedSystem notifies without storing. Callers can rely on these differences, so
  // a common shortcut for equal values would change behaviour. The cash setters limit only the
  // upper end, at 999999.
  const std::vector<Case> cases = {
      {"Sensitivity unchanged", [](auto& e) { e.Sensitivity(1.55f); }, {}, {}},
      {"Sensitivity", [](auto& e) { e.Sensitivity(2.5f); }, {{"sensitivity", "2.5"}}, {}},
      {"Voice unchanged", [](auto& e) { e.Voice(true); }, {}, {}},
      {"Voice", [](auto& e) { e.Voice(false); }, {{"voice", "False"}}, {"voice off/off"}},
      {"Notifacation unchanged", [](auto& e) { e.Notifacation(true); }, {{"notifacation", "True"}}, {}},
      {"Cash_1 over the cap", [](auto& e) { e.Cash_1(1000000); }, {{"cash_1", "999999"}}, {}},
      {"Cash_1 at the cap", [](auto& e) { e.Cash_1(999999); }, {{"cash_1", "999999"}}, {}},
      {"Cash_1 negative", [](auto& e) { e.Cash_1(-5); }, {{"cash_1", "-5"}}, {}},
      {"Cash_1 unchanged", [](auto& e) { e.Cash_1(100); }, {{"cash_1", "100"}}, {}},
      {"Cash_2 over the cap", [](auto& e) { e.Cash_2(2000000000); }, {{"cash_2", "999999"}}, {}},
      {"Energy unchanged", [](auto& e) { e.Energy(0); }, {{"energy", "0"}}, {"resources 0/player"}},
      {"Energy", [](auto& e) { e.Energy(7); }, {{"energy", "7"}}, {"resources 7/player"}},
      {"Ship unchanged", [](auto& e) { e.Ship(1); }, {}, {}},
      {"Ship", [](auto& e) { e.Ship(3); }, {{"ship", "3"}}, {"ship 3/3"}},
      {"ChosedSystem unchanged", [](auto& e) { e.ChosedSystem(0); }, {}, {"system 0/0"}},
      {"ChosedSystem", [](auto& e) { e.ChosedSystem(2); }, {}, {"system 2/2"}},
      {"Level unchanged", [](auto& e) { e.Level(1); }, {}, {}},
      {"Level", [](auto& e) { e.Level(5); }, {{"level", "5"}}, {"level 5/5"}},
      {"NLevel unchanged", [](auto& e) { e.NLevel(1); }, {{"nLevel", "1"}}, {}},
      {"Name unchanged", [](auto& e) { e.Name("player"); }, {}, {}},
      {"Name", [](auto& e) { e.Name("Bob"); }, {{"name", "Bob"}}, {"resources 0/Bob"}},
      {"Flag unchanged", [](auto& e) { e.Flag(0); }, {}, {}},
      {"Flag", [](auto& e) { e.Flag(7); }, {{"flag", "7"}}, {}},
      {"PvpScore unchanged", [](auto& e) { e.PvpScore(1000); }, {}, {}},
      {"PvpScore", [](auto& e) { e.PvpScore(1200); }, {{"pvp_score", "1200"}}, {}},
      {"RankBonus unchanged", [](auto& e) { e.RankBonus(false); }, {}, {}},
      {"RankBonus", [](auto& e) { e.RankBonus(true); }, {{"rankBonus", "True"}}, {}},
      {"Limited_show unchanged", [](auto& e) { e.Limited_show(false); }, {}, {}},
      {"Limited_show", [](auto& e) { e.Limited_show(true); }, {{"limited_show", "True"}}, {}},
      {"GetDailyBonus_Ship unchanged", [](auto& e) { e.GetDailyBonus_Ship(false); },
       {{"getDailyBonus_Ship", "False"}}, {}},
      {"FirstBattle unchanged", [](auto& e) { e.FirstBattle(true); }, {{"first_battle", "True"}}, {}},
      {"Booster_time unchanged", [](auto& e) { e.Booster_time(0); }, {{"booster_time", "0"}}, {}},
      {"ID", [](auto& e) { e.ID("x1"); }, {{"obj_id", "x1"}}, {}},
      {"Lv", [](auto& e) { e.Lv(4); }, {}, {}},
      {"Prop", [](auto& e) { e.Prop(4); }, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MyEnvironment& e = env();
    Listener listener(e);
    // Creating the object has already written game_days. Taking the keys at this point leaves it
    // out of the comparison.
    const std::vector<std::string> before = Keys();
    c.set(e);

    std::vector<std::pair<std::string, std::string>> written;
    for (const std::string& key : Keys()) {
      // Only keys that are new count as written. That is enough because each row starts from an
      // emptied store, so a rewritten key cannot hide here.
      if (std::find(before.begin(), before.end(), key) == before.end()) written.emplace_back(key, *Stored(key));
    }
    EXPECT_EQ(written, c.stored);
    EXPECT_EQ(listener.seen, c.notified);
    Restart();
    engine::PlayerPrefs::DeleteAll();
  }
}

TEST_F(PlayerStateTest, CappedBalanceReadsBackCapped) {
  // The limit applies to the member as well as to the stored text, so the shown balance and the
  // one loaded after a restart agree.
  env().Cash_1(1000000);
  EXPECT_EQ(env().Cash_1(), 999999);
  env().Cash_2(-3);
  EXPECT_EQ(env().Cash_2(), -3);
}

TEST_F(PlayerStateTest, LevelSetterLeavesTheChapterAlone) {
  // Loading level 13 would give chapter 3 by the rule seen on load, but the setter does not
  // recompute it; the scene keeps its value until something else sets it.
  env().Level(13);
  EXPECT_EQ(env().scene, 0);
}

TEST_F(PlayerStateTest, DelegatesRaiseInOrderAndForgetRemovedHandlers) {
  Delegate<int> d;
  std::vector<std::string> calls;
  auto a = d.add([&](int v) { calls.push_back("a" + std::to_string(v)); });
  // The token is declared before the handler because the handler captures it by reference; by the
  // time the delegate is raised it holds the value that add returned.
  Delegate<int>::Token b = 0;
  b = d.add([&](int v) {
    calls.push_back("b" + std::to_string(v));
    d.remove(b);  // removing itself while raised
  });
  d.add([&](int v) { calls.push_back("c" + std::to_string(v)); });
  d(1);
  d(2);
  d.remove(a);
  d.remove(a);  // twice: nothing more
  d.remove(0);  // never given out
  d(3);
  // In the first round b removes itself, and c must still be called after it. The second round has
  // a and c, and the third only c, as a was removed in between.
  EXPECT_THAT(calls, ElementsAre("a1", "b1", "c1", "a2", "c2", "c3"));
  // Token 0 stands for no handler: add gives it for an empty function, and remove(0) is harmless.
  // Only c is left in the delegate, hence the size of 1.
  EXPECT_EQ(d.add(nullptr), 0u);
  EXPECT_EQ(d.size(), 1u);
}

// --- Markers ----------------------------------------------------------------------------------

TEST_F(PlayerStateTest, MarkersStoreTheirFormsAndGoOneWay) {
  MyEnvironment& e = env();
  e.NoviceguidanceFinish();
  e.UpgradeFirst();
  e.PvpYindao();
  e.yindaojiesu();
  e.Rate();
  e.ChangeAddFree();
  // The stored forms differ from marker to marker and are part of the save format, so existing
  // installs depend on these exact texts.
  EXPECT_EQ(Stored("freshman"), "yes");
  EXPECT_EQ(Stored("First_Upgrade"), "1");
  EXPECT_EQ(Stored("pvp_yindao"), "1");
  EXPECT_EQ(Stored("yindao"), "1");
  EXPECT_EQ(Stored("rate"), "True");
  EXPECT_EQ(Stored("add_free"), "True");
  EXPECT_FALSE(e.Freshman());
  EXPECT_FALSE(e.upgrade);
  EXPECT_FALSE(e.pvp_yindao);
  EXPECT_FALSE(e.yindao);
  EXPECT_TRUE(e.rate);
  EXPECT_TRUE(e.AddFree());

  // Already off: nothing is stored again.
  store().WriteFile("add_free", "kept");
  e.ChangeAddFree();
  EXPECT_EQ(Stored("add_free"), "kept");
}

// --- Missions ---------------------------------------------------------------------------------

TEST_F(PlayerStateTest, LevelCompleteTwiceQueuesTheMissionOnce) {
  MyEnvironment& e = env();
  e.Level(3);
  e.LevelComplete();
  // The repeat must leave a single queue entry and a single analytics event. The first call
  // already moved NLevel from 1 to 3, so the second is no longer a first completion.
  e.LevelComplete();
  EXPECT_THAT(e.wait_list, ElementsAre("3"));
  EXPECT_EQ(Stored("wait_list"), "3");
  EXPECT_EQ(e.NLevel(), 3);
  EXPECT_EQ(Stored("nLevel"), "3");
  EXPECT_EQ(e.getLevel(3)->complete, 1);
  EXPECT_EQ(Stored("mission3complete"), "1");
  EXPECT_EQ(e.getLevel(4)->have, 1);
  EXPECT_EQ(Stored("mission4have"), "1");
  EXPECT_EQ(analytics().Count("Level_Complete_First"), 1u);
  EXPECT_EQ(analytics().Find("Level_Complete_First")->Param("level"), "3");
}

TEST_F(PlayerStateTest, LevelCompleteAppendsToTheStoredText) {
  MyEnvironment& e = env();
  e.Level(2);
  e.LevelComplete();
  e.Level(5);
  e.LevelComplete();
  // Entries are joined by a comma without one at the end, in the order in which the missions were
  // won.
  EXPECT_EQ(Stored("wait_list"), "2,5");
  EXPECT_THAT(e.wait_list, ElementsAre("2", "5"));
}

TEST_F(PlayerStateTest, LevelCompleteOfAnEarlierMissionKeepsTheHighest) {
  MyEnvironment& e = env();
  e.NLevel(6);
  e.Level(2);
  e.LevelComplete();
  // NLevel only rises: winning mission 2 with 6 already reached must not take progress back.
  EXPECT_EQ(e.NLevel(), 6);
}

TEST_F(PlayerStateTest, LevelCompleteOnTheLastMissionUnlocksNothing) {
  MyEnvironment& e = env();
  e.Level(40);
  e.LevelComplete();
  EXPECT_THAT(e.wait_list, ElementsAre("40"));
  EXPECT_EQ(e.getLevel(40)->complete, 1);
  EXPECT_EQ(e.getLevel(41), nullptr);
  // rfind with position 0 can match only at the start of the key, so npos means that the key does
  // not begin with "mission41". The key is printed if one does.
  for (const std::string& key : Keys()) EXPECT_EQ(key.rfind("mission41", 0), std::string::npos) << key;
}

TEST_F(PlayerStateTest, MissionConfirmationRemovesOnlyAQueuedNumber) {
  store().WriteFile("wait_list", "7,12");
  MyEnvironment& e = env();
  e.onLevelComplete(5);
  EXPECT_EQ(Stored("wait_list"), "7,12");
  EXPECT_THAT(e.wait_list, ElementsAre("7", "12"));

  // The marker text shows that an unknown number causes no write at all, not even one of the same
  // list.
  store().WriteFile("wait_list", "untouched");
  e.onLevelComplete(5);
  EXPECT_EQ(Stored("wait_list"), "untouched");  // nothing stored for an unknown number

  // The result "12" comes from the list in memory, which replaces the marker text put into the
  // store above.
  e.onLevelComplete(7);
  EXPECT_THAT(e.wait_list, ElementsAre("12"));
  EXPECT_EQ(Stored("wait_list"), "12");
  e.onLevelComplete(12);
  // Removing the last entry stores an empty text and keeps the key; on the next load that gives an
  // empty list.
  EXPECT_EQ(Stored("wait_list"), "");
}

// --- Purchases --------------------------------------------------------------------------------

TEST_F(PlayerStateTest, PurchasesQueueTheirPackKeysAndAskForASendingSoon) {
  auto client = engine::GameObject::Create("Client");
  ClientApp::instance = client->AddComponent<ClientApp>();
  // Any value other than 0 will do, so that the purchase setting it to 0 can be seen.
  ClientApp::instance->chongzhi_time = 42.f;

  MyEnvironment& e = env();
  e.buyCoin(3);
  EXPECT_EQ(ClientApp::instance->chongzhi_time, 0.f);
  // Unlike missions, equal purchases are queued twice, as each one is a separate payment to be
  // reported.
  e.buyCoin(3);
  e.buyBuck(6);
  e.LimitedOfferBuy();
  EXPECT_THAT(e.chongzhi_list, ElementsAre("coin3", "coin3", "buck06", "LimitedOfferBuy"));
  // Buck keys have two digits and coin keys one ("buck06", "coin3"). The server's confirmations
  // are matched against these exact keys.
  EXPECT_EQ(Stored("chongzhi_list"), "coin3,coin3,buck06,LimitedOfferBuy");
}

TEST_F(PlayerStateTest, PackWithoutARecordQueuesNothing) {
  MyEnvironment& e = env();
  e.buyCoin(7);
  e.buyBuck(0);
  EXPECT_THAT(e.chongzhi_list, IsEmpty());
  // The key must be missing altogether, not empty: a refused pack does not touch the store.
  EXPECT_FALSE(Stored("chongzhi_list").has_value());
  EXPECT_EQ(log_.Count("nothing queued"), 2u);
}

TEST_F(PlayerStateTest, PurchaseWithoutAnOnlineClientIsStillQueued) {
  // A client left behind by another test would let this one pass without reaching the case it is
  // meant for.
  ASSERT_FALSE(ClientApp::instance);
  env().buyCoin(1);
  EXPECT_THAT(env().chongzhi_list, ElementsAre("coin1"));
}

// Confirmations: which entry goes, whether advertising is switched off, which events are logged.
TEST_F(PlayerStateTest, PackConfirmationsAndTheAdvertisingSwitch) {
  // coin and diamond are signed changes, positive for income and negative for spending. left is
  // the queue expected afterwards, and events must match in order and number.
  struct Case {
    int coin;
    int diamond;
    const char* type;
    std::vector<std::string> left;
    bool add_free;
    std::vector<std::string> events;
  };
  // The pack key may stand before or after "Recharge" in the type. One confirmation takes one
  // entry, so of two "coin3" the second stays, and a pack that is not queued, like coin1, removes
  // nothing. "LimitedOfferBuyShip" leaves "LimitedOfferBuy" in place, so the offer needs the whole
  // text to match. Among these rows coin3 and buck05 switch advertising off, while coin1, buck01
  // and the limited offer do not.
  const std::vector<Case> cases = {
      {1000, 0, "coin1Recharge", {"coin3", "coin3", "buck01", "LimitedOfferBuy"}, false,
       {"Coins_Out", "Coins_Purchased", "First_Coins_Purchased"}},
      {3000, 0, "Rechargecoin3", {"coin3", "buck01", "LimitedOfferBuy"}, true,
       {"Coins_Out", "Coins_Purchased", "First_Coins_Purchased"}},
      {0, 50, "buck01Recharge", {"coin3", "coin3", "LimitedOfferBuy"}, false,
       {"Golds_Out", "Golds_Purchased", "First_Golds_Purchased"}},
      {0, 500, "buck05Recharge", {"coin3", "coin3", "buck01", "LimitedOfferBuy"}, true,
       {"Golds_Out", "Golds_Purchased", "First_Golds_Purchased"}},
      {0, 300, "LimitedOfferBuy", {"coin3", "coin3", "buck01"}, false, {"Golds_Out"}},
      {0, 300, "LimitedOfferBuyShip", {"coin3", "coin3", "buck01", "LimitedOfferBuy"}, false, {"Golds_Out"}},
      {-200, 0, "buyShip", {"coin3", "coin3", "buck01", "LimitedOfferBuy"}, false,
       {"First_Coins_Consume", "Coins_Consume"}},
      {0, -20, "Upgrade2", {"coin3", "coin3", "buck01", "LimitedOfferBuy"}, false,
       {"First_Golds_Consume", "Golds_Consume"}},
      {500, 0, "VideoBonus2", {"coin3", "coin3", "buck01", "LimitedOfferBuy"}, false, {"Coins_Out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    store().WriteFile("chongzhi_list", "coin3,coin3,buck01,LimitedOfferBuy");
    MyEnvironment& e = env();
    e.onResouceChange(c.coin, c.diamond, c.type);
    EXPECT_EQ(e.chongzhi_list, c.left);
    EXPECT_EQ(e.AddFree(), c.add_free);
    EXPECT_EQ(analytics().Names(), c.events);
    EXPECT_EQ(e.Cash_1(), 100);  // balances only change with the server's refresh
    EXPECT_EQ(e.Cash_2(), 0);
    Restart();
    engine::PlayerPrefs::DeleteAll();
  }
}

TEST_F(PlayerStateTest, ConfirmationEventsCarryTheirAmounts) {
  store().WriteFile("nLevel", 6);
  now_ = kMarch10 + 1;
  // With the first midnight one day back, the play day is 1 + 1 = 2, the value expected as "day"
  // in the events below. Clock and store must both be set before env().
  store().WriteFile("game_days", kMarch10 - MyUtil::kTicksPerDay);
  MyEnvironment& e = env();
  ASSERT_EQ(e.game_days, 2);
  e.onResouceChange(-150, 0, "buyShip");
  e.onResouceChange(0, 1200, "Rechargebuck06");

  const analytics::Event* spend = analytics().Find("Coins_Consume");
  ASSERT_NE(spend, nullptr);
  // Spending is reported as a positive amount: the change of -150 becomes "150".
  EXPECT_EQ(spend->params, (analytics::Params{{"day", "2"}, {"nLevel", "6"}, {"type", "buyShip"}, {"coins", "150"}}));
  const analytics::Event* bought = analytics().Find("Golds_Purchased");
  ASSERT_NE(bought, nullptr);
  // The purchase event carries the type without its pack key, "Recharge", while Golds_Out below
  // keeps the full "Rechargebuck06".
  EXPECT_EQ(bought->params,
            (analytics::Params{{"day", "2"}, {"nLevel", "6"}, {"type", "Recharge"}, {"dollars", "1200"}}));
  EXPECT_EQ(analytics().Find("Golds_Out")->params, (analytics::Params{{"type", "Rechargebuck06"}, {"Golds", "1200"}}));
}

TEST_F(PlayerStateTest, ConfirmationOfAnUnqueuedPackStoresTheListAgain) {
  MyEnvironment& e = env();
  e.onResouceChange(100, 0, "coin2Recharge");
  // The list is stored even though nothing was removed, so an empty text appears. Mission
  // confirmations differ here, as they write nothing for an unknown number.
  EXPECT_EQ(Stored("chongzhi_list"), "");
}

// --- Balances ---------------------------------------------------------------------------------

TEST_F(PlayerStateTest, RefreshCashRemembersTheShownBalancesUntilTheTitleBarTakesThem) {
  MyEnvironment& e = env();
  Listener listener(e);
  e.refreshCash(500, 20, 8);
  // The balances from before the refresh are kept, so that the title bar can roll from 100 to 500.
  EXPECT_EQ(e.last_cash1, 100);
  EXPECT_EQ(e.last_cash2, 0);
  EXPECT_EQ(e.Cash_1(), 500);
  EXPECT_EQ(e.Cash_2(), 20);
  EXPECT_EQ(e.Energy(), 8);
  EXPECT_EQ(Stored("cash_1"), "500");
  EXPECT_EQ(Stored("energy"), "8");
  // One refresh raises one notification. The cash setters raise none, and energy is set after
  // them, so a listener already sees the new balances.
  EXPECT_THAT(listener.seen, ElementsAre("resources 8/player"));

  e.refreshCash(2000000, 30, 8);  // before the title bar rolled: the first balances stay
  EXPECT_EQ(e.last_cash1, 100);
  EXPECT_EQ(e.last_cash2, 0);
  EXPECT_EQ(e.Cash_1(), 999999);

  e.last_cash1 = -1;  // the title bar took the change
  // Only last_cash1 was reset, so only it takes a new value, the capped 999999. last_cash2 still
  // holds 0, because the two are tracked separately.
  e.refreshCash(10, 30, 8);
  EXPECT_EQ(e.last_cash1, 999999);
  EXPECT_EQ(e.last_cash2, 0);
}

// --- Rank bonus -------------------------------------------------------------------------------

TEST_F(PlayerStateTest, RankBonusIsKeptUntilShown) {
  MyEnvironment& e = env();
  e.onGetRankBonus(600, 3);
  EXPECT_TRUE(e.RankBonus());
  EXPECT_EQ(Stored("rankBonus"), "True");
  EXPECT_EQ(Stored("rankBonus_num"), "600");
  EXPECT_EQ(Stored("rankBonus_rank"), "3");

  // Reading the amounts is what marks the bonus as shown: the flag goes off in memory and in the
  // store, while both amounts stay stored.
  EXPECT_EQ(e.xianshiRankBonus(), (std::array<std::int32_t, 2>{600, 3}));
  EXPECT_FALSE(e.RankBonus());
  EXPECT_EQ(Stored("rankBonus"), "False");
  // Shown again: the amounts are still there, the flag stays off.
  EXPECT_EQ(e.xianshiRankBonus(), (std::array<std::int32_t, 2>{600, 3}));
}

TEST_F(PlayerStateTest, RankBonusWithoutStoredAmountsGivesZeros) {
  EXPECT_EQ(env().xianshiRankBonus(), (std::array<std::int32_t, 2>{0, 0}));
  store().WriteFile("rankBonus_num", "many");
  store().WriteFile("rankBonus_rank", 2);
  // The amounts are read from the store at the time of the call, so texts written after the object
  // was created count. The damaged one gives 0 without affecting the rank beside it.
  EXPECT_EQ(env().xianshiRankBonus(), (std::array<std::int32_t, 2>{0, 2}));
  EXPECT_TRUE(log_.Contains("\"rankBonus_num\""));
}

// --- Server events through the bus ------------------------------------------------------------

TEST_F(PlayerStateTest, TheTenServerEventsReachTheirHandlers) {
  // The queued 4 and the raised daily_show give the onLevelComplete and onDaily rows something to
  // change; without them their checks would not start out false.
  store().WriteFile("wait_list", "4");
  MyEnvironment& e = env();
  e.daily_show = true;
  struct Case {
    const char* event;
    net::Args args;
    std::function<bool()> done;
  };
  // The rows share one object and run in order, without a restart between them, so a new row must
  // not already be fulfilled by an earlier one.
  const std::vector<Case> cases = {
      {"onDaily", {engine::Value(5)},
       [&] { return e.daily_day == 5 && e.daily && !e.daily_show && Stored("daily_day") == "5"; }},
      {"xintiao", {engine::Value(180)}, [&] { return e.network_delay == 180; }},
      {"refreshCash", {engine::Value(300), engine::Value(4), engine::Value(9)},
       [&] { return e.Cash_1() == 300 && e.Cash_2() == 4 && e.Energy() == 9; }},
      {"onResouceChange", {engine::Value(-10), engine::Value(0), engine::Value("buyShip")},
       [&] { return analytics().Contains("Coins_Consume"); }},
      {"ChangeName", {engine::Value("Nelson")}, [&] { return e.Name() == "Nelson"; }},
      {"ChangeFlag", {engine::Value(33)}, [&] { return e.Flag() == 33; }},
      {"onGetRankBonus", {engine::Value(400), engine::Value(1)}, [&] { return e.RankBonus(); }},
      {"PvpScore", {engine::Value(1750)}, [&] { return e.PvpScore() == 1750; }},
      {"onLevelComplete", {engine::Value(4)}, [&] { return e.wait_list.empty(); }},
      {"getDailyBonus_Ship", {}, [&] { return e.GetDailyBonus_Ship(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(net::Event::outHandlerCount(c.event), 1u);
    // Checking for false first proves that the event itself brought the change about.
    EXPECT_FALSE(c.done());
    net::Event::fireOut(c.event, c.args);
    // The event takes effect when the queue is processed, so the result can only be checked after
    // this call.
    net::Event::ProcessOutEvents();
    EXPECT_TRUE(c.done());
  }
}

TEST_F(PlayerStateTest, ServerEventWithWrongArgumentsIsLoggedAndChangesNothing) {
  MyEnvironment& e = env();
  // The first argument is the text "300" and not a number. The whole event must be refused, since
  // applying only the two valid values would leave the balances half updated.
  net::Event::fireOut("refreshCash", {engine::Value("300"), engine::Value(4), engine::Value(9)});
  net::Event::fireOut("xintiao", {});
  net::Event::ProcessOutEvents();
  EXPECT_EQ(e.Cash_1(), 100);
  EXPECT_EQ(e.network_delay, -100);
  // Errors and warnings are added together, so either level will do, as long as the two bad events
  // leave at least two messages.
  EXPECT_GE(log_.CountLevel(engine::LogLevel::Error) + log_.CountLevel(engine::LogLevel::Warning), 2u);
}

TEST_F(PlayerStateTest, ResetRemovesTheHandlersFromTheBus) {
  env();
  ASSERT_EQ(net::Event::outHandlerCount("refreshCash"), 1u);
  MyEnvironment::Reset();
  EXPECT_EQ(net::Event::outHandlerCount("refreshCash"), 0u);
  // The count must be 1 again and not 2: a handler surviving the reset would still refer to the
  // old object.
  env();
  EXPECT_EQ(net::Event::outHandlerCount("refreshCash"), 1u);
}

// --- Video bonus, tier, lookups -----------------------------------------------------------------

TEST_F(PlayerStateTest, VideoBonusGoesToThePlayerEntityOnly) {
  MyEnvironment& e = env();
  e.VideoType = 1;
  e.getVideoBonus();  // offline: lost, logged
  EXPECT_TRUE(log_.Contains("rewarded-video bonus is not asked for"));

  auto transport = ConnectPlayer();
  e.getVideoBonus();
  // The list holds exactly one call, which also shows that the request made while offline was
  // dropped and not sent once the player connected.
  EXPECT_EQ(transport->calls(),
            (std::vector<net::RemoteCall>{{7, net::CallSide::Base, "VideoBonus", {engine::Value(1)}}}));
}

TEST_F(PlayerStateTest, GetHighCachesTheDeviceTier) {
  MyEnvironment& e = env();
  // The tier is not determined on load: High() stays false until getHigh() has asked for it and
  // kept the answer.
  EXPECT_FALSE(e.High());
  EXPECT_EQ(e.getHigh(), SysInfoManager::SysLevelHigh());
  EXPECT_EQ(e.High(), e.getHigh());
}

TEST_F(PlayerStateTest, LookupsGiveNullForMissingKeysAndOtherRecordTypes) {
  MyEnvironment& e = env();
  EXPECT_EQ(e.getLevel(41), nullptr);
  EXPECT_EQ(e.getCoin(7), nullptr);
  EXPECT_EQ(e.getTask("TaskInfo_99"), nullptr);
  // The key exists but belongs to a mission, so the lookup has to check the record's type before
  // handing it out as a ship.
  EXPECT_EQ(e.getShip("mission3"), nullptr);
  // Ship numbers run from 1 to 16, so 0 and 17 are the nearest values outside on either side.
  EXPECT_EQ(e.getShip(0), nullptr);
  EXPECT_EQ(e.getShip(17), nullptr);
  EXPECT_EQ(e.getGuidance(99), "");
  EXPECT_TRUE(log_.Contains("no tutorial line 99"));

  ASSERT_NE(e.getShip(16), nullptr);
  EXPECT_EQ(e.getShip(16)->key, "ship_sp_01");
  e.Ship(12);
  // Ship numbers start at 1 and the name table at 0, so ship 12 is found at index 11.
  EXPECT_EQ(e.getShip()->key, lobby::ShipTable::ship_names[11]);
  e.shop_ship = 7;
  EXPECT_EQ(e.getShopShip()->key, "ship_dd_01");
  // The chosen system counts from 0 and the upgrade keys from 1: system 3 leads to "upgrade_4".
  e.ChosedSystem(3);
  EXPECT_NE(e.getUpgrade(), nullptr);
  EXPECT_EQ(e.getUpgrade(), e.init->getUpgrade("upgrade_4"));
  EXPECT_EQ(e.getBuck(3)->key, "buck03");
  EXPECT_EQ(e.getCoin(6)->key, "coin6");
  EXPECT_NE(e.getDailyReward(3), nullptr);
  EXPECT_NE(e.getRankReward(5), nullptr);
  EXPECT_NE(e.getItem(2), nullptr);
  EXPECT_FALSE(e.getGuidance(0).empty());
}

TEST_F(PlayerStateTest, LocalDailyAwardCreditsAndAnnouncesTheSilver) {
  MyEnvironment& e = env();
  e.daily = true;
  // Setting the member does not store it, so the "2" found in the store below was written by
  // getAward.
  e.daily_day = 2;
  std::vector<int> announced;
  e.onbuyCash_1.add([&](int v) { announced.push_back(v); });
  Korvel::Info::DailyReward reward;
  reward.cash = 250;
  reward.buck = 5;
  e.getAward(reward);
  // The reward is added to the starting balances: 100 + 250 = 350 and 0 + 5 = 5.
  EXPECT_EQ(e.Cash_1(), 350);
  EXPECT_EQ(e.Cash_2(), 5);
  EXPECT_FALSE(e.daily);
  EXPECT_EQ(Stored("daily_day"), "2");
  EXPECT_EQ(Stored("last_date_reward_time"), std::to_string(kAfternoon));
  // Listeners get the amount that was added, 250, and not the new balance of 350.
  EXPECT_THAT(announced, ElementsAre(250));
  // The overload taking a day number looks up the record; comparing pointers shows that it is the
  // same one getDailyReward gives.
  EXPECT_EQ(e.getAward(3), e.getDailyReward(3));
}

}  // namespace
}  // namespace Korvel::Constant::testing
