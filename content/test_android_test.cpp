/*
 * Tests two routes from the game to the host activity: testAndroid, which lets host failures
 * through to its caller, and the Platform and AppHelper calls, which log them and go on. Each
 * route has a table of calls with the host method and arguments expected from it. The tests loop
 * over these tables with the host answering, with the host failing and with advertising off. A
 * scripted fake activity records the calls; its record is cleared before each row so that counts
 * belong to that row alone.
 */
#include "content/test_android.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/app_helper.h"
#include "content/platform.h"
#include "core/android_manager.h"
#include "content/player_state_test_fixture.h"
#include "engine/game_object.h"

namespace Korvel::Constant::testing {
namespace {

// One row: `call` runs the game-side function, `method` and `args` are what the host must receive.
// `ad` is read only by the test that switches advertising off, where true means that no host call
// is expected.
struct HostCase {
  const char* what;
  std::function<void()> call;
  const char* method;
  host::Args args;
  bool ad;  // gated by AddFree
};

// A new call in testAndroid needs a row here to be covered by the three loops below. Hiding calls
// are marked as ad calls too, since they pass the same gate as the showing ones.
std::vector<HostCase> TestAndroidCalls() {
  return {
      {"showFeatureview", [] { testAndroid::showFeatureview(); }, "showFeatureviewRect", {engine::Value(1)}, true},
      {"showFeatureview2", [] { testAndroid::showFeatureview2(); }, "showFeatureviewRect", {engine::Value(2)}, true},
      {"hideFeatureview", [] { testAndroid::hideFeatureview(); }, "hideFeatureview", {}, true},
      {"showAds", [] { testAndroid::showAds(); }, "showAds", {}, true},
      {"hideAds", [] { testAndroid::hideAds(); }, "hideAds", {}, true},
      {"showExitview", [] { testAndroid::showExitview(); }, "showExitAds", {}, true},
      {"hideExitview", [] { testAndroid::hideExitview(); }, "hideExitAds", {}, true},
      {"isAdsShowing", [] { testAndroid::isAdsShowing(); }, "isFullScreenSmallIsShowing", {}, false},
      {"isReady", [] { testAndroid::isReady(); }, "isFullScreenSmallIsReady", {}, false},
      {"ShowVideo", [] { testAndroid::ShowVideo(); }, "ShowVideo", {}, false},
      {"isVideoReady", [] { testAndroid::isVideoReady(); }, "CanShowVideo", {}, false},
      {"purchase", [] { testAndroid::purchase(4); }, "purchase", {engine::Value(4)}, false},
      {"Rate", [] { testAndroid::Rate(); }, "rate", {}, false},
      {"MoreGame", [] { testAndroid::MoreGame(); }, "moreGames", {}, false},
      {"Notification", [] { testAndroid::Notification(false); }, "Notification", {engine::Value(false)}, false},
      {"Exit", [] { testAndroid::Exit(); }, "Exit", {}, false},
      {"getServerTime", [] { testAndroid::getServerTime(); }, "getTime", {}, false},
      {"HideLoading", [] { testAndroid::HideLoading(); }, "internalHideFakeloading", {}, false},
  };
}

class TestAndroidTest : public PlayerStateTest {};

TEST_F(TestAndroidTest, EachCallReachesItsHostMethod) {
  // Creates the player state before the loop. Creating it asks the host for the device id, as the
  // getDeviceId case further down shows; left to the first ad call, that would add a second
  // recorded call and break the count of 1.
  env();
  for (const HostCase& c : TestAndroidCalls()) {
    SCOPED_TRACE(c.what);
    activity().ClearCalls();
    c.call();
    ASSERT_EQ(activity().calls().size(), 1u);
    EXPECT_EQ(activity().calls()[0].method, c.method);
    EXPECT_EQ(activity().calls()[0].args, c.args);
  }
}

TEST_F(TestAndroidTest, WithAdvertisingOffOnlyTheAdCallsStop) {
  env().ChangeAddFree();
  for (const HostCase& c : TestAndroidCalls()) {
    SCOPED_TRACE(c.what);
    activity().ClearCalls();
    c.call();
    // Counts by method name, so the row's own call is measured and nothing else the host may have
    // been asked.
    EXPECT_EQ(activity().CallCount(c.method), c.ad ? 0u : 1u);
  }
}

TEST_F(TestAndroidTest, QueriesGiveTheHostsAnswers) {
  activity().Script("isFullScreenSmallIsShowing", true);
  activity().Script("CanShowVideo", false);
  activity().Script("getTime", std::int64_t{1234567890123});
  EXPECT_TRUE(testAndroid::isAdsShowing());
  // No answer is scripted for this query, so the result rests on what the fake host gives by
  // default.
  EXPECT_TRUE(testAndroid::isReady());
  EXPECT_FALSE(testAndroid::isVideoReady());
  EXPECT_EQ(testAndroid::getServerTime(), 1234567890123);
}

// A failing host call reaches the caller as host::CallFailed naming the method; nothing is
// turned into false, 0 or "" on the way.
TEST_F(TestAndroidTest, FailingHostCallsReachTheCaller) {
  env();
  for (const HostCase& c : TestAndroidCalls()) activity().Script(c.method, host::Answer::Failure("host is gone"));
  for (const HostCase& c : TestAndroidCalls()) {
    SCOPED_TRACE(c.what);
    activity().ClearCalls();
    try {
      c.call();
      // Reached only if the call returned normally. ADD_FAILURE is not fatal, so the remaining
      // rows still run.
      ADD_FAILURE() << "no error reached the caller";
    } catch (const host::CallFailed& e) {
      EXPECT_EQ(e.method(), c.method);
      EXPECT_THAT(e.what(), ::testing::HasSubstr("host is gone"));
    }
    // Exactly one attempt: a failed call is not repeated.
    EXPECT_EQ(activity().CallCount(c.method), 1u);
  }
  activity().Script("CanShowVideo", engine::Value("yes"));  // an answer of the wrong type
  EXPECT_THROW(testAndroid::isVideoReady(), host::CallFailed);
}

// The callers outside the battle, with the host failing under each: the widget's quit logs and
// goes on; the device id and the version fall back to "player" and 10.
TEST_F(TestAndroidTest, CallersCarryOnWhenTheirHostCallFails) {
  // `caller` sets off the host call and must not throw; `check` then looks at the fallback value
  // it left behind, or does nothing where there is none.
  struct Case {
    const char* method;
    std::function<void()> caller;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"quit",
       [] {
         auto object = engine::GameObject::Create("QuitButton");
         object->AddComponent<testAndroid>();
         object->SendMessage("quit");
       },
       [] {}},
      {"getDeviceId", [this] { env(); }, [this] { EXPECT_EQ(env().DeviceID(), "player"); }},
      {"getAndroidVersion", [] { AndroidManager::GetInstance(); },
       [] { EXPECT_EQ(AndroidManager::GetInstance().androidVersion, 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // The player state and the AndroidManager ask the host while they are being created. Without a
    // fresh start for each case, an instance left from earlier would make no call, and the count
    // of 1 below would fail.
    Restart();
    activity().Script(c.method, host::Answer::Failure("host is gone"));
    // Cleared so that the text found below comes from this case and not from the one before.
    log_.Clear();
    EXPECT_NO_THROW(c.caller());
    EXPECT_EQ(activity().CallCount(c.method), 1u);
    EXPECT_TRUE(log_.Contains("host is gone"));
    c.check();
  }
}

// Follows the whole path of a click: SendMessage on the object reaches the component's OnMessage,
// which calls quit and so the host.
TEST_F(TestAndroidTest, QuitMessageOfABoundWidgetCallsTheHost) {
  auto object = engine::GameObject::Create("QuitButton");
  object->AddComponent<testAndroid>();
  object->SendMessage("quit");
  EXPECT_EQ(activity().CallCount("quit"), 1u);
}

// Some rows reach the same host methods as testAndroid, such as showAds, but without the AddFree
// gate, so `ad` is false throughout. LAND_TOP_RIGHT must arrive as 3, next to the 1 and 2 that
// testAndroid sends to the same method.
std::vector<HostCase> LibraryCalls() {
  return {
      {"IsFullScreenSmallIsReady", [] { Platform::IsFullScreenSmallIsReady(); }, "isFullScreenSmallIsReady", {}, false},
      {"IsFullScreenSmallIsShowing", [] { Platform::IsFullScreenSmallIsShowing(); }, "isFullScreenSmallIsShowing", {},
       false},
      {"ShowExitAds", [] { Platform::ShowExitAds(); }, "showExitAds", {}, false},
      {"HideExitAds", [] { Platform::HideExitAds(); }, "hideExitAds", {}, false},
      {"ShowAds", [] { Platform::ShowAds(); }, "showAds", {}, false},
      {"HideAds", [] { Platform::HideAds(); }, "hideAds", {}, false},
      {"HideLoading", [] { Platform::HideLoading(); }, "internalHideFakeloading", {}, false},
      {"ShowFeatureview", [] { Platform::ShowFeatureview(); }, "showFeatureview", {}, false},
      {"ShowFeatureviewRect", [] { Platform::ShowFeatureviewRect(Platform::LAND_TOP_RIGHT); }, "showFeatureviewRect",
       {engine::Value(3)}, false},
      {"HideFeatureview", [] { Platform::HideFeatureview(); }, "hideFeatureview", {}, false},
      {"Purchase", [] { Platform::Purchase(12); }, "purchase", {engine::Value(12)}, false},
      {"Rate", [] { AppHelper::Rate("com.example.naval"); }, "rate", {engine::Value("com.example.naval")}, false},
      {"MoreGames", [] { AppHelper::MoreGames(); }, "moreGames", {}, false},
  };
}

// Advertising is switched off first, and still each row must produce exactly one host call with
// its arguments.
TEST_F(TestAndroidTest, LibraryCallsReachTheirHostMethodsEvenWithAdvertisingOff) {
  env().ChangeAddFree();
  for (const HostCase& c : LibraryCalls()) {
    SCOPED_TRACE(c.what);
    activity().ClearCalls();
    c.call();
    ASSERT_EQ(activity().calls().size(), 1u);
    EXPECT_EQ(activity().calls()[0].method, c.method);
    EXPECT_EQ(activity().calls()[0].args, c.args);
  }
  // Emptied so that the entry looked for next can come only from the LAND_BOTTOM call.
  log_.Clear();
  Platform::ShowFeatureviewRect(Platform::LAND_BOTTOM);
  EXPECT_TRUE(log_.Contains("ShowFeatureviewRect,"));
}

// The opposite contract to testAndroid: the same failure that throws there must here leave only a
// log entry.
TEST_F(TestAndroidTest, LibraryCallsLogFailuresAndGoOn) {
  for (const HostCase& c : LibraryCalls()) activity().Script(c.method, host::Answer::Failure("host is gone"));
  for (const HostCase& c : LibraryCalls()) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    EXPECT_NO_THROW(c.call());
    EXPECT_TRUE(log_.Contains("host is gone"));
  }
  // The failures scripted above are still in force, so a query that cannot be answered comes back
  // as false.
  EXPECT_FALSE(Platform::IsFullScreenSmallIsReady());
  EXPECT_FALSE(Platform::IsFullScreenSmallIsShowing());
}

}  // namespace
}  // namespace Korvel::Constant::testing
