/*
 * Forwards each request by method name to the current host activity. The requests run through
 * Guard, so an exception from the host is logged here and doesn't reach the caller. The commands
 * go through Call, which drops Guard's result, while the two queries return it.
 */
#include "content/platform.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "core/dev.h"
#include "host/activity.h"

namespace {

// Runs one host call; a failure is logged with Dev.Log.D and gives false.
template <class F>
bool Guard(F&& call) {
  // Current() is evaluated inside the try, so an exception while getting the activity is caught
  // like one from the call itself.
  try {
    return call(host::Activity::Current());
  } catch (const std::exception& e) {
    Dev::Log::D(e);
  } catch (...) {
    Dev::Log::D(std::string("Platform: the host call failed: unknown error"));
  }
  return false;
}

void Call(std::string_view method, host::Args args = {}) {
  Guard([&](host::Activity& a) {
    a.Call(method, std::move(args));
    return true;
  });
}

}  // namespace

// false means either that the host said no or that the call failed; the log entry tells them
// apart.
bool Platform::IsFullScreenSmallIsReady() {
  return Guard([](host::Activity& a) { return a.CallBool("isFullScreenSmallIsReady"); });
}

bool Platform::IsFullScreenSmallIsShowing() {
  return Guard([](host::Activity& a) { return a.CallBool("isFullScreenSmallIsShowing"); });
}

void Platform::ShowExitAds() { Call("showExitAds"); }

void Platform::HideExitAds() { Call("hideExitAds"); }

void Platform::ShowAds() { Call("showAds"); }

void Platform::HideAds() { Call("hideAds"); }

void Platform::HideLoading() { Call("internalHideFakeloading"); }

void Platform::ShowFeatureview() {
  Dev::Log::D(std::string("ShowFeatureview"));
  Call("showFeatureview");
}

void Platform::ShowFeatureviewRect(int type) {
  Dev::Log::D(std::string("ShowFeatureviewRect"));
  Call("showFeatureviewRect", {engine::Value(static_cast<std::int32_t>(type))});
}

void Platform::HideFeatureview() { Call("hideFeatureview"); }

void Platform::Purchase(int id) { Call("purchase", {engine::Value(static_cast<std::int32_t>(id))}); }
