/*
 * Runs a coroutine state machine pass by pass and compares the lines its states write with the
 * exact order expected. The states share one Journal, whose frames and seconds maps stretch a
 * phase so that a request can land in the middle of it. Requests only queue and re-arm, so a test
 * makes its request first and reads the effect from the next Frame. The hand-driven tests ignore
 * what the loop yields, so the timed wait is checked by running the loop on an engine component
 * instead.
 */
#include "library/cr_fsm_machine.h"

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// None comes first because CurrentEnum and LastEnum give the zero value when there is no state; no
// state is registered under it.
enum class Key { None, A, B, C, I };

struct Journal {
  Lines lines;
  // Frames each phase of a state waits before it ends ("A.exit" -> 2); absent: none.
  std::map<std::string, int> frames;
  // Seconds a phase waits instead, once, before its end.
  std::map<std::string, float> seconds;
};

class Machine;

// Writes "<name>.<phase>" when a phase starts and "<name>.<phase>/" when it ends, and
// "<name>.update" for each Update.
class Step : public Zb::FSM::CrFSMState<Journal*, Key> {
 public:
  // Only declared here: passing Machine* on as the base's machine pointer needs the complete
  // Machine class, which follows.
  Step(Journal* j, Key key, Machine* m, std::string name);
  void Update() override { target->lines.push_back(name_ + ".update"); }

 protected:
  engine::Coroutine Enter() override { return Phase("enter"); }
  engine::Coroutine Exit() override { return Phase("exit"); }
  engine::Coroutine Pause() override { return Phase("pause"); }
  engine::Coroutine Continue() override { return Phase("continue"); }

 private:
  // The phase name is taken by value so that it lives in the coroutine frame: a slot is armed when
  // a change is requested, but the body first runs when the machine steps it.
  engine::Coroutine Phase(std::string phase) {
    const std::string tag = name_ + "." + phase;
    target->lines.push_back(tag);
    if (auto it = target->seconds.find(tag); it != target->seconds.end()) co_yield engine::WaitForSeconds{it->second};
    // The maps are read while the phase runs, not when its slot is armed. With n = 2 the opening
    // line falls in one frame, the next frame is silent, and the closing line comes in the third.
    const int n = target->frames.count(tag) ? target->frames[tag] : 0;
    for (int i = 0; i < n; ++i) co_yield nullptr;
    target->lines.push_back(tag + "/");
  }
  std::string name_;
};

class Machine : public Zb::FSM::CrFSMMachine<Journal*, Key> {
 public:
  // The base has stored the target by now, and a virtual call made here reaches this class's Init,
  // so the states get a valid journal pointer.
  explicit Machine(Journal* j) : CrFSMMachine(j) { Init(); }

  std::shared_ptr<Step> a, b, c, i;
  // Protected fields, for the checks.
  StatePtr changing() const { return changingState; }
  std::size_t queuedChanges() const { return waitForChangeStates.size(); }
  std::size_t stateCount() const { return states.size(); }

 protected:
  void Init() override {
    // Must come first, as it empties the state list that AddState fills below.
    CrFSMMachine::Init();
    a = std::make_shared<Step>(target, Key::A, this, "A");
    b = std::make_shared<Step>(target, Key::B, this, "B");
    c = std::make_shared<Step>(target, Key::C, this, "C");
    i = std::make_shared<Step>(target, Key::I, this, "I");
    AddState({a, b, c, i});
  }
};

Step::Step(Journal* j, Key key, Machine* m, std::string name) : CrFSMState(j, key, m), name_(std::move(name)) {}

// Drives the main loop by hand: one MoveNext is one frame of the owner's coroutine.
class CrFSMMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { loop_ = machine_.MainLoop(); }
  // Runs one frame and gives the lines it wrote.
  Lines Frame() {
    // Cleared before the step, so the result holds this frame's lines alone.
    journal_.lines.clear();
    alive_ = loop_.MoveNext();
    return journal_.lines;
  }

  // Declaration order matters: the machine takes the journal's address, and the loop, which uses
  // the machine, is destroyed before both.
  Journal journal_;
  Machine machine_{&journal_};
  engine::Coroutine loop_;
  bool alive_ = true;
};

