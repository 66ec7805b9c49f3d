/*
 * Checks the host activity's calls, scripting and message queue through whichever activity is
 * current, with the fixture stepping the engine one frame at a time. Calls return or throw at
 * once, so those tests read results and the call record straight away. Messages wait for a frame,
 * so those tests create a receiver object, post, step, and then read what arrived and in which
 * frame. Expected frame numbers therefore depend on how many steps came before the post.
 */
#include "host/activity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Value;
using host::Activity;
using host::Answer;
using host::CallFailed;
using host::Message;

// Records every message it receives as "method(text)@frame".
class Inbox : public engine::Component {
 public:
  // A message named "Echo" posts its reply from inside the delivery, which lets a test see that
  // such a reply waits for the next frame.
  bool OnMessage(std::string_view method, const Value& arg) override {
    // The frame is read on arrival, not at posting: text "3" sent to "Purchase" after frame 1 is
    // stored as "Purchase(3)@2".
    got.push_back(std::string(method) + "(" + arg.AsString() + ")@" + std::to_string(engine::Time::frameCount()));
    if (method == "Echo") Activity::Current().Post("Echoed", arg.AsString());
    return true;
  }
  std::vector<std::string> got;
};

using Strings = std::vector<std::string>;

class ActivityTest : public naval::testing::EngineFixture {
 protected:
  // Looked up on each use, so a test that replaces the current activity does not go on talking to
  // the old one.
  Activity& host() { return Activity::Current(); }
  // The default name equals the default Settings::receiver, so Post without an object name reaches
  // this inbox.
  engine::Ref<Inbox> MakeReceiver(const std::string& name = "AndroidReceiver") {
    return GameObject::Create(name)->AddComponent<Inbox>();
  }
};

// --- answers from settings -------------------------------------------------------------------

TEST_F(ActivityTest, DefaultAnswersComeFromSettings) {
  EXPECT_EQ(host().CallInt("getAndroidVersion"), 28);  // the engine's "Android OS 9 / API-28"
  EXPECT_EQ(host().CallString("getDeviceId"), "0000000000000000");
  EXPECT_TRUE(host().CallBool("CanShowVideo"));
  EXPECT_TRUE(host().CallBool("isFullScreenSmallIsReady"));
  EXPECT_FALSE(host().CallBool("isFullScreenSmallIsShowing"));
  EXPECT_EQ(host().CallLong("getTime"), 0);

  // Settings are read when a call is made, so changing them on the live activity alters the very
  // next answer.
  host().settings().android_version = 11;
  host().settings().device_id = "abc-123";
  host().settings().video_ready = false;
  // This value does not fit in 32 bits, so it also shows that CallLong keeps the whole number.
  host().settings().server_time = 1700000000123;
  EXPECT_EQ(host().CallInt("getAndroidVersion"), 11);
  EXPECT_EQ(host().CallString("getDeviceId"), "abc-123");
  EXPECT_FALSE(host().CallBool("CanShowVideo"));
  EXPECT_EQ(host().CallLong("getTime"), 1700000000123);
}

TEST_F(ActivityTest, VersionFollowsTheEngineOsTextAndFailsWithoutAnApiLevel) {
  // The number after "API-" counts, not the release number before it, so this text gives 19 and
  // not 4.
  engine().mutable_settings().operating_system = "Android OS 4.4.2 / API-19 (KOT49H)";
  EXPECT_EQ(host().CallInt("getAndroidVersion"), 19);
  engine().mutable_settings().operating_system = "Linux";
  EXPECT_THROW(host().CallInt("getAndroidVersion"), CallFailed);
  // The failed call is recorded beside the successful one, at index 1.
  ASSERT_EQ(host().calls().size(), 2u);
  EXPECT_TRUE(host().calls()[1].failed());
}

