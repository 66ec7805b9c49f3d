#pragma once
#include <source_location>

#include "core/dev.h"

class DevExtension {
 public:
  // Dev.Log.D of `message`, written as a call on any value; `self` is not used.
  template <class S, class T>
  static void Log(const S& self, const T& message, std::source_location where = std::source_location::current()) {
    (void)self;
    Dev::Log::D(message, where);
  }
};
