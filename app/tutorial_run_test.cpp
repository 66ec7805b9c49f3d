// The tutorial played through its HUD: the shipped script from step 0 to step 11 and out through
// the rating panel, a skip that ends it at once, and controls that refuse touches until the
// tutorial reveals them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/agent.h"
#include "analytics/recorder.h"
#include "app/game_run.h"
#include "app/script.h"
#include "battle/game_controller.h"
#include "engine/prefs.h"
#include "engine/value.h"

namespace naval::app {
namespace {

constexpr const char* kShippedScript = NAVAL_SOURCE_DIR "/app/scripts/tutorial.txt";

std::string ShippedText() {
  std::ifstream in(kShippedScript);
  if (!in) ADD_FAILURE() << "cannot read " << kShippedScript;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Script Parsed(std::string_view text) {
  ScriptParse parsed = ParseScript(text);
  if (!parsed.script) {
    ADD_FAILURE() << parsed.error;
    return {};
  }
  return *parsed.script;
}

// The shipped script up to (not including) the line that starts with `marker`.
Script ShippedUpTo(std::string_view marker) {
  const std::string text = ShippedText();
  const auto at = text.find("\n" + std::string(marker));
  EXPECT_NE(at, std::string::npos) << marker;
  return Parsed(std::string_view(text).substr(0, at));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const engine::Value kToTheMenu(engine::ValueMap{{"Scene", engine::Value("test")}});

std::vector<std::string> Steps(int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back("step" + std::to_string(n));
  return out;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int n = from; n <= to; ++n) out.push_back(n);
  return out;
}

// One tutorial battle through the host, with the battle, the preference store and the analytics
// events within reach while it runs.
class TutorialPlay {
 public:
  void Play(const Script& script) {
    Options o;
    o.command = Options::Command::Tutorial;
    o.max_seconds = 120.f;
    std::ostringstream out;
    result = RunGame(o, out, {.store = store_.get(), .script = &script, .on_frame = [this] { Observe(); }, .before_battle = {}});
    transcript_ = out.str();
  }

  // Each step the tutorial stood at, at the end of a frame, in order.
  std::vector<int> steps;
  RunResult result;

  const std::string& transcript() const { return transcript_; }
  std::optional<std::string> Stored(std::string_view key) const { return store_->GetString(key); }
  std::size_t EventCount(std::string_view name) const { return events_->Count(name); }
  // The "type" of every Tutorial event, in order.
  std::vector<std::string> TutorialEvents() const {
    std::vector<std::string> out;
    for (const auto& e : events_->FindAll("Tutorial")) out.push_back(e.Param("type").value_or("?"));
    return out;
  }

 private:
  void Observe() {
    // The run resets the process-wide agent on entry: the recorder joins at its first frame.
    if (!events_) events_ = analytics::Agent::Current().AttachRecorder();
    GameController* g = GameController::instance.get();
    if (g && (steps.empty() || steps.back() != g->fresh_step)) steps.push_back(g->fresh_step);
  }

  std::unique_ptr<engine::PrefStore> store_ = engine::PrefStore::OpenMemory();
  std::shared_ptr<analytics::Recorder> events_;
  std::string transcript_;
};

TEST(TutorialRun, TheShippedScriptPlaysEveryStepInOrderAndLeavesThroughTheRatingPanel) {
  TutorialPlay play;
  play.Play(Parsed(ShippedText()));
  const std::string t = play.transcript();
  EXPECT_FALSE(Has(t, "refused")) << t;
  EXPECT_EQ(play.steps, Range(0, 11)) << t;
  // One event per step entered, no skip.
  EXPECT_EQ(play.TutorialEvents(), Steps(1, 11)) << t;
  EXPECT_EQ(play.Stored("freshman"), "yes");
  ASSERT_TRUE(play.result.handed_off) << t;
  // The tutorial hands nothing to the lobby.
  EXPECT_EQ(play.result.params, kToTheMenu);
}

TEST(TutorialRun, ASkipEndsTheTutorialAtOnceOnTheRatingPanel) {
  TutorialPlay play;
  Script script = ShippedUpTo("# Step 2:");
  // The skip is shown from step 2 on; the rating panel right after the click, with no wait for
  // the end-of-tutorial delay, and its other way out. (Clicks closer than half a second of each
  // other count as one.)
  for (const ScriptStep& step : Parsed("click skip\nwait 0.6\nclick rate_button\n").steps)
    script.steps.push_back(step);
  play.Play(script);
  const std::string t = play.transcript();
  EXPECT_FALSE(Has(t, "refused")) << t;
  EXPECT_EQ(play.steps, (std::vector<int>{0, 1, 2, 11})) << t;
  // The steps entered, the skip, then one event for every step from the current one to the last.
  std::vector<std::string> expected = Steps(1, 2);
  expected.push_back("Skip");
  for (const auto& s : Steps(2, 11)) expected.push_back(s);
  EXPECT_EQ(play.TutorialEvents(), expected);
  EXPECT_EQ(play.EventCount("Rate_Click"), 1u);
  EXPECT_EQ(play.Stored("freshman"), "yes");
  ASSERT_TRUE(play.result.handed_off) << t;
  EXPECT_EQ(play.result.params, kToTheMenu);
}

TEST(TutorialRun, AControlRefusesItsInputUntilTheTutorialRevealsIt) {
  // Through the host itself: each refused line is reported and the run goes on.
  const Script script = Parsed(
      "wait 4.5\n"                    // step 1: the start delay has hidden the controls
      "click skip\n"                  // line 2: shown from step 2
      "wait 1.5\n"                    // step 2
      "press shoot_right_button\n"    // line 4: the rudder, from step 3
      "press shoot_fire_button\n"     // line 5: the guns, from step 7
      "click shoot_aim_button\n"      // line 6: the scope, from step 9
      "click back\n"                  // line 7: the rating panel's way out, at step 11
      "drag dang_up_down 0 101\n");   // line 8: the gear lever, shown at step 2
  Options o;
  o.command = Options::Command::Tutorial;
  o.max_seconds = 6.2f;
  std::ostringstream out;
  auto store = engine::PrefStore::OpenMemory();
  const RunResult r = RunGame(o, out, {.store = store.get(), .script = &script, .on_frame = {}, .before_battle = {}});
  const std::string t = out.str();
  EXPECT_TRUE(r.gave_up) << t;
  struct Refusal {
    int line;
    std::string step, hidden;
  };
  const Refusal refusals[] = {
      {2, "click skip", "UI Root/skip"},
      {4, "press shoot_right_button", "UI Root/zhuanwan_p"},
      {5, "press shoot_fire_button", "UI Root/shoot_p"},
      {6, "click shoot_aim_button", "UI Root/miaozhun_p"},
      {7, "click back", "UI Root/hud/rate_panel"},
  };
  for (const Refusal& x : refusals) {
    const std::string head = "script line " + std::to_string(x.line) + ": " + x.step + " refused: ";
    const auto at = t.find(head);
    ASSERT_NE(at, std::string::npos) << head << "\n" << t;
    const std::string line = t.substr(at, t.find('\n', at) - at);
    EXPECT_TRUE(Has(line, x.hidden)) << line;
    EXPECT_TRUE(Has(line, "inactive") || Has(line, "switched off")) << line;
  }
  EXPECT_FALSE(Has(t, "script line 8")) << t;
  // Nothing the refused lines name took effect: no skip, no turn, no step beyond 2.
  EXPECT_TRUE(Has(t, "tutorial step 2: ")) << t;
  EXPECT_FALSE(Has(t, "tutorial step 3: ")) << t;
  EXPECT_FALSE(Has(t, "tutorial step 11: ")) << t;
  EXPECT_FALSE(r.handed_off);
}

}  // namespace
}  // namespace naval::app