TEST_F(ActivityTest, EveryCallIsRecordedWithArgumentsAndFrame) {
  host().Call("showFeatureviewRect", {1});
  // Two steps separate the first call from the rest, so the recorded frames are 0 and then 2.
  Step();
  Step();
  host().Call("purchase", {7});
  host().Call("Notification", {true});
  host().Call("rate", {"com.example.game"});
  host().CallBool("CanShowVideo");

  EXPECT_EQ(host().CallNames(), (Strings{"showFeatureviewRect", "purchase", "Notification", "rate", "CanShowVideo"}));
  const auto& calls = host().calls();
  EXPECT_EQ(calls[0].args, (host::Args{Value(1)}));
  EXPECT_EQ(calls[0].frame, 0);
  EXPECT_EQ(calls[1].args, (host::Args{Value(7)}));
  EXPECT_EQ(calls[1].frame, 2);
  EXPECT_EQ(calls[2].args, (host::Args{Value(true)}));
  EXPECT_EQ(calls[3].args, (host::Args{Value("com.example.game")}));
  EXPECT_EQ(calls[4].result, Value(true));
  EXPECT_EQ(host().CallCount("purchase"), 1u);
  ASSERT_NE(host().LastCall("purchase"), nullptr);
  EXPECT_EQ(host().LastCall("hideAds"), nullptr);
  host().ClearCalls();
  EXPECT_TRUE(host().calls().empty());
}

// One wrong use of a call. `what` labels the assertion output, and `want` picks the typed call to
// make.
struct MisuseCase {
  const char* what;
  std::string method;
  host::Args args;
  int want;  // 0 none, 1 bool, 2 int, 3 long, 4 text
};

class ActivityMisuseTest : public ActivityTest, public ::testing::WithParamInterface<MisuseCase> {};

// Each misuse must throw, leave exactly one failed record and log exactly one error that names the
// method. The counts are exact, so a case must make a single call.
TEST_P(ActivityMisuseTest, FailsRecordsAndLogs) {
  const MisuseCase& c = GetParam();
  auto call = [&] {
    switch (c.want) {
      case 0: host().Call(c.method, c.args); break;
      case 1: host().CallBool(c.method, c.args); break;
      case 2: host().CallInt(c.method, c.args); break;
      case 3: host().CallLong(c.method, c.args); break;
      default: host().CallString(c.method, c.args); break;
    }
  };
  EXPECT_THROW(call(), CallFailed) << c.what;
  ASSERT_EQ(host().calls().size(), 1u);
  EXPECT_TRUE(host().calls()[0].failed());
  EXPECT_EQ(host().calls()[0].method, c.method);
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 1u) << c.what;
  EXPECT_TRUE(log_.Contains(c.method));
}

// The last case fails by type, not by range: the default time is 0, which would fit an int32, yet
// a 64-bit answer is not narrowed. CallLong does accept an int32 answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityMisuseTest,
    ::testing::Values(MisuseCase{"unknown method", "showBanner", {}, 0},
                      MisuseCase{"missing argument", "purchase", {}, 0},
                      MisuseCase{"argument of the wrong kind", "purchase", {"3"}, 0},
                      MisuseCase{"too many arguments", "hideAds", {1}, 0},
                      MisuseCase{"a kind the host cannot take", "Notification", {1.5f}, 0},
                      MisuseCase{"int asked of a bool method", "CanShowVideo", {}, 2},
                      MisuseCase{"bool asked of a text method", "getDeviceId", {}, 1},
                      MisuseCase{"text asked of a method without result", "hideAds", {}, 4},
                      MisuseCase{"int asked of a long result", "getTime", {}, 2}));

// --- scripting -------------------------------------------------------------------------------

