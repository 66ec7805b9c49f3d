/*
 * Checks the thread handler from queuing to delivery: thread and order of callbacks, errors in
 * work and callbacks, owners that die, scene changes, the reset point and process exit. Most cases
 * start work through handler_, hold it back with a promise where timing matters, wait until the
 * result is queued, then step frames and look at what the callback recorded. The queue is shared
 * by the whole process, so a case that leaves work in flight or results waiting could disturb the
 * next one.
 */
#include "library/zb_thread_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/reset.h"
#include "tests/support/engine_fixture.h"

namespace {

// Workers run on their own threads; tests wait for their results to be queued (never for time),
// then step frames to have them delivered.
class ZbThreadHandlerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The thread that runs the test body also steps the frames, so Record() can compare against
    // this id to prove where delivery happens.
    main_ = std::this_thread::get_id();
    handler_ = ZbThreadHandler::Instance();
  }
  // The callback stores a missing result as -1, which cannot be mistaken for real work here
  // because the values the tests return are zero or more. It captures the fixture without naming
  // an owner, so its result is delivered whatever happens to the component that started the work.
  std::function<void(std::optional<int>)> Record() {
    return [this](std::optional<int> v) {
      EXPECT_EQ(std::this_thread::get_id(), main_);
      got_.push_back(v ? *v : -1);
    };
  }

  std::thread::id main_;
  engine::Ref<ZbThreadHandler> handler_;
  std::vector<int> got_;
};

TEST_F(ZbThreadHandlerTest, AResultReachesItsCallbackOnTheMainThreadInAFrame) {
  std::promise<std::thread::id> worker;
  auto seen = worker.get_future();
  handler_->Run<std::optional<int>>(
      [&worker]() -> std::optional<int> {
        worker.set_value(std::this_thread::get_id());
        return 41 + 1;
      },
      Record());
  ZbThreadHandler::WaitForPending(1);
  EXPECT_NE(seen.get(), main_);
  // The result is known to be queued by now, so an empty list shows that queuing alone does not
  // call back.
  EXPECT_TRUE(got_.empty());  // nothing is delivered outside a frame
  Step();
  EXPECT_EQ(got_, std::vector<int>{42});
  EXPECT_EQ(ZbThreadHandler::Pending(), 0u);
  // Further frames must not deliver the same result a second time.
  Step(1.f / 60, 2);
  EXPECT_EQ(got_.size(), 1u);
}

TEST_F(ZbThreadHandlerTest, WorkWithoutACallbackRunsAndQueuesNothing) {
  std::promise<void> ran;
  auto done = ran.get_future();
  handler_->Run<int>([&ran] {
    ran.set_value();
    return 1;
  });
  // There is no result to wait for in the queue, so the promise set inside the work is the only
  // sign that it ran.
  done.wait();
  Step();
  EXPECT_EQ(ZbThreadHandler::Pending(), 0u);
}

TEST_F(ZbThreadHandlerTest, FailedWorkIsLoggedAndStillCallsBackWithNoResult) {
  // The throw leaves an empty std::any, which ActionCallback turns into std::nullopt for an
  // optional, and Record() stores that as -1.
  handler_->Run<std::optional<int>>([]() -> std::optional<int> { throw std::runtime_error("work broke"); }, Record());
  ZbThreadHandler::WaitForPending(1);
  Step();
  EXPECT_EQ(got_, std::vector<int>{-1});
  EXPECT_TRUE(log_.Contains("ThreadHandler:"));
  EXPECT_TRUE(log_.Contains("work broke"));
}

// An int has no empty value, so ActionCallback throws instead of calling the action. The failed
// work still queues an entry, which is why waiting for one result returns.
TEST_F(ZbThreadHandlerTest, NoResultForAPlainValueIsAnErrorOfTheCallback) {
  bool called = false;
  handler_->Run<int>([]() -> int { throw std::runtime_error("work broke"); }, [&](int) { called = true; });
  ZbThreadHandler::WaitForPending(1);
  Step();
  EXPECT_FALSE(called);
  EXPECT_TRUE(log_.Contains("no result to give as a value"));
}

