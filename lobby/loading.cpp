/*
 * Turns the stored "Loading" table into one timed, asynchronous scene load. OnEnable picks the
 * target and the wait and starts WaitAndLoad; the coroutine sets async once the wait is over.
 * Update reads t, time and async to drive the bar, so the bar changes its source when the load
 * begins.
 */
#include "lobby/loading.h"

#include <algorithm>
#include <vector>

#include "content/my_environment.h"
#include "core/dev.h"
#include "core/game_object_extension.h"
#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/time.h"

// sceneManager, async and enabled_once_ keep their defaults, so a copy starts its own load when it
// is first enabled.
Loading::Loading(const Loading& other)
    : engine::Component(other), t(other.t), time(other.time), s(other.s), str(other.str), tips(other.tips) {}

void Loading::OnEnable() {
  if (enabled_once_) return;
  enabled_once_ = true;
  sceneManager = &Korvel::Scenes::SceneManager::GetInstance();
  engine::Resources::UnloadUnusedAssets();
  if (tips) {
    const int count = static_cast<int>(tips->childCount());
    engine::Ref<engine::GameObject> group(&tips->gameObject());
    // Hides the whole tree first; the group itself must come back on, or the tip picked below
    // would stay hidden under an inactive parent.
    GameObjectExtension::SetActiveRecursive(group, false);
    group->SetActive(true);
    if (count > 0) {
      const int pick = engine::Random::Range(0, count);
      GameObjectExtension::SetActiveRecursive(engine::Ref<engine::GameObject>(&tips->GetChild(static_cast<std::size_t>(pick)).gameObject()), true);
    }
  }
  const engine::Value params = sceneManager->GetSceneParams("Loading");
  const engine::Value* scene = params.Is<engine::ValueMap>() ? params.Find("Scene") : nullptr;
  if (scene && !(scene->Is<std::string>() && engine::Engine::HasScene(scene->AsString()))) {
    Dev::Log::E("Loading: the \"Loading\" table names no scene to open (" + params.ToString() +
                "); opening the main menu instead");
    scene = nullptr;
  }
  if (!scene) {
    str = Korvel::Constant::MyEnvironment::GetInstance().getHigh() ? "test" : "low_main";
    time = 3.f;
  } else {
    str = scene->AsString();
    if (const engine::Value* data = params.Find("Data")) sceneManager->SetSceneParams(str, *data);
    time = 1.f;
  }
  StartCoroutine(WaitAndLoad(time, str), "WaitAndLoad");
}

void Loading::Update() {
  t += engine::Time::deltaTime();
  // The wait fills the first half: 1.5 s of 3 s gives 0.25. The load then runs from 0.6 to 1.1,
  // which the min below cuts to 1.
  const float value = async ? async->progress() * 0.5f + 0.6f : t / time * 0.5f;
  if (s) s->value(std::min(value, 1.f));
}

engine::Coroutine Loading::WaitAndLoad(float waitTime, std::string scene) {
  co_yield engine::WaitForSeconds{waitTime};
  async = engine::SceneManager::LoadSceneAsync(scene);
  while (async && !async->isDone()) co_yield engine::NextFrame{};
}
