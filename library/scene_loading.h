#pragma once
// Zb.Scenes.SceneLoading: the component of a loading scene. At its creation it releases unused
// resources and loads the scene manager's target (or `defaultLoading` when none is set), reporting
// that load's progress to itself.
#include <string>

#include "engine/component.h"
#include "library/scene_manager.h"

namespace Zb::Scenes {

class SceneLoading : public engine::Component, public ISceneListener {
 public:
  // The scene to load when the scene manager has no target; set on the scene object.
  std::string defaultLoading;

  void Awake() override;
  // True takes the load into the subclass's own hands: nothing is loaded.
  virtual bool LoadingHandled() { return false; }
  void OnStartLoading() override {}
  void OnProgressLoading(float progress) override { (void)progress; }
  void OnStopLoading() override {}
};

}  // namespace Zb::Scenes
