/*
 * Checks which commands the commander starts, on which target and with which handler. A test
 * command logs its object, its bound target and, through the handler, its states, then ends at
 * once unless told to hold. Most tests compare that log as a whole, so an extra or misplaced run
 * shows up. The delayed cases move game time forward with StepSeconds.
 */
#include "library/ui_commander.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "library/abs_ui_command.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Lines = std::vector<std::string>;

// Shared by the commands and the handlers, so the order between them is visible; SetUp empties it
// for each test.
Lines gLog;

const char* StateName(UICommandState s) { return s == UICommandState::OnStart ? "start" : "finished"; }

// Reports its run on its target and, unless told to hold, ends at once (starting the next).
class Fade : public AbsUICommand {
 public:
  bool hold = false;
  void Execute(UICommander& commander) override {
    gLog.push_back(gameObject().name() + " on " + (go ? go->name() : "none"));
    OnState(onState, UICommandState::OnStart);
    // A held command reports its start but neither finishes nor starts its successor until the
    // test calls OnExecuteEnd.
    if (hold) return;
    OnState(onState, UICommandState::OnFinished);
    OnExecuteEnd(commander);
  }
};

class UICommanderTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gLog.clear();
    commander_ = UICommander::Instance();
    // Indices 0 to 3 are fadeA, fadeB, fadeC and tail, each carrying a command.
    for (const char* name : {"fadeA", "fadeB", "fadeC", "tail"}) fades_.push_back(Command(name));
    // Plain objects that serve as targets and carry no command of their own.
    for (const char* name : {"title", "menu", "footer"}) GameObject::Create(name);
  }
  static Ref<Fade> Command(const std::string& name) { return GameObject::Create(name)->AddComponent<Fade>(); }
  static UICommander::OnState Reporter(const std::string& who) {
    return [who](UICommandState s) { gLog.push_back(who + " " + StateName(s)); };
  }
  Ref<UICommander> commander_;
  std::vector<Ref<Fade>> fades_;
};

TEST_F(UICommanderTest, TheCommanderIsASceneSingleton) {
  EXPECT_EQ(commander_->gameObject().name(), "_UICommander");
  EXPECT_EQ(UICommander::Instance(), commander_);
}

TEST_F(UICommanderTest, ASequenceLinksEachStepToTheNextAndTheLastKeepsItsOwnNext) {
  // Set beforehand to show that the sequence leaves its last command's successor alone, so tail
  // runs after fadeC.
  fades_[2]->nextCommand = fades_[3];
  commander_->Execute(std::vector<UICommandSeq>{{"title", fades_[0], Reporter("A")},
                                                {"menu", fades_[1]},
                                                {"footer", fades_[2], Reporter("C")}});
  EXPECT_EQ(fades_[0]->nextCommand, fades_[1]);
  EXPECT_EQ(fades_[1]->nextCommand, fades_[2]);
  EXPECT_EQ(fades_[2]->nextCommand, fades_[3]);
  // The tail was never bound by the commander: it keeps no target and no handler.
  EXPECT_EQ(gLog, (Lines{"fadeA on title", "A start", "A finished", "fadeB on menu", "fadeC on footer", "C start",
                         "C finished", "tail on none"}));
}

TEST_F(UICommanderTest, AStepsCommandRunsWhenItsTargetIsMissingAndAHeldCommandStopsTheChain) {
  fades_[1]->hold = true;
  commander_->Execute(std::vector<UICommandSeq>{{"nowhere", fades_[0]}, {"menu", fades_[1]}, {"footer", fades_[2]}});
  // The first target is unknown, yet fadeA runs with none and hands over to fadeB, which holds.
  EXPECT_EQ(gLog, (Lines{"fadeA on none", "fadeB on menu"}));
  // Ending the held command by hand resumes the chain with the link made earlier.
  fades_[1]->OnExecuteEnd(*commander_);
  EXPECT_EQ(gLog.back(), "fadeC on footer");
}

