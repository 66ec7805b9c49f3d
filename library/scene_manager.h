#pragma once
// Zb.Scenes.SceneManager: the library's scene loads with progress callbacks, optionally through a
// loading scene that then loads the target, and one parameter object per scene name. One per
// process, made on first use; main thread only.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/ref.h"

namespace Zb::Scenes {

// Base of the parameter objects handed to a scene.
class SceneParam {
 public:
  virtual ~SceneParam() = default;
};
using OnSceneParam = std::function<void(std::shared_ptr<SceneParam>)>;

class ISceneListener {
 public:
  virtual ~ISceneListener() = default;
  virtual void OnStartLoading() = 0;
  // From 0 to 1.
  virtual void OnProgressLoading(float progress) = 0;
  virtual void OnStopLoading() = 0;
};

class SceneManager {
 public:
  static SceneManager& Instance();

  // Replaces an earlier entry of the name; entries are never removed.
  void SetSceneParams(const std::string& sceneName, std::shared_ptr<SceneParam> sceneParam);
  // None when the name has no entry.
  std::shared_ptr<SceneParam> GetSceneParams(const std::string& sceneName) const;

  // The loaded scene's place in the game's scene list (-1 outside it), and its name.
  int CurrentScene() const;
  std::string CurrentSceneName() const;

  // Loads the scene asynchronously from a routine run on `component`: the listener (when given)
  // hears the start, the progress once per frame and the end. The routine ends, without further
  // calls, with its component; a listener that is a component is not called once it is gone. A
  // listener's error is logged and the routine goes on. A scene that is not registered is logged
  // and the routine ends after the start.
  void LoadLevelAsync(const std::string& levelName, engine::Component& component);
  void LoadLevelAsync(const std::string& levelName, engine::Component& component, ISceneListener* listener);
  // Loads the loading scene; its SceneLoading goes on to `targetLevelName`.
  void LoadLevelAsync(const std::string& loadingLevelName, const std::string& targetLevelName,
                      engine::Component& component);
  void LoadLevelAsync(const std::string& loadingLevelName, const std::string& targetLevelName,
                      engine::Component& component, ISceneListener* listener);

  // The load started last.
  const std::shared_ptr<engine::AsyncOperation>& Async() const { return asyncOperation; }

  // Set by the two-scene load and never cleared: every later loading scene goes on to it.
  std::string targetLevelName;
  std::unordered_map<std::string, std::shared_ptr<SceneParam>> sceneParams;
  std::shared_ptr<engine::AsyncOperation> asyncOperation;

 private:
  struct Listener;
  static engine::Coroutine Loading(SceneManager* self, std::string levelName, std::shared_ptr<Listener> listener);
};

}  // namespace Zb::Scenes
