/*
 * Forwards two calls by name to the current host activity through one guard, which logs whatever
 * they throw instead of passing it on.
 */
#include "content/app_helper.h"

#include <exception>
#include <string>

#include "core/dev.h"
#include "host/activity.h"

namespace {

template <class F>
void Guard(F&& call) {
  try {
    // Fetched inside the try, so a throwing lookup is logged too.
    call(host::Activity::Current());
  } catch (const std::exception& e) {
    Dev::Log::D(e);
  } catch (...) {
    Dev::Log::D(std::string("AppHelper: the host call failed: unknown error"));
  }
}

}  // namespace

void AppHelper::Rate(std::string_view packageName) {
  Guard([&](host::Activity& a) { a.Call("rate", {engine::Value(std::string(packageName))}); });
}

void AppHelper::MoreGames() {
  Guard([](host::Activity& a) { a.Call("moreGames"); });
}
