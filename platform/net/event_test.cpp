/*
 * Checks the delivery rules of the event bus on a single thread, by comparing what handlers record
 * with the expected sequence. Firing only queues calls; ProcessOutEvents and ProcessInEvents run
 * them, so tests look at the queue between the two steps and at the records afterwards. The bus is
 * static state shared by the whole process, which is why the fixture resets it around each test.
 * The later tests cover typed handlers, whose arguments are checked against their parameter types,
 * and the recorder built on top of the bus.
 */
#include "net/event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/reset.h"
#include "net/event_recorder.h"

namespace {

using engine::Value;
using net::Args;
using net::Event;

// Handlers write "<name>:<first argument>" here.
class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::StaticReset::ResetAll(); }
  // Handlers capture the fixture or locals of the test, so they have to leave the static bus
  // before the next test fires anything.
  void TearDown() override { engine::StaticReset::ResetAll(); }

  // A handler of `event` owned by `owner` that records "<tag>:<argument 1>".
  void Record(std::string_view event, const void* owner, std::string tag) {
    Event::registerOutRaw(event, {owner, "Recorder"}, tag, [this, tag](const Args& args) {
      // A firing without arguments is recorded as "<tag>:-", so the handler never indexes an empty
      // list.
      log.push_back(tag + ":" + (args.empty() ? std::string("-") : args[0].ToString()));
    });
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  engine::LogCapture log_;
  // Just the addresses are used, to tell owners apart; the values are never read.
  int a_ = 0, b_ = 0, c_ = 0;  // owner identities
};

TEST_F(EventTest, DeliversInFiringOrderAndRegistrationOrderOnlyWhenProcessed) {
  Record("A", &a_, "a1");
  Record("A", &b_, "a2");
  Record("B", &a_, "b1");
  Event::fireOut("A", {1});
  Event::fireOut("B", {2});
  Event::fireOut("A", {3});
  EXPECT_TRUE(log.empty());
  // The queue holds one entry per handler, not per firing: two firings of A for two handlers, plus
  // one of B for one, make 2 * 2 + 1 = 5.
  EXPECT_EQ(Event::pendingOut(), 5u);

  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a1:1", "a2:1", "b1:2", "a1:3", "a2:3"}));
  // A second pass finds nothing, since the first one took the calls off the queue.
  Event::ProcessOutEvents();
  EXPECT_TRUE(log.empty());
}

TEST_F(EventTest, HandlerRegisteredAfterAFiringMissesIt) {
  Record("A", &a_, "early");
  Event::fireOut("A", {1});
  // The receivers of a call are settled when it is fired, so this handler is too late for the
  // first firing although delivery has not started.
  Record("A", &b_, "late");
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"early:1"}));

  Event::fireOut("A", {2});
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"early:2", "late:2"}));
}

TEST_F(EventTest, FiringWithNoHandlerIsDroppedAndLoggedAtDebug) {
  Event::fireOut("nobody", {1});
  EXPECT_EQ(Event::pendingOut(), 0u);
  // Registering now shows that the earlier firing was not kept for a handler to come.
  Record("nobody", &a_, "h");
  Event::ProcessOutEvents();
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(log_.Count("\"nobody\""), 1u);
  EXPECT_EQ(log_.Entries().back().level, engine::LogLevel::Debug);
}

TEST_F(EventTest, WhatHandlersFireOrRegisterDuringDeliveryWaitsForTheNextOne) {
  Event::registerOutRaw("A", {&a_, "Chain"}, "onA", [this](const Args&) {
    log.push_back("onA");
    Record("A", &b_, "joined");
    // By now A has two handlers, so this queues a call for each. Neither runs in the current pass,
    // which is why the first Take() holds a single "onA".
    Event::fireOut("A", {7});
  });
  Event::fireOut("A", {1});
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"onA"}));
  // Drops the queued second call of "onA". Without this the next pass would run it again,
  // registering and firing once more.
  Event::deregisterOut(&a_);
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"joined:7"}));
}

