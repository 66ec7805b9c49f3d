/*
 * Steps an engine frame by frame and checks when wrapped coroutines, coded messages and submitted
 * tasks run. Test coroutines and callbacks append to lines_, and Finished callbacks append to
 * finished_, so one comparison covers the whole order of events up to that point. Checks placed
 * between a request and the next step show what takes effect at once and what waits for a frame.
 * Tasks and delayed messages run on the persistent Handler, which is why they outlast a scene
 * load.
 */
#include "library/coroutine_task.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "library/handler.h"
#include "library/task_manager.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using Lines = std::vector<std::string>;

class CoroutineTaskTest : public naval::testing::EngineFixture {
 protected:
  // Writes "<tag><i>" at each of its steps, yielding a frame between them.
  engine::Coroutine Counter(std::string tag, int steps) {
    // Each resumption writes one line and the end needs one more: 3 steps take four resumptions,
    // and 0 steps end at the first without yielding.
    for (int i = 0; i < steps; ++i) {
      lines_.push_back(tag + std::to_string(i));
      co_yield nullptr;
    }
  }
  // The flag tells a Stop (true) from a coroutine that ran out (false).
  void Record(CoroutineTask& task) {
    task.Finished() += [this](bool manual) { finished_.push_back(manual); };
  }

  Lines lines_;
  std::vector<bool> finished_;
};

TEST_F(CoroutineTaskTest, ACoroutineThatEndsAtOnceReportsOneFrameAfterStart) {
  CoroutineTask task(Counter("c", 0), false);
  Record(task);
  EXPECT_FALSE(task.Running());
  task.Start();
  EXPECT_TRUE(task.Running());
  EXPECT_TRUE(finished_.empty());
  Step();
  EXPECT_EQ(finished_, std::vector<bool>{false});
  EXPECT_FALSE(task.Running());
  Step(1.f / 60, 3);
  EXPECT_EQ(finished_.size(), 1u);
}

TEST_F(CoroutineTaskTest, StepsOnePerFrameFromTheFrameAfterStartAndStartTwiceDoesNothing) {
  CoroutineTask task(Counter("c", 3), true);
  task.Start();
  // Subscribing after the start still catches the report, since the coroutine's first step comes a
  // frame later.
  Record(task);
  EXPECT_TRUE(lines_.empty());
  Step();
  EXPECT_EQ(lines_, (Lines{"c0"}));
  Step(1.f / 60, 2);
  EXPECT_EQ(lines_, (Lines{"c0", "c1", "c2"}));
  // c2 was followed by a yield, so only this fourth resumption reaches the end.
  Step();
  EXPECT_EQ(finished_, std::vector<bool>{false});
}

TEST_F(CoroutineTaskTest, PauseHoldsTheCoroutineEvenBeforeItsFirstStep) {
  CoroutineTask task(Counter("c", 3), true);
  task.Pause();
  Step(1.f / 60, 3);
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(task.Paused());
  task.Unpause();
  Step();
  EXPECT_EQ(lines_, (Lines{"c0"}));
}

TEST_F(CoroutineTaskTest, StopEndsThePausedTaskAtItsNextResumptionAndReportsManual) {
  CoroutineTask task(Counter("c", 10), true);
  Record(task);
  Step(1.f / 60, 2);
  task.Pause();
  // Stop neither reports at once nor needs an Unpause: the next frame ends the task before c2 is
  // written.
  task.Stop();
  EXPECT_TRUE(finished_.empty());
  Step();
  EXPECT_EQ(finished_, std::vector<bool>{true});
  EXPECT_TRUE(task.Stopped());
  EXPECT_EQ(lines_, (Lines{"c0", "c1"}));
}

TEST_F(CoroutineTaskTest, WaitsOfTheWrappedCoroutineAreHonouredAndTheTaskOutlivesItsCopies) {
  bool done = false;
  {
    // The lambda object is gone before the coroutine resumes, so the flag comes in as a reference
    // parameter, kept in the coroutine frame, and not as a capture.
    CoroutineTask task(
        [](bool& flag) -> engine::Coroutine {
          co_yield engine::WaitForSeconds{1.f};
          flag = true;
        }(done),
        true);
  }
  StepSeconds(0.8f);
  EXPECT_FALSE(done);
  StepSeconds(0.4f);
  EXPECT_TRUE(done);
}

TEST_F(CoroutineTaskTest, TasksRunOnThePersistentHandlerAcrossSceneLoads) {
  engine::Engine::RegisterScene("TaskSceneA", [] {});
  CoroutineTask task(Counter("c", 5), true);
  Step();
  LoadScene("TaskSceneA");
  // c0 came from the Step above and these three frames write three lines, so the fifth comes from
  // a frame run within LoadScene.
  Step(1.f / 60, 3);
  EXPECT_EQ(lines_, (Lines{"c0", "c1", "c2", "c3", "c4"}));
  EXPECT_EQ(Handler::Instance()->gameObject().scene(), "DontDestroyOnLoad");
}

class HandlerTest : public naval::testing::EngineFixture {
 protected:
  Handler::MessageHandler Tag(const std::string& tag) {
    // The tag is captured by value because a delayed handler runs after the caller's string is
    // gone.
    return [this, tag](const Handler::Message* m) {
      lines_.push_back(m ? tag + ":" + std::to_string(m->what) : tag + ":none");
    };
  }
  Lines lines_;
};

