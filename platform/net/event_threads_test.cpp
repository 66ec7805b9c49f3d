// Concurrency of the bus; also registered as its own CTest entry for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/reset.h"
#include "net/event.h"

namespace {

using net::Event;

constexpr int kThreads = 8;
constexpr int kPerThread = 2000;

class EventThreads : public ::testing::Test {
 protected:
  void SetUp() override { engine::StaticReset::ResetAll(); }
  void TearDown() override { engine::StaticReset::ResetAll(); }
  int owner_ = 0;
};

// Each thread fires (thread, sequence) pairs; every pair must arrive once, each thread's in order.
TEST_F(EventThreads, EightFiringThreadsWhileTheMainThreadDeliversLoseAndDuplicateNothing) {
  std::vector<std::vector<int>> seen(kThreads);
  int delivered = 0;
  Event::registerOut("shot", {&owner_, "Counter"}, "shot", [&](int thread, int seq) {
    seen.at(static_cast<std::size_t>(thread)).push_back(seq);
    ++delivered;
  });

  std::atomic<bool> go{false};
  std::vector<std::thread> firers;
  for (int t = 0; t < kThreads; ++t) {
    firers.emplace_back([t, &go] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) Event::fireOut("shot", {t, i});
    });
  }
  go = true;
  // Deliver while the firing goes on; the last rounds pick up whatever came after the join.
  constexpr int kTotal = kThreads * kPerThread;
  while (delivered < kTotal) {
    Event::ProcessOutEvents();
    if (delivered < kTotal) std::this_thread::yield();
  }
  for (auto& f : firers) f.join();
  Event::ProcessOutEvents();

  EXPECT_EQ(delivered, kTotal);
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<int>& got = seen[static_cast<std::size_t>(t)];
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i) << "thread " << t;
  }
  EXPECT_EQ(Event::pendingOut(), 0u);
}

// The threaded client: its logic thread delivers the in lane and answers on the out lane while
// the main thread fires requests, delivers answers and registers and removes handlers.
TEST_F(EventThreads, InLaneOnALogicThreadAnswersThroughTheOutLane) {
  constexpr int kRequests = 3000;
  int logic_owner = 0;
  std::atomic<int> handled{0};
  Event::registerIn("login", {&logic_owner, "Client"}, "login", [&handled](int n) {
    handled.fetch_add(1);
    Event::fireOut("onLogin", {n});
  });
  std::vector<int> answers;
  Event::registerOut("onLogin", {&owner_, "World"}, "onLogin", [&answers](int n) { answers.push_back(n); });

  std::atomic<bool> stop{false};
  std::thread logic([&] {
    while (!stop.load()) {
      Event::ProcessInEvents();
      std::this_thread::yield();
    }
    Event::ProcessInEvents();
  });
  int churn = 0;
  for (int i = 0; i < kRequests; ++i) {
    Event::fireIn("login", {i});
    // Handlers of other owners come and go meanwhile.
    Event::registerOut("onLogin", {&churn, "Churn"}, "onLogin", [](int) {});
    Event::ProcessOutEvents();
    Event::deregisterOut(&churn);
  }
  while (handled.load() < kRequests) std::this_thread::yield();
  stop = true;
  logic.join();
  Event::ProcessOutEvents();

  ASSERT_EQ(answers.size(), static_cast<std::size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i) ASSERT_EQ(answers[static_cast<std::size_t>(i)], i);
}

// The player's avatar goes away on the main thread while the logic thread runs its
// "updatePlayer": the removal must not return before that call has, or the call would write
// into a destroyed object.
TEST_F(EventThreads, RemovingAnOwnerWaitsForItsCallRunningOnTheLogicThread) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto before_deadline = [&] { return std::chrono::steady_clock::now() < deadline; };
  std::atomic<bool> started{false}, removing{false}, finished{false};
  int avatar = 0;
  Event::registerIn("updatePlayer", {&avatar, "Avatar"}, "updatePlayer", [&](int) {
    started = true;
    while (!removing.load() && before_deadline()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) std::this_thread::yield();  // still busy when the removal starts
    finished = true;
  });
  Event::fireIn("updatePlayer", {1});
  std::thread logic([] { Event::ProcessInEvents(); });
  while (!started.load() && before_deadline()) std::this_thread::yield();
  removing = true;
  Event::deregisterIn(&avatar);
  EXPECT_TRUE(finished.load());
  logic.join();
  EXPECT_EQ(Event::inHandlerCount("updatePlayer"), 0u);
}

// The logic thread delivers a run of calls while the main thread removes their owner part-way:
// once the removal has returned, no call of that owner may start, whichever side got there first.
TEST_F(EventThreads, NoCallOfARemovedOwnerRunsAfterItsRemovalReturned) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> gone{false};
    std::atomic<int> ran{0}, late{0};
    int owner = 0;
    Event::registerIn("tick", {&owner, "Ticker"}, "tick", [&] {
      if (gone.load()) ++late;
      ++ran;
    });
    for (int i = 0; i < 50; ++i) Event::fireIn("tick");
    std::thread logic([] { Event::ProcessInEvents(); });
    while (ran.load() < round % 10) std::this_thread::yield();  // removal at varying points
    Event::deregisterIn(&owner);
    gone = true;
    logic.join();
    EXPECT_EQ(late.load(), 0) << "round " << round;
    EXPECT_EQ(Event::pendingIn(), 0u);
  }
}

}  // namespace