TEST_F(EventTest, HandlerRemovedDuringDeliveryIsNotCalledAfterwards) {
  Event::registerOutRaw("A", {&a_, "Killer"}, "onA", [this](const Args&) {
    log.push_back("killer");
    // Runs first because it was registered first. Both calls of `b_` are already queued at this
    // point, one of them for another event, and both have to disappear.
    Event::deregisterOut(&b_);
  });
  Record("A", &b_, "victim");
  Record("B", &b_, "victimB");
  Record("B", &c_, "bystander");
  Event::fireOut("A", {1});
  Event::fireOut("B", {2});
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"killer", "bystander:2"}));
}

TEST_F(EventTest, RemovingAnOwnerDropsItsQueuedCallsOnly) {
  Record("A", &a_, "gone");
  Record("A", &b_, "kept");
  Event::registerInRaw("A", {&a_, "Recorder"}, "inA", [this](const Args&) { log.push_back("in"); });
  Event::fireOut("A", {1});
  Event::fireIn("A", {1});
  Event::deregisterOut(&a_);
  // The firing queued two out calls, "gone" and "kept"; removing the owner of the first leaves
  // one.
  EXPECT_EQ(Event::pendingOut(), 1u);
  EXPECT_EQ(Event::outHandlerCount("A"), 1u);
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"kept:1"}));
  // The in lane of the same owner is untouched.
  Event::ProcessInEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"in"}));
  Event::deregisterIn(&a_);
  EXPECT_EQ(Event::inHandlerCount("A"), 0u);
}

TEST_F(EventTest, AFullLaneDropsNewCallsAndLogsTheFirstDropAndTheCount) {
  // With room for 3, the first firing takes two places, the second gets x:2 in and loses y:2, and
  // the third loses both of its calls: 1 + 2 = 3 dropped.
  Event::laneCap(3);
  Record("A", &a_, "x");
  Record("A", &b_, "y");
  Event::fireOut("A", {1});
  Event::fireOut("A", {2});  // room for one of its two calls
  Event::fireOut("A", {3});
  Event::fireIn("A", {4});  // the in lane has its own room (and no handler here)
  EXPECT_EQ(Event::pendingOut(), 3u);
  // Three calls are lost but the message appears once, so a full lane does not flood the log.
  EXPECT_EQ(log_.Count("the out lane holds 3 calls; \"A\" and what follows are dropped"), 1u);

  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:1", "y:1", "x:2"}));
  EXPECT_TRUE(log_.Contains("3 out calls were dropped while the lane was full"));
  // Once emptied, the lane accepts calls again for both handlers.
  Event::fireOut("A", {5});
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:5", "y:5"}));

  engine::StaticReset::ResetAll();
  EXPECT_EQ(Event::laneCap(), Event::kDefaultLaneCap);
}

TEST_F(EventTest, WithOutDeliveryOffNothingIsQueuedForTheMainThread) {
  Record("A", &a_, "out");
  Event::registerInRaw("A", {&a_, "Recorder"}, "inA", [this](const Args&) { log.push_back("in"); });
  Event::fireOut("A", {1});
  Event::outDelivery(false);  // what waits is dropped too
  EXPECT_EQ(Event::pendingOut(), 0u);
  // Feeds both lanes, but the out half is discarded while out delivery is off, leaving one call in
  // the in lane.
  Event::fireAll("A", {2});
  EXPECT_EQ(Event::pendingOut(), 0u);
  EXPECT_EQ(Event::pendingIn(), 1u);
  Event::ProcessOutEvents();
  Event::ProcessInEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"in"}));

  // The switch is part of the static state too, so a reset has to turn it back on for whoever runs
  // next.
  engine::StaticReset::ResetAll();
  EXPECT_TRUE(Event::outDelivery());
}

TEST_F(EventTest, AHandlerMayRemoveItsOwnOwnerOnEitherLane) {
  Event::registerInRaw("A", {&a_, "Self"}, "quit", [this](const Args&) {
    // Removing the owner from inside its own call must return rather than wait for that call to
    // end. It also cancels "later", which is already queued, while the rest of this handler still
    // runs and logs "quit".
    Event::deregisterIn(&a_);
    log.push_back("quit");
  });
  Event::registerInRaw("A", {&a_, "Self"}, "later", [this](const Args&) { log.push_back("later"); });
  Event::fireIn("A");
  Event::ProcessInEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"quit"}));
  EXPECT_EQ(Event::inHandlerCount("A"), 0u);
}

