/*
 * Starts the next scene load as soon as the component awakes, using the component both to run the
 * routine and to hear its progress.
 */
#include "library/scene_loading.h"

#include "library/res_manager.h"

namespace Zb::Scenes {

void SceneLoading::Awake() {
  Res::ResManager::UnloadUnusedAssets();
  if (LoadingHandled()) return;
  auto& manager = SceneManager::Instance();
  const std::string scene = manager.targetLevelName.empty() ? defaultLoading : manager.targetLevelName;
  // The routine ends with this component, so it hears OnStopLoading only if its object outlives
  // the loading scene.
  manager.LoadLevelAsync(scene, *this, this);
}

}  // namespace Zb::Scenes
