/*
 * Drives the bus with subscribers that append tagged lines to lines_, then compares the whole
 * list, so each check covers both who was told and in what order. Tag makes listeners and Answer
 * makes handlers with a fixed reply. Delayed posts advance through the fixture's StepSeconds.
 * Subscribers hold a pointer to the fixture or to its lines, so those on the process-wide
 * EventManager have to be cleared before the test ends.
 */
#include "library/bus.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "library/event_manager.h"
#include "tests/support/engine_fixture.h"

namespace {

using Zb::Events::Bus;
using Zb::Events::EventHandler;
using Zb::Events::EventManager;
using Zb::Events::IEvent;
using Zb::Events::Listener;
using Lines = std::vector<std::string>;

struct Ping : IEvent {
  int n = 0;
  explicit Ping(int v = 0) : n(v) {}
};
struct Pong : IEvent {};
// Derives from Ping so that one object can be posted under two keys, its own type or its base.
struct LoudPing : Ping {
  using Ping::Ping;
};

// A subscriber with member functions, so that equal delegates can be made twice.
struct Recorder {
  // Not owned; the vector must outlive each post that reaches this object.
  Lines* lines;
  void Heard(const Ping& p) { lines->push_back("heard" + std::to_string(p.n)); }
  bool Take(const Ping& p) {
    lines->push_back("take" + std::to_string(p.n));
    return true;
  }
};

class Owner : public engine::Component {};

class BusTest : public naval::testing::EngineFixture {
 protected:
  // Each call builds a new delegate that equals no earlier one. To register twice or unregister,
  // keep the result in a variable and pass that.
  Listener<Ping> Tag(const std::string& tag) {
    return [this, tag](const Ping& p) { lines_.push_back(tag + std::to_string(p.n)); };
  }
  EventHandler<Ping> Answer(const std::string& tag, bool result) {
    return [this, tag, result](const Ping& p) {
      lines_.push_back(tag + std::to_string(p.n));
      return result;
    };
  }