TEST_F(EventTest, ThrowingHandlerIsLoggedAndTheOthersStillRun) {
  Record("A", &a_, "before");
  // Two kinds of throw: an exception derived from std::exception, whose text ends up in the log,
  // and a plain int, which has no text and gets a generic message.
  Event::registerOutRaw("A", {&b_, "Thrower"}, "explode", [](const Args&) { throw std::runtime_error("boom"); });
  Event::registerOutRaw("A", {&b_, "Thrower"}, "oddly", [](const Args&) { throw 42; });
  Record("A", &c_, "after");
  Event::fireOut("A", {1});
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"before:1", "after:1"}));
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 2u);
  EXPECT_TRUE(log_.Contains("\"A\" -> Thrower.explode(...) threw: boom"));
  EXPECT_TRUE(log_.Contains("Thrower.oddly(...) threw a non-standard exception"));
}

TEST_F(EventTest, LanesAreSeparateAndFireAllFeedsBoth) {
  Record("E", &a_, "out");
  Event::registerInRaw("E", {&a_, "Net"}, "in", [this](const Args& args) { log.push_back("in:" + args[0].ToString()); });
  Event::fireIn("E", {1});
  Event::ProcessOutEvents();
  EXPECT_TRUE(log.empty());
  Event::ProcessInEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"in:1"}));

  Event::fireAll("E", {2});
  // The in lane is processed first, so "in:2" precedes "out:2"; the order comes from these two
  // calls, not from fireAll.
  Event::ProcessInEvents();
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"in:2", "out:2"}));
}

TEST_F(EventTest, NestedDeliveryIsRefusedAndLosesNothing) {
  Event::registerOutRaw("A", {&a_, "Nest"}, "onA", [this](const Args& args) {
    log.push_back("A:" + args[0].ToString());
    // Queued before the nested delivery is asked for, so a refusal that lost calls would show up
    // as a missing "A:2" in the second pass.
    Event::fireOut("A", {args[0].AsInt() + 1});
    // Limited to the first value, so the second pass runs without nesting. The call it fires with
    // 3 stays queued until TearDown.
    if (args[0].AsInt() == 1) Event::ProcessOutEvents();
  });
  Event::fireOut("A", {1});
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:1"}));
  EXPECT_TRUE(log_.Contains("out delivery asked for while one runs"));
  Event::ProcessOutEvents();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:2"}));
}

TEST_F(EventTest, StaticResetDropsHandlersAndQueuedCalls) {
  Record("A", &a_, "h");
  Event::fireOut("A", {1});
  Event::fireIn("A", {1});
  engine::StaticReset::ResetAll();
  EXPECT_EQ(Event::pendingOut(), 0u);
  EXPECT_EQ(Event::outHandlerCount("A"), 0u);
  // Firing again after the reset proves that the old handler is gone, not just its queued call.
  Event::fireOut("A", {2});
  Event::ProcessOutEvents();
  EXPECT_TRUE(log.empty());
}

// --- Typed handlers ---

TEST_F(EventTest, TypedHandlerGetsItsArgumentsUnpacked) {
  struct Got {
    int cash = 0;
    std::string type;
    bool flag = false;
    float f = 0;
    engine::Vector3 v{0.f};
    engine::EntityId who;
    std::uint16_t code = 0;
    engine::ValueMap map;
    engine::ValueList list;
    Value any;
  } got;
  // One parameter for each supported kind of argument; the last one, a plain Value, accepts
  // whatever type arrives.
  Event::registerOut("all", {&a_, "Typed"}, "all",
                     [&got](int cash, const std::string& type, bool flag, float f, engine::Vector3 v,
                            engine::EntityId who, std::uint16_t code, const engine::ValueMap& map,
                            const engine::ValueList& list, Value any) {
                       got = {cash, type, flag, f, v, who, code, map, list, std::move(any)};
                     });
  // Types have to match exactly, hence the explicit std::uint16_t: a bare 6 would arrive as int32
  // and be refused.
  Event::fireOut("all", {5, "coin3", true, 1.5f, engine::Vector3(1, 2, 3), engine::EntityId{7},
                         std::uint16_t{6}, engine::ValueMap{{"k", 1}}, engine::ValueList{Value("x")}, 2.5});
  Event::ProcessOutEvents();
  // Checked first, because a refused call would leave `got` at its defaults and make the
  // comparisons below fail without saying why.
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 0u);
  EXPECT_EQ(got.cash, 5);
  EXPECT_EQ(got.type, "coin3");
  EXPECT_TRUE(got.flag);
  EXPECT_EQ(got.f, 1.5f);
  EXPECT_EQ(got.v, engine::Vector3(1, 2, 3));
  EXPECT_EQ(got.who.id, 7);
  EXPECT_EQ(got.code, 6);
  EXPECT_EQ(got.map, (engine::ValueMap{{"k", 1}}));
  // A list parameter is one list argument, not the whole argument list.
  EXPECT_EQ(got.list, (engine::ValueList{Value("x")}));
  EXPECT_EQ(got.any, Value(2.5));
}

