/*
 * Drives a recording toaster through stepped game time and compares the log of its hooks, each
 * line stamped with the time, to an expected order. The log and the thread ids are globals filled
 * under gMutex, and SetUp clears them for each test. A toast whose time is up is hidden after the
 * Update of that frame, so the next one shows a frame later.
 */
#include "library/ui_toaster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/game_object.h"
#include "engine/time.h"
#include "library/event_manager.h"
#include "tests/support/engine_fixture.h"

namespace {

using Zb::UI::UIToaster;
using Lines = std::vector<std::string>;
using Type = UIToaster::UIToastType;

std::mutex gMutex;
Lines gLog;
std::vector<std::thread::id> gThreads;

class Toaster : public UIToaster {
 public:
  void OnShow(const Toast& t) override {
    // Throws before Say, so this toast leaves no show line, only its hide.
    if (t->content == "bad") throw std::runtime_error("no font");
    Say("show " + t->content);
  }
  void OnHide(const Toast& t) override { Say("hide " + (t ? t->content : std::string("none"))); }

 private:
  static void Say(const std::string& what) {
    char at[16];
    std::snprintf(at, sizeof at, " @%.1f", engine::Time::time());
    std::lock_guard lock(gMutex);
    gLog.push_back(what + at);
    gThreads.push_back(std::this_thread::get_id());
  }
};

UIToaster::UIToastEvent Toast(const std::string& content, Type type = Type::Queue) {
  UIToaster::UIToastEvent e;
  e.content = content;
  e.toastType = type;
  return e;
}

class UIToasterTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gLog.clear();
    gThreads.clear();
    toaster_ = engine::GameObject::Create("toaster")->AddComponent<Toaster>();
    // The clock reads 0.1 after this frame, so a toast posted first thing in a test shows at 0.2.
    Step(0.1f);  // starts listening
  }
  static void Post(const UIToaster::UIToastEvent& e) { Zb::Events::EventManager::Instance().Post(e); }
  engine::Ref<Toaster> toaster_;
};

TEST_F(UIToasterTest, QueuedToastsShowOneAfterAnotherEachForItsTime) {
  EXPECT_EQ(UIToaster::UIToastEvent().toastType, Type::Queue);
  Post(Toast("first"));
  UIToaster::UIToastEvent untyped;
  untyped.content = "second";
  Post(untyped);
  // The clock ends at 5.1: first is up from 0.2 to 2.2, second from the frame after, 2.3, to 4.3.
  Step(0.1f, 50);
  EXPECT_EQ(gLog, (Lines{"show first @0.2", "hide first @2.2", "show second @2.3", "hide second @4.3"}));
  EXPECT_TRUE(toaster_->uiToastEvents().empty());
  EXPECT_EQ(toaster_->uiToastEvent(), nullptr);
}

TEST_F(UIToasterTest, ANowToastDismissesTheOneOnScreenAtOnceAndShowsAtTheNextFrame) {
  Post(Toast("slow"));
  Post(Toast("later"));
  // Five frames take the clock to 0.6, with 1.6 s of slow's time left.
  Step(0.1f, 5);
  Post(Toast("urgent", Type::Now));
  EXPECT_EQ(gLog, (Lines{"show slow @0.2", "hide slow @0.6"}));
  Step(0.1f, 50);
  // The dismissed toast's own step still ends after its time and hides it once more.
  EXPECT_EQ(gLog, (Lines{"show slow @0.2", "hide slow @0.6", "show urgent @0.7", "hide slow @2.2", "hide urgent @2.7",
                         "show later @2.8", "hide later @4.8"}));
}

TEST_F(UIToasterTest, ANowToastWithNothingOnScreenHidesNoneAndGoesFirst) {
  Post(Toast("queued"));
  Post(Toast("urgent", Type::Now));
  EXPECT_EQ(gLog, (Lines{"hide none @0.1"}));
  ASSERT_EQ(toaster_->uiToastEvents().size(), 2u);
  EXPECT_EQ(toaster_->uiToastEvents()[0]->content, "urgent");
  Step(0.1f);
  EXPECT_EQ(gLog.back(), "show urgent @0.2");
}

TEST_F(UIToasterTest, AFailingShowIsLoggedAndTheQueueGoesOn) {
  Post(Toast("bad"));
  Post(Toast("good"));
  // onScreen_ is set before OnShow throws, so bad holds its place for the full 2 s; the 30 frames
  // end at 3.1, before good is hidden.
  Step(0.1f, 30);
  EXPECT_EQ(log_.Count("UIToaster.OnShow: no font"), 1u);
  EXPECT_EQ(gLog, (Lines{"hide bad @2.2", "show good @2.3"}));
}

TEST_F(UIToasterTest, ToastsPostedOnOtherThreadsAreShownAndHiddenOnTheMainThread) {
  Post(Toast("main"));
  Step(0.1f);
  // The bus belongs to the main thread: a worker hands its toasts to the listener itself.
  std::thread worker([this] {
    toaster_->OnToastEvent(Toast("urgent", Type::Now));
    for (int i = 0; i < 3; ++i) toaster_->OnToastEvent(Toast("q" + std::to_string(i)));
  });
  worker.join();
  EXPECT_EQ(gLog, (Lines{"show main @0.2"}));  // nothing shown or hidden on the worker
  Step(0.1f);
  EXPECT_EQ(gLog, (Lines{"show main @0.2", "hide main @0.3", "show urgent @0.3"}));
  // urgent hides at 2.3, then each queued toast takes 2 s and a frame: q0 from 2.4 to 4.4, q1 from
  // 4.5 to 6.5, q2 from 6.6 to 8.6.
  Step(0.1f, 100);
  EXPECT_EQ(gLog.back(), "hide q2 @8.6");
  for (auto id : gThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(UIToasterTest, AWorkerPostingWhileFramesRunLosesNothing) {
  toaster_->showTime = 0.f;
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) toaster_->OnToastEvent(Toast("t" + std::to_string(i)));
    posted = true;
  });
  // Frames run for as long as the worker posts, then until the queue has drained.
  while (!posted) Step(0.01f);
  worker.join();
  // The cap of 1000 frames makes a stuck queue fail the checks below instead of hanging the test.
  for (int frame = 0; frame < 1000 && !toaster_->uiToastEvents().empty(); ++frame) Step(0.01f);
  Step(0.01f, 2);
  std::lock_guard lock(gMutex);
  ASSERT_EQ(gLog.size(), 400u);
  // Each toast logs show then hide, so the show lines sit at even indexes; rfind from 0 tests the
  // prefix, and the space keeps t1 from matching t10.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(gLog[2 * i].rfind("show t" + std::to_string(i) + " ", 0), 0u) << i;
}

TEST_F(UIToasterTest, ADestroyedToasterStopsListeningAndDropsItsQueue) {
  Post(Toast("dropped"));
  // Comes before the frame that would show the toast, so neither the queued toast nor the later
  // post may leave a line.
  engine::Destroy(&toaster_->gameObject());
  Step(0.1f);
  Post(Toast("after"));
  Step(0.1f, 5);
  EXPECT_TRUE(gLog.empty());
}

}  // namespace
