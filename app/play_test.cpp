// `naval play` and `naval shell`: the command line, the steps, and the game played from launch.
#include "app/play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace naval::app {
namespace {

// An empty part is found in any text, so a row with an empty error_part would prove nothing if it
// were checked.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What one run left behind. The code starts at -1, which is none of the exit codes PlayMain is
// documented to return, so an Outcome that was never filled in cannot pass for a finished run.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs the whole command inside the test process, with string streams in place of the console.
// `args` needs "play" or "shell" in front, as PlayMain expects; `input` is what a person would
// type at the shell, and an empty one is an input that ends at once.
Outcome Play(std::vector<std::string> args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome r;
  r.code = PlayMain(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Writes the script to a file and plays it, so the file loading is exercised along with the steps.
// The file is named after the running test, which keeps tests apart; a second call in the same
// test overwrites the first script, which is fine because Play has returned by then.
Outcome PlayScript(const std::string& script, std::vector<std::string> extra = {}) {
  const std::string path = ::testing::TempDir() + "/play_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  {
    // The inner scope closes the stream, which flushes the text to disk before Play opens the same
    // path for reading.
    std::ofstream f(path);
    f << script;
  }
  std::vector<std::string> args = {"play", path};
  // The command line refuses --fresh together with --data-dir, so the in-memory store is added
  // only when the caller named no folder. Tests thus start from a new game unless they ask to keep
  // one.
  if (std::find(extra.begin(), extra.end(), "--data-dir") == extra.end()) args.push_back("--fresh");
  args.insert(args.end(), extra.begin(), extra.end());
  return Play(args);
}

TEST(PlayOptions, ParsesAndRefuses) {
  struct Row {
    std::vector<std::string> args;
    bool ok;
    std::string error_part;
  };
  // Accepted rows leave error_part empty because it is compared for refused rows only. Refused
  // rows name a fragment of the message, so its wording can change around that fragment.
  const Row rows[] = {
      {{"play"}, true, ""},
      {{"play", "road.txt", "--tier", "low", "--seed", "7", "--fps", "30", "--fresh"}, true, ""},
      {{"shell", "--online", "--max-seconds", "50", "--trace", "t.jsonl"}, true, ""},
      {{"play", "--tier", "mid"}, false, "--tier takes high or low"},
      {{"play", "--fps", "0"}, false, "--fps"},
      {{"play", "--seed"}, false, "--seed"},
      {{"play", "--fresh", "--data-dir", "x"}, false, "exclude"},
      {{"play", "--online", "--tier", "low"}, false, "low tier has no online"},
      {{"play", "a.txt", "b.txt"}, false, "unexpected argument b.txt"},
      {{"shell", "a.txt"}, false, "unexpected argument"},
      {{"play", "--bogus"}, false, "unknown option --bogus"},
  };
  for (const Row& row : rows) {
    PlayParse p = ParsePlayOptions(row.args);
    EXPECT_EQ(p.options.has_value(), row.ok) << row.args.back() << ": " << p.error;
    if (!row.ok) {
      EXPECT_TRUE(Has(p.error, row.error_part)) << p.error;
    }
  }
  // The table checks only acceptance, so one full command line is parsed again to see that the
  // values reach their fields.
  PlayParse p = ParsePlayOptions({"play", "road.txt", "--tier", "low", "--seed", "7", "--fps", "30", "--fresh"});
  ASSERT_TRUE(p.options);
  EXPECT_EQ(p.options->script_file, "road.txt");
  EXPECT_TRUE(p.options->low_tier);
  EXPECT_EQ(p.options->seed, 7u);
  EXPECT_FLOAT_EQ(p.options->fps, 30.f);
}

TEST(PlaySteps, ParsesEveryStepAndNamesTheFault) {
  struct Row {
    std::string line;
    bool ok;
    PlayStep::Kind kind;
    std::string error_part;
  };
  using K = PlayStep::Kind;
  // In refused rows the kind is a filler that is not compared. The rows cover both the steps
  // shared with plain scripts, which come out as Input, and the ones `play` adds; note that
  // `click` gives Input for a name but ClickNumber for `#3`.
  const Row rows[] = {
      {"click main_battle_button", true, K::Input, ""},
      {"click #3", true, K::ClickNumber, ""},
      {"click #x", false, K::Input, "click #N"},
      {"type  Admiral Nelson ", true, K::Type, ""},
      {"type", false, K::Input, "type takes a text"},
      {"done", true, K::Done, ""},
      {"finger -120 0", true, K::Finger, ""},
      {"finger 1", false, K::Input, "finger takes DX DY"},
      {"pinch -40", true, K::Pinch, ""},
      {"autopilot", true, K::Autopilot, ""},
      {"host video off", true, K::Host, ""},
      {"host purchase fail", true, K::Host, ""},
      {"host purchase maybe", false, K::Input, "ok or fail"},
      {"until state MainPage 30", true, K::Until, ""},
      {"until state Nowhere", false, K::Input, "no menu state 'Nowhere'"},
      {"until scene test -1", false, K::Input, "positive"},
      {"expect text money1_txt 1 000", true, K::Expect, ""},
      {"expect pop Fuel is already filled!", true, K::Expect, ""},
      {"expect shown", false, K::Input, "takes one name"},
      {"expect colour red", false, K::Input, "not 'colour'"},
      {"ls", true, K::Ls, ""},
      {"look", true, K::Look, ""},
      {"help", true, K::Help, ""},
      {"quit", true, K::Quit, ""},
      {"key down Escape", true, K::Input, ""},
      {"jump", false, K::Input, "unknown step 'jump'"},
  };
  for (const Row& row : rows) {
    PlayStepParse p = ParsePlayStep(row.line, 1);
    EXPECT_EQ(p.step.has_value(), row.ok) << row.line << ": " << p.error;
    if (row.ok && p.step) {
      EXPECT_EQ(p.step->kind, row.kind) << row.line;
    } else {
      // An accepted row that failed to parse also lands here. Its empty error_part matches
      // anything, but the has_value check above has already recorded the failure.
      EXPECT_TRUE(Has(p.error, row.error_part)) << row.line << ": " << p.error;
    }
  }
  // Blanks around the text are cut while those inside it stay. In the next line the first word
  // after `text` is the widget and all the rest is the expected text, so "1 000" keeps its space.
  EXPECT_EQ(ParsePlayStep("type  Admiral Nelson ", 1).step->name, "Admiral Nelson");
  EXPECT_EQ(ParsePlayStep("expect text money1_txt 1 000", 1).step->text, "1 000");
  EXPECT_FALSE(ParsePlayStep("   # a comment", 1).step);
  const PlayScriptParse bad = ParsePlayScript("wait 1\n\nfrobnicate\n");
  EXPECT_EQ(bad.error, "line 3: unknown step 'frobnicate' ('help' lists the steps)");
  // Every step kind has its example in the help.
  for (const char* verb : {"wait", "frames", "click", "tap", "press", "drag", "key", "type", "done", "finger", "pinch",
                           "autopilot", "host video", "host purchase", "until", "expect", "ls", "look", "quit"})
    EXPECT_TRUE(Has(PlayHelp(), std::string("  ") + verb)) << verb;
}

// With no script named, `play` finds its own way through the game. The checks look for landmarks
// anywhere in the transcript and do not prove their order.
TEST(PlayRoad, TheMainRoadFromLaunchThroughTheTutorialAndMissionOneToQuit) {
  const Outcome r = Play({"play", "--fresh"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string& t = r.out;
  EXPECT_TRUE(Has(t, "scene \"test\" loaded")) << t;
  EXPECT_TRUE(Has(t, "balances: silver 100, gold 0")) << t;
  EXPECT_TRUE(Has(t, "state MainPage []")) << t;
  EXPECT_TRUE(Has(t, "scene \"freshman\" loaded")) << t;
  EXPECT_TRUE(Has(t, "scene \"cao\" loaded")) << t;
  EXPECT_TRUE(Has(t, "battle over: win")) << t;
  EXPECT_TRUE(Has(t, "state AloneEnd [MainPage,level]")) << t;
  EXPECT_TRUE(Has(t, "wait_list [1]")) << t;
  EXPECT_TRUE(Has(t, "state quit [MainPage]")) << t;
  EXPECT_TRUE(Has(t, "host: Exit()")) << t;
  EXPECT_TRUE(Has(t, "summary: wait_list [1]")) << t;
  EXPECT_TRUE(Has(t, "missions won 1 (this run 1), unlocked up to mission 2")) << t;
  // The result page's three stars of a mission won with all three tasks.
  EXPECT_TRUE(Has(t, "\"1\": true, \"2\": true, \"3\": true, \"alone\": true")) << t;
}

TEST(PlayRoad, TheSameSeedGivesTheSameTranscript) {
  const Outcome a = Play({"play", "--fresh", "--seed", "3"});
  const Outcome b = Play({"play", "--fresh", "--seed", "3"});
  EXPECT_EQ(a.code, 0) << a.out;
  // Compares the transcripts whole, so anything printed that depends on the real clock, an address
  // or an unseeded random number would break this test.
  EXPECT_EQ(a.out, b.out);
}

TEST(PlayRoad, TheLowTierRoad) {
  const Outcome r = Play({"play", "--fresh", "--tier", "low"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string& t = r.out;
  EXPECT_TRUE(Has(t, "scene \"low_main\" loaded")) << t;
  EXPECT_TRUE(Has(t, "scene \"low_play\" loaded")) << t;
  EXPECT_TRUE(Has(t, "host: Exit()")) << t;
  // The low tier has its own scenes; seeing the high tier's first menu scene here would mean that
  // the option was ignored.
  EXPECT_FALSE(Has(t, "scene \"test\" loaded")) << t;
}

TEST(PlayScript, ExpectationsAndTheirExitCode) {
  Outcome ok = PlayScript("until state MainPage 10\nexpect scene test\nexpect text money1_txt 100\nexpect shown main_panel\n");
  EXPECT_EQ(ok.code, 0) << ok.out;
  // A failed expectation does not stop the script: the line after it is still played and reported
  // as ok, and the failure shows up in the exit code, 4.
  Outcome bad = PlayScript("until state MainPage 10\nexpect text money1_txt 5000\nexpect scene test\n");
  EXPECT_EQ(bad.code, 4) << bad.out;
  EXPECT_TRUE(Has(bad.out, "expect text money1_txt \"5000\": FAILED, found \"100\"")) << bad.out;
  EXPECT_TRUE(Has(bad.out, "expect scene test: ok")) << bad.out;
  // A script that does not parse ends with 2, the same code as a bad command line.
  Outcome parse = PlayScript("wait x\n");
  EXPECT_EQ(parse.code, 2);
  // The run's limit of 3 seconds falls before the 5 seconds the `until` allows, so the run gives
  // up with 3.
  Outcome gave_up = PlayScript("until state Rank 5\n", {"--max-seconds", "3"});
  EXPECT_EQ(gave_up.code, 3) << gave_up.out;
}

TEST(PlayScript, OfflineMenuMessagesAndRefusedClicks) {
  // The `wait 0.6` steps put enough game time between clicks for the next one to count. The daily
  // button is clicked with no such wait, so the menu is expected to stay on MainPage.
  Outcome r = PlayScript(
      "until state MainPage 10\n"
      "click energy_bg\n"
      "expect pop Network connection failed!\n"
      "click main_daily_button\n"
      "expect state MainPage\n"
      "wait 0.6\n"
      "click main_shop_button\n"
      "expect state Shop_1\n"
      "click nothing_here\n"
      "wait 0.6\n"
      "click back_button\n"
      "expect state MainPage\n");
  EXPECT_EQ(r.code, 0) << r.out;
  // The daily bonus click came too soon after the refill's and was dropped; the unknown widget
  // is refused with its reason.
  EXPECT_TRUE(Has(r.out, "dropped: click main_daily_button")) << r.out;
  // A refused click is only reported; the run goes on and still ends with 0, as checked above.
  EXPECT_TRUE(Has(r.out, "click nothing_here refused")) << r.out;
}

TEST(PlayShell, AWellBehavedReplOnPipedInput) {
  // The input holds an unknown step and a widget number that does not exist, and has no `quit`.
  // The shell has to report both, carry on, and treat the end of input as a normal end with code
  // 0.
  const Outcome r = Play({"shell", "--fresh"}, "help\nuntil state MainPage 10\nls\nclick #4\nbogus step\nlook\nclick #99\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "naval shell")) << r.out;
  EXPECT_TRUE(Has(r.out, "  #1 ")) << r.out;
  EXPECT_TRUE(Has(r.out, "unknown step 'bogus'")) << r.out;
  // `click #4` means the fourth widget of the `ls` before it, so these two checks belong together:
  // number 4 is the shop button, and clicking it opens Shop_1 with MainPage behind it. A change in
  // the listing order breaks both.
  EXPECT_TRUE(Has(r.out, "  #4 main_shop_button")) << r.out;
  EXPECT_TRUE(Has(r.out, "  state Shop_1 [MainPage]")) << r.out;
  EXPECT_TRUE(Has(r.out, "  no widget #99")) << r.out;
  EXPECT_TRUE(Has(r.out, "summary:")) << r.out;
}

}  // namespace
}  // namespace naval::app

namespace naval::app {
namespace {

// Each part found after the one before it (a part may share a line with the one before).
void ExpectInOrder(const std::string& t, std::initializer_list<const char*> parts) {
  std::size_t at = 0;
  for (const char* part : parts) {
    const std::size_t found = t.find(part, at);
    EXPECT_NE(found, std::string::npos) << "missing, in order: " << part << "\n" << t;
    // The next search starts at the match itself, not after it, so a part listed twice in a row
    // would match the same place. When a part is missing the position stays put, and the later
    // parts are still checked.
    if (found != std::string::npos) at = found;
  }
}

// Clears what an earlier run of the tests left and returns the path without creating the folder.
// Call it once per test: a second call with the same name would wipe the store that a restart is
// meant to find.
std::string Folder(const std::string& name) {
  const std::string dir = ::testing::TempDir() + "/play_" + name;
  std::filesystem::remove_all(dir);
  return dir;
}

// Logged in, on the gold packs, the first one bought.
const std::string kBuyAGoldPack =
    "until state MainPage 10\n"
    "wait 8\n"
    "click main_money_2_button\n"
    "expect state Recharge_2\n"
    "wait 0.6\n"
    "click gold_pack_1/purchase_bg\n";

TEST(PlayOnline, AGoldPackGoesThroughTheHostAndIsConfirmedByTheServer) {
  Outcome r = PlayScript(kBuyAGoldPack +
      "wait 6\n"
      "expect text money2_txt 40\n",
      {"--online"});
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string& t = r.out;
  EXPECT_TRUE(Has(t, "host message: AndroidReceiver.Purchase(6)")) << t;
  // The host's call and the client's report land in one frame, in no fixed order of lines.
  EXPECT_TRUE(Has(t, "host: purchase(6)")) << t;
  // The player logs in with 20 gold and the pack adds 20. The pack has to be listed in
  // chongzhi_list while the server's answer is pending, and leave the list only after the balance
  // of 40 has arrived.
  ExpectInOrder(t, {"server event: login accepted", "balances: silver 5000, gold 20", "server call: Recharge(\"buck01\")",
                    "chongzhi_list [buck01]", "server event: onResouceChange", "balances: silver 5000, gold 40",
                    "chongzhi_list []"});
}

// The process ends between the store's answer and the server's: the pack stays queued in the
// player's store, and the next start reports it until the server confirms it.
TEST(PlayOnline, AGoldPackBoughtJustBeforeARestartIsCreditedAfterIt) {
  const std::string dir = Folder("gold_restart");
  // `quit` follows the purchase click with no wait, so the run ends before the server can confirm.
  // The checks below pin that moment: the store has answered, no resource event has come, and the
  // pack is still queued.
  const Outcome first = PlayScript(kBuyAGoldPack + "quit\n", {"--online", "--data-dir", dir});
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_TRUE(Has(first.out, "host: purchase(6)")) << first.out;
  EXPECT_TRUE(Has(first.out, "host message: AndroidReceiver.Purchase(6)")) << first.out;
  EXPECT_FALSE(Has(first.out, "server event: onResouceChange")) << first.out;
  EXPECT_TRUE(Has(first.out, "summary: wait_list [], chongzhi_list [buck01]")) << first.out;

  // The first `look` comes before any waiting, so it shows the lists as loaded from the folder.
  // The 20 seconds leave room for a repeated report to show up, which the count at the end relies
  // on.
  const Outcome second = PlayScript(
      "look\n"
      "until state MainPage 10\n"
      "wait 20\n"
      "expect text money2_txt 40\n"
      "look\n",
      {"--online", "--data-dir", dir});
  EXPECT_EQ(second.code, 0) << second.out;
  const std::string& t = second.out;
  // The two leading spaces single out the line printed by `look`; the summary has one space before
  // wait_list and cannot match.
  EXPECT_TRUE(Has(t, "  wait_list [], chongzhi_list [buck01]")) << "not kept across the restart\n" << t;
  ExpectInOrder(t, {"server event: login accepted", "server call: Recharge(\"buck01\")", "server event: onResouceChange",
                    "balances: silver 5000, gold 40", "chongzhi_list []", "title bar: gold rolls from 20 to 40",
                    "title bar: gold 40", "  wait_list [], chongzhi_list []"});
  // Reported until confirmed, and not again after: the rest of the run sends no more.
  std::size_t sent = 0;
  // Starting one character past the last match keeps the loop from finding the same call for ever.
  for (std::size_t i = t.find("server call: Recharge("); i != std::string::npos; i = t.find("server call: Recharge(", i + 1))
    ++sent;
  EXPECT_EQ(sent, 1u) << t;
}

// Opening the page must by itself send the request for the ladder. The Escape key, pressed and
// released, then has to lead back to MainPage.
TEST(PlayOnline, TheRankPageAsksTheServerForTheLadder) {
  const std::string dir = Folder("online");
  Outcome r = PlayScript(
      "until state MainPage 10\n"
      "wait 8\n"
      "click main_rank_button\n"
      "expect state Rank\n"
      "wait 1\n"
      "key down Escape\n"
      "key up Escape\n"
      "expect state MainPage\n",
      {"--online"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "server event: login accepted")) << r.out;
  EXPECT_TRUE(Has(r.out, "server call: reqRankList()")) << r.out;
}

}  // namespace
}  // namespace naval::app
