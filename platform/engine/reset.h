#pragma once
// One reset point for process-wide statics (singletons, caches, debounce stamps): each owner
// registers a function once; tests and the host call ResetAll between runs.
#include <functional>
#include <string>

namespace engine {

class StaticReset {
 public:
  // Registers `fn` under `name`; registering a name again replaces its function.
  static void Register(std::string name, std::function<void()> fn);
  static void ResetAll();
};

// Registers at static-initialisation time: `static engine::StaticResetter r("X", []{...});`
struct StaticResetter {
  StaticResetter(std::string name, std::function<void()> fn) { StaticReset::Register(std::move(name), std::move(fn)); }
};

}  // namespace engine
