/*
 * Keeps one process-wide table of asset builders and, for each engine, a cache of what they built.
 * LoadAny() copies the entry under the lock, builds on a cache miss, then converts the value to
 * the wanted type.
 */
#include "engine/render_assets.h"

#include <map>
#include <mutex>

#include "engine/engine.h"

namespace engine {
namespace {

struct Entry {
  std::type_index type = typeid(void);
  std::function<std::shared_ptr<void>()> builder;
  std::shared_ptr<void> (*convert)(const std::shared_ptr<void>&, std::type_index) = nullptr;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Entry, std::less<>> entries;
};
// Built on first call, so static initializers elsewhere can register.
Registry& Reg() {
  static Registry r;
  return r;
}

// What the current engine has built, by path.
struct AssetCache {
  explicit AssetCache(Engine&) {}
  // The converter of the registration that built it, so a later re-registration cannot mistype it.
  std::map<std::string, std::pair<std::shared_ptr<void>, Entry>, std::less<>> built;
};

}  // namespace

void Assets::RegisterAny(std::string path, std::type_index type, Builder builder, Converter convert) {
  std::lock_guard lock(Reg().mutex);
  Reg().entries[std::move(path)] = Entry{type, std::move(builder), convert};
}

bool Assets::Has(std::string_view path) {
  std::lock_guard lock(Reg().mutex);
  return Reg().entries.contains(path);
}

std::shared_ptr<void> Assets::LoadAny(std::string_view path, std::type_index want) {
  // Copied so that the builder runs unlocked; a builder that itself loads or registers assets
  // would otherwise deadlock on the mutex.
  Entry entry;
  {
    std::lock_guard lock(Reg().mutex);
    auto it = Reg().entries.find(path);
    if (it == Reg().entries.end()) return nullptr;
    entry = it->second;
  }
  auto& cache = Engine::Current().Extension<AssetCache>().built;
  auto it = cache.find(path);
  if (it == cache.end()) {
    std::shared_ptr<void> made = entry.builder ? entry.builder() : nullptr;
    // A null result is cached too, so this engine does not retry a failed builder.
    it = cache.emplace(std::string(path), std::make_pair(std::move(made), entry)).first;
  }
  const auto& [value, built_by] = it->second;
  return value ? built_by.convert(value, want) : nullptr;
}

}  // namespace engine