TEST_F(UICommanderTest, ASequenceThatWouldLoopOrLacksACommandStartsNothing) {
  struct Case {
    const char* what;
    std::vector<UICommandSeq> seqs;
    const char* line;
  };
  std::vector<Case> cases;
  // The repeat is two steps away, so comparing neighbours alone would miss it.
  cases.push_back({"twice", {{"title", fades_[0]}, {"menu", fades_[1]}, {"footer", fades_[0]}}, "names the command on \"fadeA\" twice"});
  cases.push_back({"adjacent", {{"title", fades_[1]}, {"menu", fades_[1]}}, "twice"});
  cases.push_back({"no command", {{"title", fades_[0]}, {"menu", Ref<AbsUICommand>{}}}, "step 1 of a sequence has no command"});
  // An empty sequence is no error: nothing starts and no log line is expected.
  cases.push_back({"empty", {}, nullptr});
  for (auto& c : cases) {
    // Clears the previous case's messages, so that each count covers one case.
    log_.Clear();
    commander_->Execute(c.seqs);
    EXPECT_TRUE(gLog.empty()) << c.what;
    if (c.line) {
      EXPECT_EQ(log_.Count(c.line), 1u) << c.what;
    }
    // The commands are shared by all cases, so a link left by a refused sequence would show here.
    for (auto& f : fades_) EXPECT_FALSE(f->nextCommand) << c.what;
    EXPECT_FALSE(fades_[0]->go) << c.what;
  }
}

TEST_F(UICommanderTest, ByNameACommandRunsOnItsOwnObjectAndUnknownTargetsStartNothing) {
  commander_->Execute("fadeB", Reporter("B"));
  EXPECT_EQ(gLog, (Lines{"fadeB on fadeB", "B start", "B finished"}));
  gLog.clear();
  commander_->Execute("title");  // an object without a command
  commander_->Execute("nowhere");
  // With a command passed in, an unknown target ends the call without binding it.
  commander_->Execute("nowhere", Ref<AbsUICommand>(fades_[0]));
  commander_->Execute("menu", Ref<AbsUICommand>{});
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(log_.Count("no command on \"title\""), 1u);
  commander_->Execute("menu", Ref<AbsUICommand>(fades_[0]));
  // Uses tail's object only as a target: the command that runs is fadeB, not the one on tail.
  commander_->Execute(Ref<GameObject>(&fades_[3]->gameObject()), fades_[1], Reporter("B"));
  // fadeA logs no states, as the call that started it gave no handler.
  EXPECT_EQ(gLog, (Lines{"fadeA on menu", "fadeB on tail", "B start", "B finished"}));
}

TEST_F(UICommanderTest, DelayedStartsComeDueOnGameTimeWithoutAStateHandler) {
  // Must not be called later: the delayed start binds an empty handler over this one.
  fades_[0]->onState = Reporter("stale");
  commander_->Execute("fadeA", 0.5f);
  commander_->Execute("title", Ref<AbsUICommand>(fades_[1]), 1.f);
  // Game time reaches 0.45, then 0.55 and then 1.05 seconds, passing the delays of 0.5 and 1 one
  // at a time.
  StepSeconds(0.45f);
  EXPECT_TRUE(gLog.empty());
  StepSeconds(0.1f);
  EXPECT_EQ(gLog, (Lines{"fadeA on fadeA"}));
  StepSeconds(0.5f);
  EXPECT_EQ(gLog, (Lines{"fadeA on fadeA", "fadeB on title"}));

  // Delayed starts end with the commander.
  commander_->Execute("fadeA", 0.5f);
  // Destroying the commander's object ends its waiting coroutine, so the log stays at two lines.
  engine::Destroy(&commander_->gameObject());
  StepSeconds(1.f);
  EXPECT_EQ(gLog.size(), 2u);
}

TEST_F(UICommanderTest, OnStateDelayCallsItsHandlerAfterTheDelayWhenOneIsGiven) {
  auto host = fades_[0];
  host->StartCoroutine(host->OnStateDelay(Reporter("late"), UICommandState::OnFinished, 1.f));
  // Without a handler the delay passes and nothing is called.
  host->StartCoroutine(host->OnStateDelay({}, UICommandState::OnFinished, 1.f));
  StepSeconds(0.95f);
  EXPECT_TRUE(gLog.empty());
  StepSeconds(0.1f);
  // The wait of 1 second lies between the checks at 0.95 and 1.05 seconds.
  EXPECT_EQ(gLog, (Lines{"late finished"}));
}

}  // namespace