TEST_F(HandlerTest, InstanceIsFoundOrMadeOnTheNamedObject) {
  auto h = Handler::Instance();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->gameObject().name(), "_Handler");
  EXPECT_EQ(Handler::Instance(), h);

  // After its object goes, the next Instance is a new handler with an empty table.
  h->AddHandlerEvent(1, Tag("old"));
  engine::Destroy(&h->gameObject());
  Step();
  auto fresh = Handler::Instance();
  ASSERT_TRUE(fresh);
  // The old handle tests false once its object is destroyed, even though another handler now
  // exists.
  EXPECT_FALSE(h);
  EXPECT_FALSE(fresh->GetHandlerEvent(1));
}

TEST_F(HandlerTest, ASecondHandlerDestroysItsOwnObject) {
  auto first = Handler::Instance();
  auto other = GameObject::Create("other");
  other->AddComponent<Handler>();
  Step();
  EXPECT_FALSE(other);
  EXPECT_EQ(Handler::Instance(), first);
}

TEST_F(HandlerTest, MessagesGoToTheOneHandlerOfTheirCode) {
  auto h = Handler::Instance();
  h->SendMessage(3);  // no handler: nothing
  h->AddHandlerEvent(3, Tag("first"));
  h->AddHandlerEvent(3, Tag("second"));
  h->SendMessage(3);
  h->SendMessage(Handler::Message{3, 99});
  h->SendMessage(Handler::Message{4, 99});
  EXPECT_EQ(lines_, (Lines{"second:none", "second:3"}));
  h->RemoveHandlerEvent(3);
  // Gives Clear an entry to remove; the SendMessage(5) after it must add no third line.
  h->AddHandlerEvent(5, Tag("five"));
  EXPECT_FALSE(h->GetHandlerEvent(3));
  h->Clear();
  h->SendMessage(5);
  EXPECT_EQ(lines_.size(), 2u);
}

TEST_F(HandlerTest, ImmediateDeliveriesAreNotGuardedButDelayedOnesDropErrors) {
  auto h = Handler::Instance();
  Handler::MessageHandler broken = [](const Handler::Message*) { throw std::runtime_error("handler broke"); };
  h->AddHandlerEvent(1, broken);
  EXPECT_THROW(h->SendMessage(1), std::runtime_error);
  EXPECT_THROW(h->Handle(broken), std::runtime_error);

  h->HandleDelay(broken, 0.1f);
  h->HandleDelay(Tag("late"), Handler::Message{7, std::string("payload")}, 0.5f);
  h->HandleDelay(Tag("none"), 0.2f);
  h->HandleDelay(nullptr, 0.1f);
  // At 0.3 s the 0.1 s and 0.2 s deliveries are due and the 0.5 s one is not; the second wait
  // brings the total to 0.6 s.
  StepSeconds(0.3f);
  EXPECT_EQ(lines_, (Lines{"none:none"}));
  EXPECT_FALSE(log_.Contains("handler broke"));
  engine::Engine::RegisterScene("HandlerScene", [] {});
  LoadScene("HandlerScene");  // the waiting coroutine belongs to the persistent handler
  StepSeconds(0.3f);
  EXPECT_EQ(lines_, (Lines{"none:none", "late:7"}));
}

struct RecordingTask : Zb::Tasks::ITask {
  Lines* lines;
  explicit RecordingTask(Lines* l) : lines(l) {}
  engine::Coroutine Process() override {
    lines->push_back("processed");
    co_return;
  }
};

struct Taker : Zb::Tasks::ITaskHandler {
  std::string name;
  bool takes;
  Lines* lines;
  Taker(std::string n, bool t, Lines* l) : name(std::move(n)), takes(t), lines(l) {}
  bool Handle(Zb::Tasks::ITask*) override {
    lines->push_back(name);
    return takes;
  }
};

TEST_F(HandlerTest, SubmitAsksEveryHandlerAndRunsOnlyWhatNoneTook) {
  auto& manager = Zb::Tasks::TaskManager::Instance();
  RecordingTask task(&lines_);
  manager.Submit(nullptr);
  manager.Submit(&task);  // no handlers: runs on the persistent handler, from the next frame
  EXPECT_TRUE(lines_.empty());
  Step();
  EXPECT_EQ(lines_, (Lines{"processed"}));

  Taker a("a", true, &lines_), b("b", false, &lines_);
  manager.Register(&a);
  manager.Register(&b);
  manager.Register(&a);
  EXPECT_EQ(manager.TaskHandlers().size(), 2u);
  lines_.clear();
  manager.Submit(&task);
  // Two frames leave room for a wrongly started Process to write its line.
  Step(1.f / 60, 2);
  EXPECT_EQ(lines_, (Lines{"a", "b"}));

  // Only b is left and it declines, so the task falls back to running on the handler a frame
  // later.
  manager.Unregister(&a);
  lines_.clear();
  manager.Submit(&task);
  Step();
  EXPECT_EQ(lines_, (Lines{"b", "processed"}));
}

}  // namespace
