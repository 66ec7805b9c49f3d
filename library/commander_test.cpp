/*
 * Runs commands through the commander and reads the order back from lines_, where Say writes its
 * name and argument. Whether a chain goes on depends on each command calling OnExecuteEnd, which
 * Say can be told to leave out or to forestall by throwing. Guarded errors are looked for in the
 * log, unguarded ones with EXPECT_THROW. Checks made without stepping the engine prove that the
 * work was done during the call itself.
 */
#include "library/commander.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "library/coroutine_command.h"
#include "tests/support/engine_fixture.h"

namespace {

using Zb::Commands::AbsCommand;
using Zb::Commands::Commander;
using Lines = std::vector<std::string>;

std::string Text(const std::any& obj) {
  // The pointer form of any_cast gives null on a mismatch instead of throwing. An empty obj
  // becomes "-", one holding another type "?".
  if (const auto* s = std::any_cast<std::string>(&obj)) return *s;
  return obj.has_value() ? "?" : "-";
}

// Writes "<name>(<obj>)" and hands on unless told to stop the chain or to fail.
struct Say : AbsCommand {
  Lines* lines;
  std::string name;
  bool handOn = true;
  bool fail = false;
  Say(Lines* l, std::string n) : lines(l), name(std::move(n)) {}
  void Execute(Commander& commander, const std::any& obj) override {
    lines->push_back(name + "(" + Text(obj) + ")");
    // Thrown after the line is written but before handing on, so a failing command leaves its own
    // trace and its successor leaves none.
    if (fail) throw std::runtime_error(name + " failed");
    if (handOn) OnExecuteEnd(commander, obj);
  }
};

struct Twice : Zb::Commands::AbsResultCommand<int> {
  // The by-value any_cast throws bad_any_cast when obj holds something other than an int.
  int Execute(Commander&, const std::any& obj) override { return obj.has_value() ? 2 * std::any_cast<int>(obj) : -1; }
};

class Counting : public Zb::Commands::AbsUpdateCommand {
 public:
  void Execute(Commander& commander, const std::any& obj) override {
    // Counted before the possible throw, so failed runs count too.
    ++runs;
    if (fail) throw std::logic_error("update failed");
    OnExecuteEnd(commander, obj);
  }
  int runs = 0;
  bool fail = false;
};

class NotACommand : public engine::Component {};

class CommanderTest : public naval::testing::EngineFixture {
 protected:
  std::shared_ptr<Say> Make(const std::string& name) { return std::make_shared<Say>(&lines_, name); }
  Lines lines_;
};

TEST_F(CommanderTest, TheInstanceLivesOnItsNamedObject) {
  auto c = Commander::Instance();
  EXPECT_EQ(c->gameObject().name(), "_Commander");
}

TEST_F(CommanderTest, ExecuteRunsTheCommandDuringTheCallWithItsObj) {
  auto c = Commander::Instance();
  c->Execute(Make("a"));
  c->Execute(Make("b"), std::any(std::string("x")));
  // No frame has been stepped, so both commands ran inside Execute.
  EXPECT_EQ(lines_, (Lines{"a(-)", "b(x)"}));
}

TEST_F(CommanderTest, ADelayedCommandWaitsAndDiesWithItsCommander) {
  auto c = Commander::Instance();
  c->Execute(Make("late"), 0.5f);
  StepSeconds(0.4f);
  EXPECT_TRUE(lines_.empty());
  // The total is now 0.6 s, past the 0.5 s delay that 0.4 s had not reached.
  StepSeconds(0.2f);
  EXPECT_EQ(lines_, (Lines{"late(-)"}));

  c->Execute(Make("never"), 0.5f);
  // The waiting coroutine ends with the commander's object, so the full second that follows brings
  // no new line.
  engine::Destroy(&c->gameObject());
  StepSeconds(1.f);
  EXPECT_EQ(lines_, (Lines{"late(-)"}));
}

TEST_F(CommanderTest, OnlyTheFirstCommandOfAQueueIsGuarded) {
  auto c = Commander::Instance();
  auto first = Make("first");
  first->fail = true;
  c->ExecuteCommandQueue({first, Make("second")});
  EXPECT_EQ(lines_, (Lines{"first(-)"}));
  EXPECT_TRUE(log_.Contains("first failed"));

  lines_.clear();
  auto bad = Make("bad");
  bad->fail = true;
  auto ok = Make("ok");
  // A chained command's error goes up through OnExecuteEnd into the command before it, and from
  // the head of the queue into the commander's guard.
  c->ExecuteCommandQueue({ok, bad});
  EXPECT_EQ(lines_, (Lines{"ok(-)", "bad(-)"}));
  EXPECT_TRUE(log_.Contains("bad failed"));
  // Called directly, OnExecuteEnd has no guard above it, so the error from "bad" reaches the test.
  EXPECT_THROW(ok->OnExecuteEnd(*c, {}), std::runtime_error);
}

TEST_F(CommanderTest, AQueueChainsItsCommandsWithOneObj) {
  auto c = Commander::Instance();
  auto a = Make("a"), b = Make("b"), d = Make("d");
  c->ExecuteCommandQueue(std::any(std::string("o")), {a, b, d});
  EXPECT_EQ(lines_, (Lines{"a(o)", "b(o)", "d(o)"}));
  EXPECT_EQ(a->nextCommand, b);
  EXPECT_EQ(b->nextCommand, d);
  EXPECT_EQ(d->nextCommand, nullptr);

  // A command that does not hand on ends the chain.
  lines_.clear();
  // Queueing again rewrites the links but not this flag, so d stays linked and is still not
  // reached.
  b->handOn = false;
  c->ExecuteCommandQueue({a, b, d});
  EXPECT_EQ(lines_, (Lines{"a(-)", "b(-)"}));
}

TEST_F(CommanderTest, QueueEdgeCases) {
  auto c = Commander::Instance();
  c->ExecuteCommandQueue({});
  EXPECT_TRUE(lines_.empty());

  auto lone = Make("lone");
  auto kept = Make("kept");
  lone->nextCommand = kept;
  c->ExecuteCommandQueue({lone});  // a queue of one leaves the link alone
  EXPECT_EQ(lines_, (Lines{"lone(-)", "kept(-)"}));

  // Reused last in a shorter queue, a command keeps its old link: the old chain goes on.
  lines_.clear();
  auto a = Make("a"), b = Make("b"), d = Make("d");
  c->ExecuteCommandQueue({a, b, d});
  lines_.clear();
  auto z = Make("z");
  // Only z's link is written; b comes last, so it still points to d from the queue before.
  c->ExecuteCommandQueue({z, b});
  EXPECT_EQ(lines_, (Lines{"z(-)", "b(-)", "d(-)"}));
}

TEST_F(CommanderTest, ACoroutineCommandHandsOnWithoutWaitingForItsCoroutine) {
  auto c = Commander::Instance();
  // The lines go in as a parameter, which the coroutine frame copies. A capture would live in the
  // temporary lambda, gone before the coroutine resumes.
  auto co = std::make_shared<Zb::Commands::CoroutineCommand>([](Lines* lines) -> engine::Coroutine {
    lines->push_back("co0");
    co_yield nullptr;
    lines->push_back("co1");
  }(&lines_));
  c->ExecuteCommandQueue({co, Make("next")});
  // Starting the coroutine runs it up to its first yield, so co0 comes before the next command and
  // co1 needs a frame.
  EXPECT_EQ(lines_, (Lines{"co0", "next(-)"}));
  Step();
  EXPECT_EQ(lines_, (Lines{"co0", "next(-)", "co1"}));
}

TEST_F(CommanderTest, ResultCommandsGiveTheirResultAndAreNotGuarded) {
  auto c = Commander::Instance();
  Twice twice;
  EXPECT_EQ(c->Execute(twice), -1);
  // With an int the result is 2 * 21 = 42; without an obj it was -1.
  EXPECT_EQ(c->Execute(twice, std::any(21)), 42);
  EXPECT_THROW(c->Execute(twice, std::any(std::string("x"))), std::bad_any_cast);
}

TEST_F(CommanderTest, UpdateCommandsAreOnePersistentChildPerType) {
  auto c = Commander::Instance();
  c->Execute<Counting>();
  c->Execute<Counting>(std::any(1));
  auto child = c->GetGameObject<Counting>();
  EXPECT_EQ(child->name(), "Counting");
  EXPECT_EQ(&child->transform().parent()->gameObject(), &c->gameObject());
  // GetGameObject would have made a second child if its name for the type differed from the
  // registry's short name, so a count of one shows that they agree.
  EXPECT_EQ(c->transform().childCount(), 1u);
  auto command = child->GetComponent<Counting>();
  ASSERT_TRUE(command);
  // Both calls reached the same component, whose counter therefore kept its value between them.
  EXPECT_EQ(command->runs, 2);

  // An update command can head a chain too, and its obj travels on to the next command.
  command->nextCommand = Make("after");
  c->Execute<Counting>(std::any(std::string("v")));
  EXPECT_EQ(lines_, (Lines{"after(v)"}));

  command->fail = true;
  EXPECT_THROW(c->Execute<Counting>(), std::logic_error);
}

TEST_F(CommanderTest, AComponentThatIsNoUpdateCommandGetsItsChildAndExecutesNothing) {
  auto c = Commander::Instance();
  c->Execute<NotACommand>();
  auto child = c->GetGameObject<NotACommand>();
  // The component was added before the cast found that it is no update command, and it stays.
  EXPECT_TRUE(child->GetComponent<NotACommand>());
  EXPECT_EQ(c->transform().childCount(), 1u);
}

}  // namespace
