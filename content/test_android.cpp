#include "content/test_android.h"

#include <exception>
#include <string>
#include <utility>

#include "core/dev.h"
#include "host/activity.h"

namespace {

void Failed(std::string_view method, const char* why) {
  Dev::Log::E("testAndroid: the host call \"" + std::string(method) + "\" failed: " + why);
}

// Runs one host call; a failure is logged and gives `fallback`.
template <class F, class R = std::invoke_result_t<F, host::Activity&>>
R Guarded(std::string_view method, F&& call, R fallback = R()) {
  try {
    return call(host::Activity::Current());
  } catch (const std::exception& e) {
    Failed(method, e.what());
  } catch (...) {
    Failed(method, "unknown error");
  }
  return fallback;
}

template <class F>
void GuardedVoid(std::string_view method, F&& call) {
  try {
    call(host::Activity::Current());
  } catch (const std::exception& e) {
    Failed(method, e.what());
  } catch (...) {
    Failed(method, "unknown error");
  }
}

void Call(std::string_view method, host::Args args = {}) {
  GuardedVoid(method, [&](host::Activity& a) { a.Call(method, std::move(args)); });
}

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
  return Guarded("isFullScreenSmallIsShowing",
                 [](host::Activity& a) { return a.CallBool("isFullScreenSmallIsShowing"); });
}

bool testAndroid::isReady() {
  return Guarded("isFullScreenSmallIsReady", [](host::Activity& a) { return a.CallBool("isFullScreenSmallIsReady"); });
}

void testAndroid::ShowVideo() { Call("ShowVideo"); }

bool testAndroid::isVideoReady() {
  return Guarded("CanShowVideo", [](host::Activity& a) { return a.CallBool("CanShowVideo"); });
}

void testAndroid::purchase(int t) { Call("purchase", {engine::Value(static_cast<std::int32_t>(t))}); }

void testAndroid::Rate() { Call("rate"); }

void testAndroid::MoreGame() { Call("moreGames"); }

void testAndroid::Notification(bool v) { Call("Notification", {engine::Value(v)}); }

void testAndroid::Exit() { Call("Exit"); }

std::int64_t testAndroid::getServerTime() {
  return Guarded("getTime", [](host::Activity& a) { return a.CallLong("getTime"); });
}

void testAndroid::HideLoading() { Call("internalHideFakeloading"); }

void testAndroid::quit() { Call("quit"); }

bool testAndroid::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method == "quit") {
    quit();
    return true;
  }
  return Component::OnMessage(method, arg);
}