TEST(CrFSMConstructionTest, AKeyTypeThatIsNotAnEnumerationIsRefused) {
  using IntMachine = Zb::FSM::CrFSMMachine<int, int>;
  try {
    IntMachine m;
    FAIL() << "constructed";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "TEnum must be an enumerated type");
  }
  EXPECT_THROW(IntMachine(3), std::invalid_argument);

  // The state makes the same check in its own constructor, so it is refused without any machine;
  // the overrides only make the class instantiable.
  struct IntState : Zb::FSM::CrFSMState<int, int> {
    IntState() : CrFSMState(0, 1, nullptr) {}
    void Update() override {}
    engine::Coroutine Enter() override { co_return; }
    engine::Coroutine Exit() override { co_return; }
    engine::Coroutine Pause() override { co_return; }
    engine::Coroutine Continue() override { co_return; }
  };
  EXPECT_THROW(IntState(), std::invalid_argument);
}

TEST_F(CrFSMMachineTest, TheFirstChangeEntersDirectlyAndUpdatesInTheSameFrame) {
  EXPECT_EQ(machine_.CurrentEnum(), Key::None);
  EXPECT_EQ(Frame(), Lines{});  // idle: nothing to update
  machine_.ChangeState(Key::A);
  // With no current state the exit is skipped, and an enter that never yields lets the change
  // finish in this pass, which leaves CanUpdate true at its end.
  EXPECT_EQ(Frame(), (Lines{"A.enter", "A.enter/", "A.update"}));
  EXPECT_EQ(machine_.CurrentEnum(), Key::A);
  EXPECT_EQ(machine_.Last(), nullptr);
  EXPECT_EQ(machine_.LastEnum(), Key::None);
  EXPECT_TRUE(machine_.a->previous.expired());
  EXPECT_EQ(Frame(), (Lines{"A.update"}));
}

TEST_F(CrFSMMachineTest, AChangeExitsTheCurrentStateOverItsFramesBeforeEnteringTheNext) {
  machine_.ChangeState(Key::A);
  Frame();
  journal_.frames["A.exit"] = 2;
  machine_.ChangeState(Key::B, {std::any(42), std::any(std::string("go"))});
  EXPECT_EQ(Frame(), (Lines{"A.exit"}));  // no update while the change runs
  EXPECT_EQ(Frame(), Lines{});
  EXPECT_EQ(machine_.CurrentEnum(), Key::A);
  // The exit's third step ends it, and the same pass goes on through the enter to the update; A
  // stayed current until then.
  EXPECT_EQ(Frame(), (Lines{"A.exit/", "B.enter", "B.enter/", "B.update"}));
  EXPECT_EQ(machine_.CurrentEnum(), Key::B);
  EXPECT_EQ(machine_.LastEnum(), Key::A);
  EXPECT_EQ(machine_.b->previous.lock(), machine_.a);
  EXPECT_EQ(machine_.a->next.lock(), machine_.b);
  ASSERT_EQ(machine_.b->messageParams.size(), 2u);
  EXPECT_EQ(std::any_cast<int>(machine_.b->messageParams[0]), 42);
  EXPECT_EQ(std::any_cast<std::string>(machine_.b->messageParams[1]), "go");
}

TEST_F(CrFSMMachineTest, ChangesRequestedTogetherRunInOrderOnePerFrame) {
  machine_.ChangeState(Key::A);
  // Only one change is taken per pass, so B stays in the queue and keeps CanChange true after A
  // has entered.
  machine_.ChangeState(Key::B);
  EXPECT_EQ(Frame(), (Lines{"A.enter", "A.enter/"}));  // B waits: no update
  EXPECT_EQ(Frame(), (Lines{"A.exit", "A.exit/", "B.enter", "B.enter/", "B.update"}));

  machine_.ChangeState(std::vector<Key>{Key::C, Key::A});
  EXPECT_EQ(Frame(), (Lines{"B.exit", "B.exit/", "C.enter", "C.enter/"}));
  EXPECT_EQ(Frame(), (Lines{"C.exit", "C.exit/", "A.enter", "A.enter/", "A.update"}));
  EXPECT_EQ(machine_.LastEnum(), Key::C);
  EXPECT_TRUE(machine_.c->messageParams.empty());
}

