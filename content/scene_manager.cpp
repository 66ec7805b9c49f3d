/*
 * Keeps one parameter value per scene name for the whole process and turns the active scene's name
 * into its place in a fixed list. Calls go through the instance held in `Slot()`: `GetInstance`
 * fills it when empty and `Reset` empties it, so a reference taken before a reset must not be used
 * after it. The scene name is asked from the engine at each call and not kept here.
 */
#include "content/scene_manager.h"

#include <array>
#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/reset.h"

namespace Korvel::Scenes {
namespace {

constexpr std::string_view kChannel = "SceneManager";

// The game's scenes in build order (the engine stand-in keeps names only).
constexpr std::array<std::string_view, 8> kBuildOrder = {"Loading",     "test",     "low_main", "cao",
                                                          "Playing_Low", "low_play", "freshman", "ri"};

// A function-local static is built on first call, so it is ready even when another global asks for
// it during start-up.
std::unique_ptr<SceneManager>& Slot() {
  static std::unique_ptr<SceneManager> instance;
  return instance;
}

engine::StaticResetter g_reset("Korvel::Scenes::SceneManager", [] { SceneManager::Reset(); });

}  // namespace

SceneManager& SceneManager::GetInstance() {
  std::unique_ptr<SceneManager>& slot = Slot();
  // The constructor is private, so `std::make_unique` could not call it.
  if (!slot) slot.reset(new SceneManager());
  return *slot;
}

void SceneManager::Reset() { Slot().reset(); }

void SceneManager::SetSceneParams(std::string_view sceneName, engine::Value sceneParam) {
  // Must be read before the value is moved into the map below.
  const bool none = sceneParam.IsNone();
  auto it = sceneParams.find(sceneName);
  // `emplace` leaves an existing entry as it is, so the old one has to go first.
  if (it != sceneParams.end()) sceneParams.erase(it);
  sceneParams.emplace(std::string(sceneName), std::move(sceneParam));
  if (none) engine::Log::Debug(kChannel, sceneName);
  engine::Log::Debug(kChannel, std::to_string(sceneParams.size()));
}

engine::Value SceneManager::GetSceneParams(std::string_view sceneName) const {
  auto it = sceneParams.find(sceneName);
  return it == sceneParams.end() ? engine::Value() : it->second;
}

void SceneManager::RemoveSceneParams(std::string_view sceneName) {
  auto it = sceneParams.find(sceneName);
  if (it != sceneParams.end()) sceneParams.erase(it);
}

bool SceneManager::HasSceneParams(std::string_view sceneName) const {
  return sceneParams.find(sceneName) != sceneParams.end();
}

std::string SceneManager::CurrentSceneName() const { return engine::SceneManager::GetActiveSceneName(); }

std::int32_t SceneManager::CurrentScene() const {
  const std::string name = CurrentSceneName();
  // The position is the result: "cao" gives 3. Inserting a name shifts the numbers after it.
  for (std::size_t i = 0; i < kBuildOrder.size(); ++i)
    if (kBuildOrder[i] == name) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace Korvel::Scenes
