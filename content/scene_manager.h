#pragma once
// The process-wide store through which one scene hands data to the next: one parameter value
// per scene name. Scene loads never touch it; entries live until replaced or removed.
// By convention the entry of "Loading" is the map {"Scene": target name, "Data": payload
// (optional)}, read by the loading screen. Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace Korvel::Scenes {

class SceneManager {
 public:
  // The one store, made empty on first use.
  static SceneManager& GetInstance();
  // Drops the store; the next GetInstance makes a new one (registered with engine::StaticReset).
  static void Reset();

  // Replaces any entry of the scene. A none value is stored too (the entry exists without a
  // value) and its scene name is written to the debug log; then the entry count is logged.
  void SetSceneParams(std::string_view sceneName, engine::Value sceneParam);
  // The stored value; none when the scene has no entry (or holds none).
  engine::Value GetSceneParams(std::string_view sceneName) const;
  void RemoveSceneParams(std::string_view sceneName);
  bool HasSceneParams(std::string_view sceneName) const;
  std::size_t Count() const { return sceneParams.size(); }

  // The scene now loaded.
  std::string CurrentSceneName() const;
  // Its place in the game's scene list, or -1 for a scene outside it.
  std::int32_t CurrentScene() const;

 private:
  SceneManager() = default;

  std::map<std::string, engine::Value, std::less<>> sceneParams;
};

}  // namespace Korvel::Scenes