  Bus bus_;
  Lines lines_;
};

TEST_F(BusTest, ListenersRunNewestFirstAndOnlyForTheTypeNamedAtTheCall) {
  bus_.Register<Ping>(Tag("a"));
  bus_.Register<Ping>(Tag("b"));
  bus_.Register<Pong>([this](const Pong&) { lines_.push_back("pong"); });
  bus_.Post(Ping(1));
  EXPECT_EQ(lines_, (Lines{"b1", "a1"}));

  lines_.clear();
  LoudPing loud(2);
  bus_.Post(loud);  // keyed by LoudPing: nobody listens there
  EXPECT_TRUE(lines_.empty());
  // Naming Ping overrides the deduced key, so the same object now reaches Ping's list.
  bus_.Post<Ping>(loud);
  EXPECT_EQ(lines_, (Lines{"b2", "a2"}));
}

TEST_F(BusTest, AHandlerThatTakesTheEventStopsTheListenersButNotTheOtherHandlers) {
  bus_.Register<Ping>(Tag("listener"));
  bus_.RegisterHandler<Ping>(Answer("first", true));
  bus_.RegisterHandler<Ping>(Answer("second", false));
  bus_.Post(Ping(1));
  // One true is enough to silence the listener, yet the second handler is still asked and its
  // false does not undo the first answer.
  EXPECT_EQ(lines_, (Lines{"first1", "second1"}));

  lines_.clear();
  bus_.ClearHandler<Ping>();
  bus_.RegisterHandler<Ping>(Answer("declines", false));
  bus_.Post(Ping(2));
  EXPECT_EQ(lines_, (Lines{"declines2", "listener2"}));
  EXPECT_FALSE(bus_.OnHandle(Ping(3)));
}

TEST_F(BusTest, EqualSubscribersAreKeptOnceAndUnregisteringAnAbsentOneDoesNothing) {
  Recorder r{&lines_};
  // Shares the lines with r and differs only in address, which is enough to make its delegate
  // unequal.
  Recorder other{&lines_};
  bus_.Register<Ping>({&r, &Recorder::Heard});
  bus_.Register<Ping>({&r, &Recorder::Heard});  // equal: same object and member
  auto lambda = Tag("l");
  bus_.Register<Ping>(lambda);
  bus_.Register<Ping>(lambda);  // a copy of the same delegate
  bus_.Unregister<Ping>({&other, &Recorder::Heard});
  bus_.Unregister<Ping>(Tag("l"));  // a new lambda is a different subscriber
  // Four registrations less two duplicates leave two, and neither unregistration matched anything.
  EXPECT_EQ(bus_.GetEventListeners<Ping>().size(), 2u);
  bus_.Post(Ping(1));
  EXPECT_EQ(lines_, (Lines{"l1", "heard1"}));

  bus_.Unregister<Ping>({&r, &Recorder::Heard});
  bus_.RegisterHandler<Ping>({&r, &Recorder::Take});
  bus_.RegisterHandler<Ping>({&r, &Recorder::Take});
  EXPECT_EQ(bus_.GetHandlers<Ping>().size(), 1u);
  bus_.UnregisterHandler<Ping>({&r, &Recorder::Take});
  lines_.clear();
  bus_.Post(Ping(2));
  // Take returns true and would have kept the event from the listener, so hearing l2 shows that
  // the handler is gone.
  EXPECT_EQ(lines_, (Lines{"l2"}));
}

TEST_F(BusTest, PostingWithoutSubscribersMakesTheTypesEmptyLists) {
  bus_.Post(Pong{});
  // The counts are read before GetEventListeners is called, because that call would itself make a
  // missing list.
  EXPECT_EQ(bus_.listenerTypes(), 1u);
  EXPECT_EQ(bus_.handlerTypes(), 1u);
  EXPECT_TRUE(bus_.GetEventListeners<Pong>().empty());
}

TEST_F(BusTest, AListenerErrorIsLoggedAndTheNextListenerRunsButAHandlerErrorReachesThePoster) {
  bus_.Register<Ping>(Tag("old"));
  // Registered last and therefore told first; old1 can only appear if the pass goes on after the
  // throw.
  bus_.Register<Ping>([](const Ping&) { throw std::runtime_error("listener broke"); });
  bus_.Post(Ping(1));
  EXPECT_EQ(lines_, (Lines{"old1"}));
  EXPECT_TRUE(log_.Contains("listener broke"));

  lines_.clear();
  bus_.RegisterHandler<Ping>([](const Ping&) -> bool { throw std::logic_error("handler broke"); });
  EXPECT_THROW(bus_.Post(Ping(2)), std::logic_error);
  // Handlers run before listeners, so the escaping error means that "old" was never told.
  EXPECT_TRUE(lines_.empty());
}

TEST_F(BusTest, SubscribersChangingTheListsWhileAPostRuns) {
  // A handler added by a handler is asked in the same post.
  bus_.RegisterHandler<Ping>([this](const Ping& p) {
    lines_.push_back("h" + std::to_string(p.n));
    // Limited to the first post, since every Answer is a new delegate and would be added again
    // each time.
    if (p.n == 1) bus_.RegisterHandler<Ping>(Answer("late", false));
    return false;
  });
  // A listener added during the listeners' pass waits for the next post; one that clears every
  // list leaves nothing dangling and the pass ends.
  auto newcomer = Tag("new");
  bus_.Register<Ping>(Tag("first"));
  bus_.Register<Ping>([this, newcomer](const Ping& p) {
    lines_.push_back("newest" + std::to_string(p.n));
    if (p.n == 1) bus_.Register<Ping>(newcomer);
    if (p.n == 2) {
      bus_.ClearAll();
      bus_.Clear<Ping>();
    }
  });
  bus_.Post(Ping(1));
  // The listener count was 2 when the pass began, so the newcomer in third place is not told yet.
  EXPECT_EQ(lines_, (Lines{"h1", "late1", "newest1", "first1"}));
  lines_.clear();
  bus_.Post(Ping(2));
  // Three listeners are counted now. The second one told clears the table, but the running post
  // keeps its own hold on the list, so "first" is still reached.
  EXPECT_EQ(lines_, (Lines{"h2", "late2", "new2", "newest2", "first2"}));
  lines_.clear();
  bus_.Post(Ping(3));
  EXPECT_EQ(lines_, (Lines{"h3", "late3"}));
}

TEST_F(BusTest, ClearAllForgetsListenersOfEveryTypeButKeepsHandlers) {
  bus_.Register<Ping>(Tag("l"));
  bus_.Register<Pong>([this](const Pong&) { lines_.push_back("pong"); });
  bus_.RegisterHandler<Ping>(Answer("h", false));
  bus_.ClearAll();
  bus_.Post(Ping(1));
  bus_.Post(Pong{});
  // The handler declines, so a Ping listener would have been heard had one been left.
  EXPECT_EQ(lines_, (Lines{"h1"}));
  bus_.ClearHandlerAll();
  lines_.clear();
  bus_.Post(Ping(2));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(BusTest, ADelayedPostWaitsGameTimeOnItsComponentAndCarriesACopy) {
  auto owner = engine::GameObject::Create("owner")->AddComponent<Owner>();
  bus_.Register<Ping>(Tag("l"));
  {
    // The inner scope ends p's life before the delay is over, so the post can't lean on the
    // caller's object.
    Ping p(7);
    bus_.Post(p, 0.5f, owner);
    p.n = 8;  // the copy was taken at the call
  }
  EXPECT_TRUE(lines_.empty());
  StepSeconds(0.45f);
  EXPECT_TRUE(lines_.empty());
  // 0.45 s falls short of the 0.5 s delay, and another 0.1 s brings the total to 0.55 s.
  StepSeconds(0.1f);
  EXPECT_EQ(lines_, (Lines{"l7"}));
}

TEST_F(BusTest, ADelayedPostIsDroppedWhenItsComponentOrItsBusGoesFirst) {
  auto go = engine::GameObject::Create("owner");
  auto owner = go->AddComponent<Owner>();
  bus_.Register<Ping>(Tag("l"));
  bus_.Post(Ping(1), 0.2f, owner);
  engine::Destroy(go);
  StepSeconds(0.5f);
  EXPECT_TRUE(lines_.empty());

  auto keeper = engine::GameObject::Create("keeper")->AddComponent<Owner>();
  auto doomed = std::make_unique<Bus>();
  doomed->Register<Ping>(Tag("gone"));
  doomed->Post(Ping(2), 0.2f, keeper);
  // The keeper component lives on, so only the bus's own alive_ check can stop this post. The
  // listener writes to the fixture's lines, where a stray call would show.
  doomed.reset();
  StepSeconds(0.5f);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(BusTest, TheEventManagerIsOneProcessWideBusThatOutlivesScenes) {
  auto& manager = EventManager::Instance();
  EXPECT_EQ(&manager, &EventManager::Instance());
  manager.Register<Ping>(Tag("l"));
  manager.RegisterHandler<Ping>(Answer("h", false));
  engine::Engine::RegisterScene("BusTestScene", [] {});
  LoadScene("BusTestScene");
  EventManager::Instance().Post(Ping(4));
  EXPECT_EQ(lines_, (Lines{"h4", "l4"}));

  lines_.clear();
  auto owner = engine::GameObject::Create("owner")->AddComponent<Owner>();
  manager.Post(Ping(5), 0.1f, owner);
  StepSeconds(0.2f);
  EXPECT_EQ(lines_, (Lines{"h5", "l5"}));
  // The manager outlives this fixture, and its subscribers capture the fixture, so they must go
  // before the test returns.
  manager.ClearHandlerAll();
  manager.ClearAll();
  lines_.clear();
  manager.Post(Ping(6));
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