TEST_F(CrFSMMachineTest, AStateEnteredAgainRunsFreshCoroutines) {
  journal_.frames["A.enter"] = 1;
  machine_.ChangeState(Key::A);
  Frame();
  Frame();
  machine_.ChangeState(Key::B);
  Frame();
  machine_.ChangeState(Key::A);
  // The finished enter slot was re-armed, so A.enter appears again instead of a spent coroutine
  // ending silently.
  EXPECT_EQ(Frame(), (Lines{"B.exit", "B.exit/", "A.enter"}));
  EXPECT_EQ(Frame(), (Lines{"A.enter/", "A.update"}));
}

TEST_F(CrFSMMachineTest, AnInterruptPausesTheCurrentStateAndNeverBecomesCurrent) {
  machine_.ChangeState(Key::A);
  Frame();
  // Spreads the interrupt over two frames, so the queued change has to wait across a yield.
  journal_.frames["I.enter"] = 1;
  machine_.InterruptState(Key::I, {std::any(7)});
  machine_.ChangeState(Key::B);  // waits for the interrupt
  EXPECT_EQ(Frame(), (Lines{"A.pause", "A.pause/", "I.enter"}));
  EXPECT_EQ(Frame(), (Lines{"I.enter/", "I.exit", "I.exit/", "A.continue", "A.continue/", "A.exit", "A.exit/",
                            "B.enter", "B.enter/", "B.update"}));
  // The interrupt had set A's next to I; the change that followed in the same pass replaced it
  // with B.
  EXPECT_EQ(machine_.a->next.lock(), machine_.b);
  EXPECT_EQ(machine_.LastEnum(), Key::A);  // the interrupt was never Last
  EXPECT_EQ(std::any_cast<int>(machine_.i->messageParams.at(0)), 7);
}

TEST_F(CrFSMMachineTest, AnInterruptWithNoCurrentStateRunsOnlyItsOwnPhases) {
  machine_.InterruptState(Key::I);
  EXPECT_EQ(Frame(), (Lines{"I.enter", "I.enter/", "I.exit", "I.exit/"}));
  EXPECT_EQ(machine_.Current(), nullptr);
  EXPECT_EQ(Frame(), Lines{});
}

TEST_F(CrFSMMachineTest, AnInterruptRequestedDuringAnExitGivesTheChangeUp) {
  machine_.ChangeState(Key::A);
  Frame();
  journal_.frames["A.exit"] = 3;
  machine_.ChangeState(Key::B);
  EXPECT_EQ(Frame(), (Lines{"A.exit"}));
  // A waiting interrupt makes CanChange false even while B is the changing state, and that is the
  // guard the running exit is stepped under.
  machine_.InterruptState(Key::I);
  // The exit's next step runs, then its guard fails: the change ends here, not carried out.
  EXPECT_EQ(Frame(), Lines{});
  EXPECT_EQ(machine_.changing(), nullptr);
  EXPECT_EQ(machine_.CurrentEnum(), Key::A);
  EXPECT_EQ(Frame(), (Lines{"A.pause", "A.pause/", "I.enter", "I.enter/", "I.exit", "I.exit/", "A.continue",
                            "A.continue/", "A.update"}));
  // Asked again, the exit starts from its beginning.
  journal_.frames["A.exit"] = 0;
  // B was taken off the queue when the first attempt began, so nothing retries it without this new
  // request.
  machine_.ChangeState(Key::B);
  EXPECT_EQ(Frame(), (Lines{"A.exit", "A.exit/", "B.enter", "B.enter/", "B.update"}));
}

