/*
 * The first object to claim a key in Awake is kept across loads, and a later one is destroyed; the
 * static reset empties the shared map, so keys can be claimed afresh.
 */
#include "core/dont_destroy_this.h"

#include "engine/engine.h"
#include "engine/reset.h"

namespace {
const engine::StaticResetter kReset("DontDestroyThis.caches", [] { DontDestroyThis::caches().clear(); });
}  // namespace

std::map<std::string, engine::Ref<DontDestroyThis>, std::less<>>& DontDestroyThis::caches() {
  static std::map<std::string, engine::Ref<DontDestroyThis>, std::less<>> c;
  return c;
}

void DontDestroyThis::Awake() {
  auto& c = caches();
  if (c.contains(key)) {
    engine::Destroy(gameObject());
    return;
  }
  c.emplace(key, engine::Ref<DontDestroyThis>(this));
  engine::DontDestroyOnLoad(gameObject());
}