// One call that does not fit the handler: `label` names the test case, `detail` is the part of the
// error message that is specific to it.
struct MismatchCase {
  const char* label;
  Args args;
  const char* detail;
};

class EventMismatchTest : public EventTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(EventMismatchTest, IsLoggedWithEventAndMethodAndNothingRuns) {
  int calls = 0;
  Event::registerOut("onResouceChange", {&a_, "MyEnvironment"}, "onResouceChange",
                     [&calls](int, int, std::string) { ++calls; });
  // This raw handler takes the arguments unchecked, so it runs for every case, even the one with
  // no arguments.
  Record("onResouceChange", &b_, "next");
  Event::fireOut("onResouceChange", GetParam().args);
  Event::ProcessOutEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log.size(), 1u) << "the next handler still runs";
  ASSERT_EQ(log_.CountLevel(engine::LogLevel::Error), 1u);
  const std::string message = log_.Entries().back().message;
  EXPECT_NE(message.find("\"onResouceChange\" -> MyEnvironment.onResouceChange(int32, int32, text)"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find(GetParam().detail), std::string::npos) << message;
}

// The first three cases have the wrong count, the others a wrong type at a position counted from
// 1. In "wider_int" the value 2 would fit an int32, yet the call is refused: no conversion is
// tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventMismatchTest,
    ::testing::Values(MismatchCase{"none", {}, "expected 3 arguments (int32, int32, text), got 0 ()"},
                      MismatchCase{"too_few", {1, 2}, "got 2 (int32, int32)"},
                      MismatchCase{"too_many", {1, 2, "x", 4}, "got 4 (int32, int32, text, int32)"},
                      MismatchCase{"text_for_int", {"1", 2, "x"}, "argument 1 is text, expected int32"},
                      MismatchCase{"wider_int", {1, std::int64_t{2}, "x"}, "argument 2 is int64, expected int32"},
                      MismatchCase{"float_for_int", {1, 2.f, "x"}, "argument 2 is float, expected int32"},
                      MismatchCase{"none_for_text", {1, 2, Value()}, "argument 3 is none, expected text"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EventTest, EntityArgumentMustBeAnEntity) {
  int calls = 0;
  Event::registerOut("die", {&a_, "World"}, "die", [&calls](engine::EntityId) { ++calls; });
  // Both firings carry the number 7, but only the one wrapped in an EntityId reaches the handler.
  Event::fireOut("die", {7});
  Event::fireOut("die", {engine::EntityId{7}});
  Event::ProcessOutEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log_.Contains("World.die(entity): argument 1 is int32, expected entity"));
}

TEST_F(EventTest, RecorderKeepsDeliveriesInOrderUntilDestroyed) {
  {
    // The events are listed in the opposite order to their firing, so the expected log can only
    // come from the order of delivery.
    net::EventRecorder recorder{"refreshCash", "juhua"};
    Event::fireOut("juhua", {true});
    Event::fireOut("refreshCash", {100, 5, engine::ValueList{}});
    Event::fireOut("other", {1});
    Event::ProcessOutEvents();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"juhua(true)", "refreshCash(100, 5, [])"}));
    // Left queued on purpose: the recorder's destructor must take this call with it, or the next
    // pass would write into a destroyed object.
    Event::fireOut("juhua", {false});
  }
  Event::ProcessOutEvents();  // the queued call went with the recorder
  EXPECT_EQ(Event::outHandlerCount("juhua"), 0u);
}

}  // namespace