TEST_F(ActivityTest, ScriptedFixedSequenceAndFailure) {
  // A fixed answer is not used up, so the second call gets false as well.
  host().Script("CanShowVideo", false);
  EXPECT_FALSE(host().CallBool("CanShowVideo"));
  EXPECT_FALSE(host().CallBool("CanShowVideo"));

  // A failure takes up one entry like any other answer. The four calls below give 12, a throw, 9,
  // and then 28 from the engine's system text.
  host().ScriptSequence("getAndroidVersion", {Answer(12), Answer::Failure("no activity"), Answer(9)});
  EXPECT_EQ(host().CallInt("getAndroidVersion"), 12);
  // Caught by hand because the exception's method name and text are checked too, which
  // EXPECT_THROW alone would not allow.
  try {
    host().CallInt("getAndroidVersion");
    FAIL() << "no failure";
  } catch (const CallFailed& e) {
    EXPECT_EQ(e.method(), "getAndroidVersion");
    EXPECT_NE(std::string(e.what()).find("no activity"), std::string::npos);
  }
  EXPECT_EQ(host().CallInt("getAndroidVersion"), 9);
  EXPECT_EQ(host().CallInt("getAndroidVersion"), 28);  // sequence used up: the default again
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 0u);  // a scripted failure is not a fault

  host().Script("getDeviceId", Answer::Failure("denied"));
  // The sequence goes before the fixed answer even though it was scripted later: "first" comes
  // once, then the fixed failure takes over until ClearScript removes it.
  host().ScriptSequence("getDeviceId", {Answer("first")});
  EXPECT_EQ(host().CallString("getDeviceId"), "first");
  EXPECT_THROW(host().CallString("getDeviceId"), CallFailed);
  host().ClearScript("getDeviceId");
  EXPECT_EQ(host().CallString("getDeviceId"), "0000000000000000");
}

TEST_F(ActivityTest, ScriptingMakesAnUnknownMethodAnswerButKnownSignaturesStillHold) {
  host().Script("getCarrier", Answer("Vodafone"));
  // A method the host does not know has no signature to check, so these arguments pass. "purchase"
  // has one, and a scripted answer does not switch that check off.
  EXPECT_EQ(host().CallString("getCarrier", {1, "x"}), "Vodafone");
  host().Script("purchase", Answer());
  EXPECT_THROW(host().Call("purchase", {"one"}), CallFailed);
}

// --- messages --------------------------------------------------------------------------------

TEST_F(ActivityTest, MessagesArriveAtTheStartOfTheNextFrame) {
  auto inbox = MakeReceiver();
  // Moves to frame 1 before posting, so the delivery is expected in frame 2.
  Step();
  host().Post("Purchase", "3");
  host().PostTo("AndroidReceiver", "onVideoCompleted");
  EXPECT_TRUE(inbox->got.empty());
  EXPECT_EQ(host().pendingMessages(), 2u);
  Step();
  EXPECT_EQ(inbox->got, (Strings{"Purchase(3)@2", "onVideoCompleted()@2"}));
  EXPECT_EQ(host().pendingMessages(), 0u);
  ASSERT_EQ(host().deliveries().size(), 2u);
  EXPECT_TRUE(host().deliveries()[0].delivered);
  EXPECT_EQ(host().deliveries()[0].frame, 2);
}

TEST_F(ActivityTest, MessageToAMissingObjectIsLoggedAndDropped) {
  auto inbox = MakeReceiver();
  // The undeliverable message is queued first, to show that dropping it does not hold up the one
  // behind it. Both end up in deliveries().
  host().PostTo("Nobody", "Quit", "1");
  host().Post("shijian", "42");
  Step();
  EXPECT_EQ(inbox->got, (Strings{"shijian(42)@1"}));
  EXPECT_TRUE(log_.Contains("Nobody"));
  ASSERT_EQ(host().deliveries().size(), 2u);
  EXPECT_FALSE(host().deliveries()[0].delivered);
  Step();
  EXPECT_EQ(host().deliveries().size(), 2u);  // not retried
}

TEST_F(ActivityTest, DelayedMessagesAndMessagesPostedWhileDelivering) {
  auto inbox = MakeReceiver();
  // Posted in frame 0 with two extra frames: without the delay it would arrive in frame 1, so it
  // arrives in frame 3.
  host().Post(Message{"AndroidReceiver", "onVideoHide", "", 2});
  host().Post("Echo", "x");
  Step();  // frame 1: Echo delivered; its reply waits
  EXPECT_EQ(inbox->got, (Strings{"Echo(x)@1"}));
  Step();  // frame 2: the reply
  Step();  // frame 3: the delayed message
  EXPECT_EQ(inbox->got, (Strings{"Echo(x)@1", "Echoed(x)@2", "onVideoHide()@3"}));
}