TEST_F(ZbThreadHandlerTest, ABacklogIsDeliveredInQueueOrderByMoreDrainingStepsEachFrame) {
  // Workers wait for their turn so that the queue order is known.
  constexpr int kCount = 6;
  std::vector<std::promise<void>> turns(kCount);
  for (int i = 0; i < kCount; ++i) {
    // std::function needs a copyable callable and a promise is not one, so each worker gets a
    // shared handle to its own future.
    auto turn = std::make_shared<std::shared_future<void>>(turns[i].get_future().share());
    handler_->Run<std::optional<int>>([turn, i]() -> std::optional<int> {
      turn->wait();
      return i;
    }, Record());
  }
  // Releasing worker i only after i results wait fixes the order as 0 to 5. No frame is stepped in
  // this loop, so the count can only grow.
  for (int i = 0; i < kCount; ++i) {
    turns[i].set_value();
    ZbThreadHandler::WaitForPending(static_cast<std::size_t>(i + 1));
  }
  std::vector<std::size_t> perFrame;
  while (ZbThreadHandler::Pending() > 0) {
    const std::size_t before = got_.size();
    Step();
    // Records how many results this frame delivered. With one more draining step per frame the
    // counts rise, for example 1, 2, 3 for six results; only the rise from the first to the second
    // frame is checked.
    perFrame.push_back(got_.size() - before);
  }
  EXPECT_EQ(got_, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_GE(perFrame.size(), 2u);
  EXPECT_GT(perFrame[1], perFrame[0]);  // the backlog started another draining step
  Step(1.f / 60, 3);
  EXPECT_EQ(got_.size(), 6u);
}

TEST_F(ZbThreadHandlerTest, ACallbackErrorIsLoggedAndLaterResultsStillArrive) {
  handler_->Run<int>([] { return 1; }, [](int) { throw std::logic_error("callback broke"); });
  // Waiting here puts the throwing callback ahead of the good one, so the second delivery proves
  // that draining survived the error.
  ZbThreadHandler::WaitForPending(1);
  handler_->Run<std::optional<int>>([]() -> std::optional<int> { return 2; }, Record());
  ZbThreadHandler::WaitForPending(2);
  Step(1.f / 60, 3);
  EXPECT_TRUE(log_.Contains("ThreadHandler:"));
  EXPECT_TRUE(log_.Contains("callback broke"));
  EXPECT_EQ(got_, std::vector<int>{2});
}

// The queue outlives the component: the scene change destroys the handler, the result still gets
// queued, and it stays there until a new handler exists to drain it.
TEST_F(ZbThreadHandlerTest, ResultsWaitForAComponentAfterASceneChange) {
  std::promise<void> go;
  auto turn = go.get_future().share();
  handler_->Run<std::optional<int>>([turn]() -> std::optional<int> {
    turn.wait();
    return 5;
  }, Record());
  engine::Engine::RegisterScene("ThreadScene", [] {});
  LoadScene("ThreadScene");
  EXPECT_FALSE(handler_);
  go.set_value();  // the result arrives while no component exists
  ZbThreadHandler::WaitForPending(1);
  Step(1.f / 60, 3);
  EXPECT_TRUE(got_.empty());
  // Creating the component again is enough to resume delivery; the old result needs no new Run
  // call.
  ZbThreadHandler::Instance();
  Step();
  EXPECT_EQ(got_, std::vector<int>{5});
}

struct Doubler : RunInThread {
  std::any Run() override { return std::any(std::string("xx")); }
};
struct Keep : ThreadCallback {
  std::vector<std::string>* out;
  explicit Keep(std::vector<std::string>* o) : out(o) {}
  // The object form passes the std::any on unconverted, so the callback must cast to exactly the
  // type the work stored.
  void Callback(const std::any& obj) override { out->push_back(std::any_cast<std::string>(obj)); }
};

TEST_F(ZbThreadHandlerTest, TheObjectFormNeedsBothArguments) {
  std::vector<std::string> out;
  EXPECT_THROW(handler_->Run(nullptr, std::make_shared<Keep>(&out)), std::invalid_argument);
  EXPECT_THROW(handler_->Run(std::make_shared<Doubler>(), nullptr), std::invalid_argument);
  // The rejected calls must have queued nothing: the first result to arrive is this one, and the
  // list ends up with a single entry.
  handler_->Run(std::make_shared<Doubler>(), std::make_shared<Keep>(&out));
  ZbThreadHandler::WaitForPending(1);
  Step();
  EXPECT_EQ(out, std::vector<std::string>{"xx"});
}

// Asks for work and takes its result in a member: the callback must never reach a dead asker.
class Asker : public engine::Component {
 public:
  void Ask(std::shared_future<void> go, std::atomic<int>* delivered, bool owned) {
    auto work = [go]() -> int {
      go.wait();
      return 7;
    };
    // The count lives outside the component so that it can still be read after the component is
    // gone, while got is written through this and needs a live Asker.
    auto take = [this, delivered](int v) {
      ++*delivered;
      got += v;
    };
    if (owned) ZbThreadHandler::Instance()->Run<int>(work, take, engine::Ref<Asker>(this));
    else ZbThreadHandler::Instance()->Run<int>(work, take);
  }
  int got = 0;
};

TEST_F(ZbThreadHandlerTest, AResultWhoseOwnerIsGoneIsDropped) {
  using Go = std::shared_future<void>;
  struct Case {
    const char* name;
    // Asks for the work, then ends the owner's life (or not) while the work is in flight.
    std::function<void(engine::Ref<Asker>, Go, std::atomic<int>*)> askAndEnd;
    int delivered;
  };
  const std::vector<Case> cases = {
      {"owner alive", [](engine::Ref<Asker> a, Go go, std::atomic<int>* d) { a->Ask(go, d, true); }, 1},
      {"component destroyed",
       [](engine::Ref<Asker> a, Go go, std::atomic<int>* d) {
         a->Ask(go, d, true);
         engine::Destroy(a);
       },
       0},
      {"its object destroyed",
       [](engine::Ref<Asker> a, Go go, std::atomic<int>* d) {
         a->Ask(go, d, true);
         engine::Destroy(&a->gameObject());
       },
       0},
      {"a shared owner released",
       [](engine::Ref<Asker>, Go go, std::atomic<int>* d) {
         // The local pointer is the last holder and goes away when this lambda returns.
         // ResultOwner keeps only a weak pointer, so it does not prolong the owner's life.
         auto owner = std::make_shared<int>(0);
         ZbThreadHandler::Instance()->Run<int>([go] {
           go.wait();
           return 1;
         }, [d](int) { ++*d; }, ResultOwner(owner));
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto asker = engine::GameObject::Create("asker")->AddComponent<Asker>();
    std::promise<void> go;
    std::atomic<int> delivered{0};
    c.askAndEnd(asker, go.get_future().share(), &delivered);
    Step();  // destroys take effect at the end of the frame
    go.set_value();
    // A result is queued even if its owner is already gone, since the owner is checked at delivery
    // on the main thread. That makes this wait end in each case, including those that expect 0
    // deliveries.
    ZbThreadHandler::WaitForPending(1);
    Step(1.f / 60, 2);
    EXPECT_EQ(delivered.load(), c.delivered);
    EXPECT_EQ(ZbThreadHandler::Pending(), 0u);
  }
}

TEST_F(ZbThreadHandlerTest, TheResetPointJoinsWorkersInFlightAndDropsTheirResults) {
  constexpr int kWorkers = 4;
  std::promise<void> go;
  auto turn = go.get_future().share();
  std::atomic<int> finished{0};
  std::atomic<int> delivered{0};
  for (int i = 0; i < kWorkers; ++i) {
    handler_->Run<int>([turn, &finished] {
      turn.wait();
      volatile std::uint64_t spin = 0;  // long enough to be still running when the reset comes
      for (int k = 0; k < 20'000'000; ++k) spin = spin + k;
      ++finished;
      return 1;
    }, [&delivered](int) { ++delivered; });
  }
  // All workers are still blocked on the shared future, so none can have ended and been joined
  // before this count.
  EXPECT_EQ(ZbThreadHandler::Workers(), static_cast<std::size_t>(kWorkers));
  // The workers must be released before the reset, because joining a worker that still waits for
  // this promise would never return.
  go.set_value();
  engine::StaticReset::ResetAll();
  // The full count right after the reset proves that it waited for the running work. The join also
  // matters to the test itself, as the workers write to a local by reference.
  EXPECT_EQ(finished.load(), kWorkers);
  EXPECT_EQ(ZbThreadHandler::Workers(), 0u);
  EXPECT_EQ(ZbThreadHandler::Pending(), 0u);
  ZbThreadHandler::Instance();
  Step(1.f / 60, 3);
  EXPECT_EQ(delivered.load(), 0);
}

// A worker still queuing at exit must be joined before the queue is destroyed (ThreadSanitizer
// and AddressSanitizer report it otherwise).
TEST(ZbThreadHandlerExit, AWorkerStillRunningAtExitIsJoinedFirst) {
  // The threadsafe style runs the child as a fresh process instead of continuing in a fork, which
  // suits code that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::atomic<bool> exiting{false};
        ZbThreadHandler::Pending();  // the queue exists before the exit handler below
        std::atexit([] { exiting = true; });
        ZbThreadHandler::Instance()->Run<int>([] {
          while (!exiting.load()) std::this_thread::yield();
          // Reached only after std::exit has begun running exit handlers, so the result is queued
          // during shutdown. Handlers run in reverse order of registration, hence the queue,
          // created first, is torn down after the flag is set.
          return 1;
        }, [](int) {});
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
