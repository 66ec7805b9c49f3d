#pragma once
// Loading: the loading screen of the hub scene "Loading", through which every scene change
// passes. The scene being left stores {"Scene": target, "Data": payload (optional)} for
// "Loading" in the scene-parameter store and loads "Loading"; this screen hands the payload on
// as the target's parameters, shows a random tip and a progress bar, and after 1 s loads the
// target asynchronously. At launch there is no table: after 3 s it opens the main menu of the
// device tier ("test" on the high tier, "low_main" on the low tier). It never removes the
// "Loading" entry, so loading "Loading" again repeats the last change with the same payload.
#include <memory>
#include <string>

#include "content/scene_manager.h"
#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/engine.h"
#include "engine/ref.h"
#include "engine/transform.h"
#include "ui/button.h"

class Loading : public engine::Component {
 public:
  Loading() = default;
  Loading(const Loading& other);

  Korvel::Scenes::SceneManager* sceneManager = nullptr;
  // The target's load, once it has begun.
  std::shared_ptr<engine::AsyncOperation> async;
  // Seconds since the screen started.
  float t = 0.f;
  // The wait before the load begins.
  float time = 1.f;
  // The loading bar (0..1); scene.
  engine::Ref<ui::ProgressBar> s;
  // The target scene.
  std::string str;
  // One child per tip; scene.
  engine::Ref<engine::Transform> tips;

  void OnEnable() override;
  void Update() override;

  // Waits, then loads `scene` asynchronously and ends when the load is done.
  engine::Coroutine WaitAndLoad(float waitTime, std::string scene);

 private:
  bool enabled_once_ = false;
};