TEST_F(ActivityTest, ScriptedMessageSequenceFollowsACall) {
  auto inbox = MakeReceiver();
  // Scripting the answer, even an empty one, turns off the messages the default would post, so the
  // inbox holds just the two scripted below.
  host().Script("ShowVideo", Answer());
  host().ScriptMessages("ShowVideo", {{"AndroidReceiver", "onVideoStarted", ""},
                                      {"AndroidReceiver", "onVideoHide", "", 1}});
  host().Call("ShowVideo");
  Step();
  Step();
  EXPECT_EQ(inbox->got, (Strings{"onVideoStarted()@1", "onVideoHide()@2"}));
}

TEST_F(ActivityTest, UnscriptedVideoAndPurchasePostWhatTheHostWouldSend) {
  auto inbox = MakeReceiver();
  host().Call("ShowVideo");
  // The purchase argument comes back as the message text, so 12 gives "Purchase(12)", after the
  // four video messages because the calls were made in that order.
  host().Call("purchase", {12});
  Step();
  EXPECT_EQ(inbox->got, (Strings{"onVideoShow()@1", "onVideoStarted()@1", "onVideoCompleted()@1",
                                 "onVideoHide()@1", "Purchase(12)@1"}));

  inbox->got.clear();
  host().CallBool("CanShowVideo");
  host().settings().video_ready = false;
  host().CallBool("CanShowVideo");
  Step();
  EXPECT_EQ(inbox->got, (Strings{"onVideoFetchCompleted()@2", "onVideoFetchFailed()@2"}));

  inbox->got.clear();
  // Simulation is still on here, so this call stays silent because video_ready is false. The
  // purchase after it stays silent because simulation is then off.
  host().Call("ShowVideo");
  host().settings().simulate_messages = false;
  host().Call("purchase", {0});
  Step();
  EXPECT_TRUE(inbox->got.empty());
}

TEST_F(ActivityTest, ExitAsksTheApplicationToQuit) {
  EXPECT_FALSE(engine::Application::quitRequested());
  // The call only raises a request that can be read back; the test itself keeps running.
  host().Call("Exit");
  EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(ActivityTest, CurrentActivityIsSettableAndResetByStaticReset) {
  // Holding `mine` keeps the old activity alive past the reset, so its address cannot be reused
  // and the pointer comparison below means something.
  auto mine = std::make_shared<Activity>(host::Settings{.android_version = 8});
  Activity::SetCurrent(mine);
  EXPECT_EQ(Activity::Current().CallInt("getAndroidVersion"), 8);
  Activity::Current().Post("Purchase", "1");
  engine::StaticReset::ResetAll();
  EXPECT_NE(&Activity::Current(), mine.get());
  EXPECT_EQ(Activity::Current().CallInt("getAndroidVersion"), 28);
  // The posted message belonged to the old activity's queue and does not carry over to the fresh
  // one.
  EXPECT_EQ(Activity::Current().pendingMessages(), 0u);
}

TEST_F(ActivityTest, AReceiverMayReplaceTheActivityWhileMessagesAreDelivered) {
  struct Replacer : engine::Component {
    bool OnMessage(std::string_view, const Value&) override {
      // Puts a fresh default in place while the old activity is still inside DeliverMessages, with
      // the second "Quit" posted behind the first.
      Activity::SetCurrent(nullptr);
      return true;
    }
  };
  GameObject::Create("AndroidReceiver")->AddComponent<Replacer>();
  host().Post("Quit", "a");
  host().Post("Quit", "b");
  Step();
  Step();
  SUCCEED();  // no use after free under the sanitizer
}

}  // namespace
