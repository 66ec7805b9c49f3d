/*
 * Drives the receiver the way the host does: a message is posted to the activity, one frame is
 * stepped, and the effect is read from the player environment, the recorded network calls or the
 * log. The fixture supplies that environment and creates the receiver before each test. Some tests
 * call the receiver or its object directly, where the argument's type or the return value is the
 * point.
 */
#include "content/android_receiver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/player_state_test_fixture.h"
#include "content/test_android.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "online/client_app.h"

namespace Korvel::Constant::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AndroidReceiverTest : public PlayerStateTest {
 protected:
  void SetUp() override {
    PlayerStateTest::SetUp();
    // The base set-up comes first. The object takes its name from the activity's own receiver
    // setting, so the test does not repeat that name.
    receiver_ = MakeReceiver(activity().settings().receiver);
  }

  static engine::Ref<AndroidReceiver> MakeReceiver(const std::string& name) {
    return engine::GameObject::Create(name)->AddComponent<AndroidReceiver>();
  }

  // The host sends a message; it arrives at the start of the next frame.
  void HostSends(const std::string& method, const std::string& text = {}) {
    // Posting alone delivers nothing. Without the step, the expectations after a send would look
    // at the state before the message.
    activity().Post(method, text);
    Step();
  }

  std::size_t VideoBonusCalls(const net::RecordingTransport& transport) { return transport.count("VideoBonus"); }

  engine::Ref<AndroidReceiver> receiver_;
};

TEST_F(AndroidReceiverTest, BecomesTheInstanceAndTakesThePlayerState) {
  EXPECT_EQ(AndroidReceiver::instance, receiver_);
  EXPECT_EQ(receiver_->environment, &env());
  EXPECT_FALSE(receiver_->video);
}

TEST_F(AndroidReceiverTest, ALaterCopyDestroysItsOwnObject) {
  auto copy = MakeReceiver("AndroidReceiver (copy)");
  // Holds the object itself, so the test can see it vanish: the reference turns false once the
  // object is destroyed, which takes the following step.
  auto copy_object = engine::Ref<engine::GameObject>(&copy->gameObject());
  Step();
  EXPECT_FALSE(copy_object);
  EXPECT_EQ(AndroidReceiver::instance, receiver_);

  // Once the first one is gone, a receiver of a later scene takes over.
  engine::Destroy(&receiver_->gameObject());
  // The old receiver has to be really gone before the next one wakes, or the new one would count
  // as a duplicate.
  Step();
  auto next = MakeReceiver("AndroidReceiver");
  EXPECT_EQ(AndroidReceiver::instance, next);
}

// Every index from 12 up is the limited offer: dropping one would lose a paid purchase.
TEST_F(AndroidReceiverTest, PurchaseMessagesQueueTheirPackOrAreIgnored) {
  struct Case {
    const char* text;
    const char* queued;  // nullptr: ignored and logged
  };
  // The cases cover both ends of each pack range. "4.0" is refused and not cut to 4, and the last
  // text exceeds the 64-bit range, so it must be ignored and not wrap to some valid index.
  const std::vector<Case> cases = {
      {"0", "coin1"},           {"5", "coin6"},           {"6", "buck01"},
      {"11", "buck06"},         {"12", "LimitedOfferBuy"}, {"13", "LimitedOfferBuy"},
      {"99", "LimitedOfferBuy"}, {"-1", nullptr},          {"x", nullptr},
      {"", nullptr},            {"4.0", nullptr},          {"99999999999999999999", nullptr},
  };
  ASSERT_FALSE(net::App::connected());  // offline: a paid purchase is queued all the same
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Purchase(\"") + c.text + "\")");
    // The queue grows from case to case, so each is checked against a copy taken just before it,
    // plus at most one entry. The log is cleared so that its counts belong to this case alone.
    const std::vector<std::string> before = env().chongzhi_list;
    log_.Clear();
    HostSends("Purchase", c.text);
    std::vector<std::string> expected = before;
    if (c.queued) expected.emplace_back(c.queued);
    EXPECT_EQ(env().chongzhi_list, expected);
    if (c.queued) {
      EXPECT_EQ(log_.Count("ignored the host message"), 0u);
    } else {
      EXPECT_EQ(log_.Count("ignored the host message Purchase"), 1u);
    }
  }
  // As a text, 3 would be a valid coin pack, so only the argument's type can be the reason to
  // refuse it. The full list below shows that it queued nothing.
  receiver_->gameObject().SendMessage("Purchase", engine::Value(3));
  EXPECT_TRUE(log_.Contains("the argument is not a text"));

  const std::vector<std::string> queued = {"coin1", "coin6", "buck01", "buck06",
                                           "LimitedOfferBuy", "LimitedOfferBuy", "LimitedOfferBuy"};
  EXPECT_EQ(env().chongzhi_list, queued);
  // Queued purchases have to outlast a restart, with the same entries in the same order.
  Restart();
  EXPECT_EQ(env().chongzhi_list, queued);
}

