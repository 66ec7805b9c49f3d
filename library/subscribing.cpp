/*
 * Sets named flags and fires an event once all are set.
 */
#include "library/subscribing.h"

#include <algorithm>

void Subscribing::Subscribe(const std::string& name) {
  ChangeValue(name, true);
  Check();
}

void Subscribing::Check() {
  const bool all = std::all_of(values.begin(), values.end(), [](bool v) { return v; });
  if (!all || done || onSubscribingDone.empty()) return;
  // Set before the call, so a subscriber that calls Check again causes no second announcement.
  done = true;
  onSubscribingDone();
}
