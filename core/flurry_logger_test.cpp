/*
 * Checks the analytics events by attaching a recorder to the current agent and comparing what it
 * captured after calls on the logger singleton. A parameterized suite covers single operations
 * with the first-time markers already set, so each case yields one event. Plain tests then start
 * without markers to check the order of First_ events and what counts as a marker. The restart
 * fixture moves the preferences into a file, drops the static state and reopens that file to show
 * that markers outlive a run.
 */
#include "core/flurry_logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "analytics/agent.h"
#include "analytics/recorder.h"
#include "core/file_utils.h"
#include "core/singleton.h"
#include "engine/prefs.h"
#include "engine/reset.h"
#include "tests/support/engine_fixture.h"

namespace {

using analytics::Event;
using analytics::Params;

// Looks the singleton up on every call rather than keeping a reference, because Restart resets the
// process-wide statics between calls.
FlurryLogger& Flurry() { return Zb::Qn::Singleton<FlurryLogger>::Instance(); }

// Shared base that gives each test a recorder on the current agent. The first-time tests also rely
// on starting from a store without markers.
class FlurryLoggerTest : public naval::testing::EngineFixture {
 protected:
  // The base set-up has to run first, since the recorder is attached to the agent that is current
  // afterwards.
  void SetUp() override {
    EngineFixture::SetUp();
    recorder_ = analytics::Agent::Current().AttachRecorder();
  }
  std::vector<std::string> Names() const { return recorder_->Names(); }
  // Replaced by Restart, so after a restart it holds only the events of the new run.
  std::shared_ptr<analytics::Recorder> recorder_;
};

// One row of the table. The call is stored as a function because the rows are built when the tests
// are registered, before any fixture has been set up; it runs only inside the test body.
struct OperationCase {
  // Becomes the test's name suffix, so it must be unique in the table and use only letters, digits
  // and underscores. It names the method, which can differ from the event: Upgrade_Part expects
  // "Ship_Upgrade".
  const char* operation;
  std::function<void(FlurryLogger&)> call;
  Event expected;
};

// Adds the parameter through WithParamInterface because the fixture already derives from the
// GoogleTest base class; TestWithParam would bring in that base a second time.
class FlurryOperationTest : public FlurryLoggerTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(FlurryOperationTest, LogsItsEventWithItsParametersInOrder) {
  const OperationCase& c = GetParam();
  // Markers present, so the spends and purchases log their own event alone.
  for (const char* key : {"First_Coins_Consume", "First_Coins_Purchased", "First_Golds_Consume", "First_Golds_Purchased"})
    FileUtils::getInstance().WriteFile(key, 11);
  c.call(Flurry());
  // Stops the case on a missing or extra event before the content is compared. Without the markers
  // above, Coins_Consume would log two events and fail here.
  ASSERT_EQ(recorder_->size(), 1u) << c.operation;
  EXPECT_EQ(recorder_->Last(), c.expected) << c.operation;
}

Event E(const char* name, Params params) { return Event{name, std::move(params)}; }
// Expects no parameter set at all, which is not the same as an empty one; this matches the Send
// overload that takes only a name.
Event Bare(const char* name) { return Event{name, std::nullopt}; }

// The First_ rows still expect an event although their markers are set, because those methods log
// without checking them. The level of -1 in the replay row shows that negative numbers keep their
// sign in the text. A new logger operation needs its own row here, as nothing finds it
// automatically.
INSTANTIATE_TEST_SUITE_P(
    EveryOperation, FlurryOperationTest,
    ::testing::Values(
        OperationCase{"Coins_Out", [](FlurryLogger& f) { f.Coins_Out("DailyBonus", 500); },
                      E("Coins_Out", {{"type", "DailyBonus"}, {"coins", "500"}})},
        OperationCase{"Coins_Consume", [](FlurryLogger& f) { f.Coins_Consume(3, 7, "Upgrade", 1200); },
                      E("Coins_Consume", {{"day", "3"}, {"nLevel", "7"}, {"type", "Upgrade"}, {"coins", "1200"}})},
        OperationCase{"First_Coins_Consume", [](FlurryLogger& f) { f.First_Coins_Consume(1, 2, "BuyShip", 30); },
                      E("First_Coins_Consume", {{"day", "1"}, {"nLevel", "2"}, {"type", "BuyShip"}, {"coins", "30"}})},
        OperationCase{"VideoWatch", [](FlurryLogger& f) { f.VideoWatch(2); }, E("VideoWatch", {{"type", "2"}})},
        OperationCase{"Coins_Purchased", [](FlurryLogger& f) { f.Coins_Purchased(4, 9, "Recharge", "25000"); },
                      E("Coins_Purchased",
                        {{"day", "4"}, {"nLevel", "9"}, {"type", "Recharge"}, {"dollars", "25000"}})},
        OperationCase{"First_Coins_Purchased",
                      [](FlurryLogger& f) { f.First_Coins_Purchased(4, 9, "Recharge", "25000"); },
                      E("First_Coins_Purchased",
                        {{"day", "4"}, {"nLevel", "9"}, {"type", "Recharge"}, {"dollars", "25000"}})},
        OperationCase{"Coins_Open", [](FlurryLogger& f) { f.Coins_Open("BuySlot"); },
                      E("Coins_Open", {{"type", "BuySlot"}})},
        OperationCase{"Golds_Out", [](FlurryLogger& f) { f.Golds_Out("Rank", 50); },
                      E("Golds_Out", {{"type", "Rank"}, {"Golds", "50"}})},
        OperationCase{"Golds_Consume", [](FlurryLogger& f) { f.Golds_Consume(2, 5, "BuyShip", 300); },
                      E("Golds_Consume", {{"day", "2"}, {"nLevel", "5"}, {"type", "BuyShip"}, {"Golds", "300"}})},
        OperationCase{"First_Golds_Consume", [](FlurryLogger& f) { f.First_Golds_Consume(2, 5, "BuyShip", 300); },
                      E("First_Golds_Consume",
                        {{"day", "2"}, {"nLevel", "5"}, {"type", "BuyShip"}, {"Golds", "300"}})},
        OperationCase{"Golds_Purchased", [](FlurryLogger& f) { f.Golds_Purchased(6, 11, "Recharge", "120"); },
                      E("Golds_Purchased", {{"day", "6"}, {"nLevel", "11"}, {"type", "Recharge"}, {"dollars", "120"}})},
        OperationCase{"First_Golds_Purchased",
                      [](FlurryLogger& f) { f.First_Golds_Purchased(6, 11, "Recharge", "120"); },
                      E("First_Golds_Purchased",
                        {{"day", "6"}, {"nLevel", "11"}, {"type", "Recharge"}, {"dollars", "120"}})},
        OperationCase{"Golds_Open", [](FlurryLogger& f) { f.Golds_Open("Shop"); }, E("Golds_Open", {{"type", "Shop"}})},
        OperationCase{"Tutorial", [](FlurryLogger& f) { f.Tutorial("step4"); }, E("Tutorial", {{"type", "step4"}})},
        OperationCase{"DailyBonus_Open", [](FlurryLogger& f) { f.DailyBonus_Open(6); },
                      E("DailyBonus_Open", {{"day", "6"}})},
        OperationCase{"LimitedOffer_Open", [](FlurryLogger& f) { f.LimitedOffer_Open(47); },
                      E("LimitedOffer_Open", {{"hourleft", "47"}})},
        OperationCase{"LimitedOffer_Purchase", [](FlurryLogger& f) { f.LimitedOffer_Purchase(500, 12); },
                      E("LimitedOffer_Purchase", {{"Golds", "500"}, {" hourleft", "12"}})},
        OperationCase{"Booster_Use", [](FlurryLogger& f) { f.Booster_Use(1, 17, 3); },
                      E("Booster_Use", {{"day", "1"}, {"mission_id", "17"}, {"booster_times", "3"}})},
        OperationCase{"Ship_Purchase", [](FlurryLogger& f) { f.Ship_Purchase("ship_sp_01_limited"); },
                      E("Ship_Purchase", {{"ship_id", "ship_sp_01_limited"}})},
        OperationCase{"Level_Play_First", [](FlurryLogger& f) { f.Level_Play_First(1); },
                      E("Level_Play_First", {{"level", "1"}})},
        OperationCase{"Level_Complete_First", [](FlurryLogger& f) { f.Level_Complete_First(40); },
                      E("Level_Complete_First", {{"level", "40"}})},
        OperationCase{"Upgrade_Part", [](FlurryLogger& f) { f.Upgrade_Part("attack_level3", "Yamato"); },
                      E("Ship_Upgrade", {{"ship_id", "Yamato"}, {"type", "attack_level3"}})},
        OperationCase{"Level_Play_Replay", [](FlurryLogger& f) { f.Level_Play_Replay(-1); },
                      E("Level_Play_Replay", {{"level", "-1"}})},
        OperationCase{"Level_Play_Failed", [](FlurryLogger& f) { f.Level_Play_Failed(12); },
                      E("Level_Play_Failed", {{"nLevel", "12"}})},
        OperationCase{"Rate_Click", [](FlurryLogger& f) { f.Rate_Click(); }, Bare("Rate_Click")},
        OperationCase{"PVP_Click", [](FlurryLogger& f) { f.PVP_Click(); }, Bare("PVP_Click")},
        OperationCase{"PVP_Register", [](FlurryLogger& f) { f.PVP_Register(); }, Bare("PVP_Register")},
        OperationCase{"Level_Click", [](FlurryLogger& f) { f.Level_Click(); }, Bare("Level_Click")}),
    [](const auto& info) { return std::string(info.param.operation); });

using List = std::vector<std::string>;

// The spend of 100 finds no marker and logs two events, while the spend of 200 finds it and logs
// one. Gold has a marker of its own, so the coin spends do not use up its first time: four calls
// give six events.
TEST_F(FlurryLoggerTest, FirstSpendLogsTheFirstEventBeforeTheSpend) {
  Flurry().Coins_Consume(1, 1, "Upgrade", 100);
  Flurry().Coins_Consume(1, 1, "Upgrade", 200);
  Flurry().Golds_Consume(1, 1, "BuyShip", 5);
  Flurry().Golds_Consume(1, 1, "BuyShip", 6);
  EXPECT_EQ(Names(), (List{"First_Coins_Consume", "Coins_Consume", "Coins_Consume", "First_Golds_Consume",
                            "Golds_Consume", "Golds_Consume"}));
  // Coins_Consume was logged with 100 and then 200, so this equality needs Find to return the
  // earliest event of that name.
  EXPECT_EQ(recorder_->Find("First_Coins_Consume")->params, recorder_->Find("Coins_Consume")->params);
  EXPECT_EQ(FileUtils::getInstance().ReadFile("First_Coins_Consume"), "11");
  EXPECT_EQ(FileUtils::getInstance().ReadFile("First_Golds_Consume"), "11");
}

// Mirrors the spend test with the order reversed: the purchase comes first and its First_ event
// second. Again four calls give six events, three for each currency.
TEST_F(FlurryLoggerTest, FirstPurchaseLogsTheFirstEventAfterThePurchase) {
  Flurry().Coins_Purchased(1, 1, "Recharge", "5000");
  Flurry().Coins_Purchased(1, 1, "Recharge", "9000");
  Flurry().Golds_Purchased(1, 1, "Recharge", "60");
  Flurry().Golds_Purchased(1, 1, "Recharge", "60");
  EXPECT_EQ(Names(), (List{"Coins_Purchased", "First_Coins_Purchased", "Coins_Purchased", "Golds_Purchased",
                            "First_Golds_Purchased", "Golds_Purchased"}));
  // The First_ event must carry the amount of the purchase that triggered it, 5000, and not the
  // later 9000.
  EXPECT_EQ(recorder_->Find("First_Coins_Purchased")->Param("dollars"), "5000");
  EXPECT_EQ(FileUtils::getInstance().ReadFile("First_Coins_Purchased"), "11");
}

// Plants two unusual markers, an empty text and an integer 0 written straight through PlayerPrefs.
// Both are present, so neither call may add a First_ event; a check on the value instead of on
// presence would fail here.
TEST_F(FlurryLoggerTest, AnyStoredTextCountsAsTheMarker) {
  FileUtils::getInstance().WriteFile("First_Coins_Consume", std::string_view(""));
  engine::PlayerPrefs::SetInt("First_Golds_Purchased", 0);
  Flurry().Coins_Consume(1, 1, "Upgrade", 100);
  Flurry().Golds_Purchased(1, 1, "Recharge", "60");
  EXPECT_EQ(Names(), (List{"Coins_Consume", "Golds_Purchased"}));
  EXPECT_EQ(FileUtils::getInstance().ReadFile("First_Coins_Consume"), "");  // not rewritten
}

// Runs against a preference file in a temporary directory, so that a store can be closed and
// opened again within one test.
class FlurryRestartTest : public FlurryLoggerTest {
 protected:
  void SetUp() override {
    FlurryLoggerTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("naval-flurry-" + std::to_string(::getpid()));
    // Removes leftovers from an earlier process that had the same id; an old marker file would
    // suppress the First_ events the test expects.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override {
    // Swaps the file store out before its directory is deleted, so the harness no longer uses a
    // file inside it.
    harness().UsePrefs(engine::PrefStore::OpenMemory());
    std::filesystem::remove_all(dir_);
    FlurryLoggerTest::TearDown();
  }
  // Closes the store and drops every process-wide static, as the end of a run does; then opens
  // the same file again.
  void Restart() {
    // The switch to memory cannot be merged into the reopening below: the argument of UsePrefs is
    // evaluated before the call, so the file would be opened a second time while the old store was
    // still in place.
    harness().UsePrefs(engine::PrefStore::OpenMemory());
    engine::StaticReset::ResetAll();
    harness().UsePrefs(engine::PrefStore::OpenFile(dir_ / "prefs.db"));
    // The reset also affects the agent, so the new current agent needs a fresh recorder. It starts
    // empty, which is why the lists expected after a restart leave out earlier events.
    recorder_ = analytics::Agent::Current().AttachRecorder();
  }
  std::filesystem::path dir_;
};

// Three runs over one file. The first sets the coin spend and gold purchase markers, the second
// finds those and sets the other two, and the third finds all four and logs no First_ event.
TEST_F(FlurryRestartTest, MarkersHoldAcrossARestart) {
  // Must come before the first logger call; markers written to the store in use until now would
  // not be in the file that Restart reopens.
  harness().UsePrefs(engine::PrefStore::OpenFile(dir_ / "prefs.db"));
  Flurry().Coins_Consume(1, 1, "Upgrade", 100);
  Flurry().Golds_Purchased(1, 1, "Recharge", "60");
  EXPECT_EQ(Names(), (List{"First_Coins_Consume", "Coins_Consume", "Golds_Purchased", "First_Golds_Purchased"}));

  Restart();
  Flurry().Coins_Consume(2, 3, "Upgrade", 100);
  Flurry().Golds_Purchased(2, 3, "Recharge", "60");
  Flurry().Golds_Consume(2, 3, "BuyShip", 40);  // never spent before: still a first
  Flurry().Coins_Purchased(2, 3, "Recharge", "900");
  EXPECT_EQ(Names(), (List{"Coins_Consume", "Golds_Purchased", "First_Golds_Consume", "Golds_Consume",
                            "Coins_Purchased", "First_Coins_Purchased"}));

  // Checks that markers added to a reopened file are kept as well, not only those from the run
  // that created it.
  Restart();
  Flurry().Golds_Consume(3, 3, "BuyShip", 40);
  Flurry().Coins_Purchased(3, 3, "Recharge", "900");
  EXPECT_EQ(Names(), (List{"Golds_Consume", "Coins_Purchased"}));
}

}  // namespace