TEST_F(CrFSMMachineTest, AnUnknownKeyQueuesNothingButRestartsTheRunningExit) {
  machine_.ChangeState(Key::A);
  Frame();
  journal_.frames["A.exit"] = 2;
  machine_.RemoveState(Key::C);
  machine_.ChangeState(Key::B);
  EXPECT_EQ(Frame(), (Lines{"A.exit"}));
  // The key is not found, yet A's exit slot is still replaced. RunSlot reads the slot before each
  // step, so the next frame runs the new coroutine and the two-frame wait begins again.
  machine_.ChangeState(Key::C);  // no longer registered
  EXPECT_EQ(machine_.queuedChanges(), 0u);
  EXPECT_EQ(Frame(), (Lines{"A.exit"}));  // started again
  EXPECT_EQ(Frame(), Lines{});
  EXPECT_EQ(Frame(), (Lines{"A.exit/", "B.enter", "B.enter/", "B.update"}));
}

TEST_F(CrFSMMachineTest, ClearingRunningEndsTheLoopAtTheTopNotInsideACoroutine) {
  machine_.ChangeState(Key::A);
  Frame();
  journal_.frames["A.exit"] = 1;
  machine_.ChangeState(Key::B);
  Frame();
  machine_.running = false;
  // The pass under way finishes (the change and the update), then the loop ends at its top.
  EXPECT_EQ(Frame(), (Lines{"A.exit/", "B.enter", "B.enter/", "B.update"}));
  // That pass ended at its yield, so the loop is still alive; only the next resumption reads
  // running and returns.
  EXPECT_TRUE(alive_);
  EXPECT_EQ(Frame(), Lines{});
  EXPECT_FALSE(alive_);
}

TEST_F(CrFSMMachineTest, TheStateListKeepsOneEntryPerObjectAndRemovalLeavesTheCurrentState) {
  EXPECT_EQ(machine_.stateCount(), 4u);
  machine_.AddState(machine_.a);
  EXPECT_EQ(machine_.stateCount(), 4u);
  // Same key but another object: the list compares pointers, so both stay listed.
  auto twin = std::make_shared<Step>(&journal_, Key::A, &machine_, "A2");
  machine_.AddState(twin);
  EXPECT_EQ(machine_.FindState(Key::A), machine_.a);  // the first listed wins
  machine_.ChangeState(Key::A);
  Frame();
  machine_.RemoveState(machine_.a);
  machine_.RemoveState(Key::I);
  machine_.RemoveState(Key::I);  // absent: nothing
  EXPECT_EQ(machine_.stateCount(), 3u);
  EXPECT_EQ(machine_.FindState(Key::A), twin);
  // The machine's own pointer keeps A current and updating although the key now finds the twin.
  EXPECT_EQ(machine_.CurrentEnum(), Key::A);
  EXPECT_EQ(Frame(), (Lines{"A.update"}));
}

// Exists only because the loop has to be started on a component.
class LoopHost : public engine::Component {};

class CrFSMMachineEngineTest : public naval::testing::EngineFixture {};

TEST_F(CrFSMMachineEngineTest, TimedWaitsOfAStateAreHonouredByTheEngine) {
  Journal journal;
  Machine machine(&journal);
  journal.seconds["A.enter"] = 1.f;
  machine.ChangeState(Key::A);
  auto host = engine::GameObject::Create("host")->AddComponent<LoopHost>();
  host->StartCoroutine(machine.MainLoop());
  // No frame has been stepped yet, so StartCoroutine itself runs the loop up to its first yield.
  EXPECT_EQ(journal.lines, (Lines{"A.enter"}));
  StepSeconds(0.9f);
  EXPECT_EQ(journal.lines, (Lines{"A.enter"}));
  // Brings the total to 1.1 s, past the 1 s wait.
  StepSeconds(0.2f);
  // The number of updates after the wait depends on the frames stepped, so only a minimum is
  // required before indexing.
  ASSERT_GE(journal.lines.size(), 3u);
  EXPECT_EQ(journal.lines[1], "A.enter/");
  EXPECT_EQ(journal.lines[2], "A.update");
}

}  // namespace
