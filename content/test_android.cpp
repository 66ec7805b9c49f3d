/*
 * Forwards static game calls to named methods of the host activity. The calls that show or hide
 * advertising first ask the player state and stop there when AddFree is set; queries, purchases
 * and the rest go straight through. Host failures pass to the caller, except in OnMessage, which
 * catches them for a widget's quit.
 */
#include "content/test_android.h"

#include <string>
#include <utility>

#include "core/dev.h"
#include "host/activity.h"

namespace {

void Call(std::string_view method, host::Args args = {}) { host::Activity::Current().Call(method, std::move(args)); }

// Asked anew on each ad call, so a change of AddFree takes effect from the next one.
bool AdsOff() { return testAndroid::environment().AddFree(); }

}  // namespace

Korvel::Constant::MyEnvironment& testAndroid::environment() { return Korvel::Constant::MyEnvironment::GetInstance(); }

void testAndroid::showFeatureview() {
  if (!AdsOff()) Call("showFeatureviewRect", {engine::Value(1)});
}

void testAndroid::showFeatureview2() {
  if (!AdsOff()) Call("showFeatureviewRect", {engine::Value(2)});
}

void testAndroid::hideFeatureview() {
  if (!AdsOff()) Call("hideFeatureview");
}

void testAndroid::showAds() {
  if (!AdsOff()) Call("showAds");
}

void testAndroid::hideAds() {
  if (!AdsOff()) Call("hideAds");
}

void testAndroid::showExitview() {
  if (!AdsOff()) Call("showExitAds");
}

void testAndroid::hideExitview() {
  if (!AdsOff()) Call("hideExitAds");
}

bool testAndroid::isAdsShowing() {
  return host::Activity::Current().CallBool("isFullScreenSmallIsShowing");
}

bool testAndroid::isReady() {
  return host::Activity::Current().CallBool("isFullScreenSmallIsReady");
}

void testAndroid::ShowVideo() { Call("ShowVideo"); }

bool testAndroid::isVideoReady() {
  return host::Activity::Current().CallBool("CanShowVideo");
}

// The cast fixes the argument as a 32-bit integer, whatever the width of int. The index is passed
// on without a range check.
void testAndroid::purchase(int t) { Call("purchase", {engine::Value(static_cast<std::int32_t>(t))}); }

void testAndroid::Rate() { Call("rate"); }

void testAndroid::MoreGame() { Call("moreGames"); }

void testAndroid::Notification(bool v) { Call("Notification", {engine::Value(v)}); }

void testAndroid::Exit() { Call("Exit"); }

std::int64_t testAndroid::getServerTime() {
  return host::Activity::Current().CallLong("getTime");
}

void testAndroid::HideLoading() { Call("internalHideFakeloading"); }

void testAndroid::quit() { Call("quit"); }

// "quit" counts as handled even when the host call fails; other messages go to the base class.
bool testAndroid::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method == "quit") {
    // A widget's click: a host that cannot quit is logged and the game goes on.
    try {
      quit();
    } catch (const host::CallFailed& e) {
      Dev::Log::E(std::string("testAndroid: ") + e.what());
    }
    return true;
  }
  return Component::OnMessage(method, arg);
}