TEST_F(AndroidReceiverTest, PurchaseFromTheStoreComesBackQueuedAndSentSoon) {
  auto client = engine::GameObject::Create("Client");
  ClientApp::instance = client->AddComponent<ClientApp>();
  // Product 7 lies past the coin packs: 7 - 5 = 2, hence "buck02" below.
  testAndroid::purchase(7);
  EXPECT_THAT(env().chongzhi_list, IsEmpty());  // the host answers between frames
  Step();
  EXPECT_THAT(env().chongzhi_list, ElementsAre("buck02"));
  EXPECT_EQ(ClientApp::instance->chongzhi_time, 0.f);
}

TEST_F(AndroidReceiverTest, VideoBonusIsAskedOnlyAfterACompletedVideo) {
  auto transport = ConnectPlayer();
  env().VideoType = 1;

  HostSends("onVideoShow");
  HostSends("onVideoStarted");
  HostSends("onVideoHide");  // closed before its end
  EXPECT_EQ(VideoBonusCalls(*transport), 0u);

  HostSends("onVideoCompleted");
  EXPECT_TRUE(receiver_->video);
  HostSends("onVideoHide");
  // The repeated hide finds the flag already spent and must not ask again.
  HostSends("onVideoHide");
  EXPECT_FALSE(receiver_->video);
  // Comparing the whole call list also catches any unexpected extra call. The argument 1 is the
  // VideoType set above.
  EXPECT_EQ(transport->calls(),
            (std::vector<net::RemoteCall>{{7, net::CallSide::Base, "VideoBonus", {engine::Value(1)}}}));
}

TEST_F(AndroidReceiverTest, WholeVideoFromTheHostAsksOnce) {
  auto transport = ConnectPlayer();
  ASSERT_TRUE(testAndroid::isVideoReady());
  testAndroid::ShowVideo();
  // One step is enough for all of the host's messages about this video to arrive.
  Step();
  EXPECT_EQ(VideoBonusCalls(*transport), 1u);
  EXPECT_FALSE(receiver_->video);
}

// Unlike a purchase, a bonus is not kept for later. The flag is spent even without a connection,
// so a later hide would not ask for it either.
TEST_F(AndroidReceiverTest, CompletedVideoWhileOfflineLosesItsBonus) {
  HostSends("onVideoCompleted");
  HostSends("onVideoHide");
  EXPECT_FALSE(receiver_->video);
  EXPECT_TRUE(log_.Contains("rewarded-video bonus is not asked for"));
}

TEST_F(AndroidReceiverTest, VideoFetchKeepsTheReadinessCurrent) {
  HostSends("onVideoFetchCompleted");
  EXPECT_TRUE(env().videoInit);
  HostSends("onVideoFetchFailed");
  EXPECT_FALSE(env().videoInit);
}

TEST_F(AndroidReceiverTest, QuitEndsTheApplication) {
  ASSERT_FALSE(engine::Application::quitRequested());
  HostSends("Quit", "any id");
  EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(AndroidReceiverTest, ShijianRaisesTheTicksItCarries) {
  std::vector<std::int64_t> seen;
  receiver_->onHandleAction.add([&](std::int64_t ticks) { seen.push_back(ticks); });
  HostSends("shijian", "638456256000000000");
  HostSends("shijian", "soon");
  // Only the first send appears: the malformed text raises no event, not even one with zero ticks.
  EXPECT_THAT(seen, ElementsAre(638456256000000000));
  EXPECT_TRUE(log_.Contains("ignored the host message shijian(\"soon\")"));
}

TEST_F(AndroidReceiverTest, UnknownMessagesAreNotReceived) {
  // Names must match in full, so one that merely begins with "Purchase" is turned down. The next
  // line shows that a message whose handler does nothing still counts as received.
  EXPECT_FALSE(receiver_->OnMessage("PurchaseSuccess", engine::Value("1")));
  EXPECT_TRUE(receiver_->OnMessage("onVideoStarted", engine::Value()));
}

}  // namespace
}  // namespace Korvel::Constant::testing
