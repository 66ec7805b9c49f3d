/*
 * Keeps named reset callbacks in one table and runs them in name order.
 */
#include "engine/reset.h"

#include <map>
#include <mutex>
#include <vector>

namespace engine {
namespace {
struct Resets {
  std::mutex mutex;
  std::map<std::string, std::function<void()>> fns;
};
Resets& R() {
  static Resets r;
  return r;
}
}  // namespace

void StaticReset::Register(std::string name, std::function<void()> fn) {
  std::lock_guard lock(R().mutex);
  // Registering a name again replaces its callback.
  R().fns[std::move(name)] = std::move(fn);
}

void StaticReset::ResetAll() {
  std::vector<std::function<void()>> fns;
  {
    std::lock_guard lock(R().mutex);
    for (auto& [name, fn] : R().fns) fns.push_back(fn);
  }
  // Run outside the lock, so a callback may itself call Register without deadlock.
  for (auto& fn : fns) fn();
}

}  // namespace engine
