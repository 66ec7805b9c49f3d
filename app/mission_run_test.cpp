// Whole missions played headless through the host: by the autopilot to a win, passively to a loss
// on the clock, on the low tier, and the same transcript for the same seed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/game_run.h"
#include "app/script.h"
#include "content/my_environment.h"
#include "battle/game_controller.h"
#include "battle/ship_controller.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/value.h"

namespace naval::app {
namespace {

// A finished run with its whole transcript, which the tests print when a check fails.
struct Played {
  RunResult result;
  std::string transcript;
};

// The limit of 600 s lies far above the battle's 240 s clock, so a battle normally ends by its own
// rules and not by giving up.
Options Mission(int n, std::uint32_t seed) {
  Options o;
  o.command = Options::Command::Mission;
  o.mission = n;
  o.seed = seed;
  o.max_seconds = 600.f;
  return o;
}

// Plays one run with a lent store, so the data folder is not used. Without a store from the caller
// each call gets a fresh one in memory, and no progress carries over between runs.
Played Play(const Options& o, const Script* script = nullptr, engine::PrefStore* store = nullptr) {
  std::ostringstream out;
  Played p;
  auto memory = engine::PrefStore::OpenMemory();
  p.result = RunGame(o, out, {.store = store ? store : memory.get(), .script = script, .on_frame = {}, .before_battle = {}});
  p.transcript = out.str();
  return p;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Returns a reference into the result, which must outlive it. Meant for runs that handed off, as
// the table is filled in just then.
const engine::Value& Data(const RunResult& r) { return r.params.Map().At("Data"); }

TEST(MissionRun, TheAutopilotWinsMissionOneAndHandsTheResultToTheMenu) {
  const Played p = Play([] {
    Options o = Mission(1, 1);
    o.autopilot = true;
    return o;
  }());
  ASSERT_TRUE(p.result.handed_off) << p.transcript;
  EXPECT_EQ(p.result.params.Map().At("Scene").AsString(), "test");
  // Both the first task and the "alone" entry must be true in the table handed on.
  for (const char* key : {"1", "alone"}) EXPECT_TRUE(Data(p.result).Map().At(key).As<bool>()) << key;
  for (const char* line : {"autopilot: closes the briefing", "wave 1 of 3: 2 enemies afloat",
                           "wave 3 of 3: 1 enemy afloat", "sunk: enemy Target",
                           "counter: Target Destoryed: 1/1", "result: win", "banner Mission_complete shown"})
    EXPECT_TRUE(Has(p.transcript, line)) << line << "\n" << p.transcript;
  EXPECT_FALSE(Has(p.transcript, "sunk: player")) << p.transcript;
  EXPECT_LT(p.result.game_seconds, 240.0);  // before the clock ran out
}

// A battle without the player's ship ends as soon as its briefing closes, inside the autopilot's
// click: what the autopilot looks at next must be checked, not read from the freed battle.
TEST(MissionRun, ABattleThatEndsInsideTheAutopilotsClickIsNotReadAfterItIsFreed) {
  Options o = Mission(1, 1);
  o.autopilot = true;
  std::ostringstream out;
  auto store = engine::PrefStore::OpenMemory();
  // The hook swaps the ship after the mission is set and before the scene loads, so the battle
  // starts without one for the player.
  const RunResult r = RunGame(o, out,
                              {.store = store.get(), .script = nullptr, .on_frame = {},
                               .before_battle = [] { Korvel::Constant::MyEnvironment::GetInstance().Ship(999); }});
  const std::string t = out.str();
  EXPECT_TRUE(Has(t, "autopilot: closes the briefing")) << t;
  // After the click the pilot finds no battle or no ship and returns before it writes this line.
  EXPECT_FALSE(Has(t, "autopilot: takes the helm")) << t;
  // Either ending will do: the run has to come back in good order, however it ended.
  EXPECT_TRUE(r.handed_off || r.gave_up) << t;
}

TEST(MissionRun, APassivePlayerLosesWhenTheClockRunsOut) {
  // A battleship that outlasts the clock; the player only closes the briefing.
  auto store = engine::PrefStore::OpenMemory();
  // Set before the run starts, so the battle finds this ship in the lent store.
  store->SetString("ship", "15");
  // The wait passes the 1 s start, so the briefing is up when the click comes.
  const auto script = ParseScript("wait 1.1\nclick back\n");
  ASSERT_TRUE(script.script) << script.error;
  const Played p = Play(Mission(1, 3), &*script.script, store.get());
  ASSERT_TRUE(p.result.handed_off) << p.transcript;
  EXPECT_FALSE(Data(p.result).Map().At("1").As<bool>());
  // The loss must come from the clock, hence the zero here and the check that the player did not
  // sink.
  EXPECT_TRUE(Has(p.transcript, "result: loss, 0.0 s left on the clock")) << p.transcript;
  EXPECT_TRUE(Has(p.transcript, "banner Mission_failed shown"));
  EXPECT_FALSE(Has(p.transcript, "sunk: player")) << p.transcript;
  // The clock (240 s) and the 1 s start, then 4 s to leave.
  EXPECT_NEAR(p.result.game_seconds, 245.0, 0.5);
}

TEST(MissionRun, TheSameSeedPlaysTheSameBattle) {
  Options o = Mission(2, 11);
  o.autopilot = true;
  // Each run has its own empty store, so the second does not start from what the first saved.
  const Played a = Play(o), b = Play(o);
  EXPECT_TRUE(a.result.handed_off);
  // The stamps are compared too, so an event that moves by one frame fails the test.
  EXPECT_EQ(a.transcript, b.transcript);
  o.seed = 12;
  // Another seed has to change the battle; otherwise the check above would hold even if the seed
  // were ignored.
  EXPECT_NE(Play(o).transcript, a.transcript);
}

TEST(MissionRun, AnEscortMissionNamesItsSunkTeammateAnAlly) {
  Options o = Mission(7, 1);
  o.autopilot = true;
  std::ostringstream out;
  auto memory = engine::PrefStore::OpenMemory();
  bool struck = false;
  // Called at the end of each frame, after the watcher, so the sinking appears in the transcript
  // on a later frame. The flag makes it strike once, after 5 s of game time.
  auto strike = [&struck] {
    GameController* g = GameController::instance.get();
    if (struck || !g || !g->teammate || engine::Time::time() < 5.f) return;
    struck = true;
    // Far more damage than a ship can be expected to stand, so one hit is enough.
    g->teammate->dam(1e9f);
  };
  const RunResult r = RunGame(o, out, {.store = memory.get(), .script = nullptr, .on_frame = strike, .before_battle = {}});
  const std::string transcript = out.str();
  ASSERT_TRUE(r.handed_off) << transcript;
  EXPECT_TRUE(Has(transcript, "sunk: ally Protect (bb)")) << transcript;
  // The side is worked out when the ship sinks. A name fixed when it was first tracked could still
  // call the teammate an enemy.
  EXPECT_FALSE(Has(transcript, "sunk: enemy Protect")) << transcript;
  EXPECT_TRUE(Has(transcript, "result: loss")) << transcript;
  EXPECT_TRUE(Has(transcript, "wave 1 of 4: 4 enemies afloat")) << transcript;
}

TEST(MissionRun, TheLowTierBattleEndsWithASinkingAndGoesBackToItsMenu) {
  Options o = Mission(1, 1);
  o.low_tier = true;
  o.autopilot = true;
  const Played p = Play(o);
  ASSERT_TRUE(p.result.handed_off) << p.transcript;
  // The whole table is compared, so the low tier must hand on the scene alone, without a "Data"
  // entry.
  EXPECT_EQ(p.result.params, engine::Value(engine::ValueMap{{"Scene", engine::Value("low_main")}}));
  EXPECT_TRUE(Has(p.transcript, "in \"low_play\"")) << p.transcript;
  // Which of the two ships sinks is left open.
  EXPECT_TRUE(Has(p.transcript, "sunk: ")) << p.transcript;
}

TEST(MissionRun, ARunThatCannotStartSaysWhy) {
  Options o = Mission(1, 1);
  o.script_file = "/nonexistent/script.txt";
  EXPECT_TRUE(Has(Play(o).result.error, "cannot read the script"));
  // The script is read first, so its error would hide that of the data folder.
  o.script_file.clear();
  o.data_dir = "/proc/naval-cannot-be-here";
  std::ostringstream out;
  // Called without a lent store, since with one the data folder would not be opened at all.
  const RunResult r = RunGame(o, out);
  EXPECT_TRUE(Has(r.error, "data folder")) << r.error;
  // The store fails before the transcript is made, so not even the heading line is written.
  EXPECT_TRUE(out.str().empty());
}

TEST(MissionRun, ARefusedScriptStepIsReportedAndTheRunGoesOn) {
  Options o = Mission(1, 1);
  // Long enough for both script steps and some frames after them, and short enough to end the run
  // before the battle does.
  o.max_seconds = 3.f;
  const auto script = ParseScript("wait 1.1\npress no_such_widget\n");
  ASSERT_TRUE(script.script);
  const Played p = Play(o, &*script.script);
  EXPECT_TRUE(Has(p.transcript, "script line 2: press no_such_widget refused")) << p.transcript;
  // Giving up at the limit shows that the refused step did not end the run.
  EXPECT_TRUE(p.result.gave_up);
  EXPECT_FALSE(p.result.handed_off);
}

}  // namespace
}  // namespace naval::app
