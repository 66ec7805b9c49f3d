/*
 * Runs scene loads as coroutines on a component chosen by the caller and passes their progress to
 * an optional listener. The LoadLevelAsync overloads narrow down to one that wraps the listener
 * and starts the routine; the two-scene forms first store the target that a loading scene later
 * reads. The manager also keeps the parameter objects by scene name and the operation of the load
 * started last.
 */
#include "library/scene_manager.h"

#include <exception>
#include <utility>

#include "content/scene_manager.h"
#include "core/dev.h"
#include "engine/reset.h"

namespace Zb::Scenes {
namespace {

std::unique_ptr<SceneManager>& Slot() {
  static std::unique_ptr<SceneManager> instance;
  // The callback empties the slot, and the next Instance call makes a new manager; a reference
  // kept from before then no longer points to a live one.
  static engine::StaticResetter reset("Zb.Scenes.SceneManager", [] { instance.reset(); });
  return instance;
}

}  // namespace

// A listener as the routine holds it: a listener that is a scene component is called only while
// it lives.
struct SceneManager::Listener {
  // Not owned. A listener that is no component cannot be checked for life, so its owner must keep
  // it until the routine ends.
  ISceneListener* listener = nullptr;
  engine::Ref<engine::Component> component;
  // Kept apart from `component`, because an empty reference alone could not tell a listener that
  // is gone from one that never was a component.
  bool isComponent = false;

  template <class F>
  void Call(const char* what, F&& f) const {
    if (!listener || (isComponent && (!component || component->destroying()))) return;
    // Errors stop here; one that escaped into the routine would end it before the later calls to
    // the listener.
    try {
      f(*listener);
    } catch (const std::exception& e) {
      Dev::Log::E(std::string("SceneManager: ") + what + " failed: " + e.what());
    } catch (...) {
      Dev::Log::E(std::string("SceneManager: ") + what + " failed");
    }
  }
};

SceneManager& SceneManager::Instance() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<SceneManager>();
  return *slot;
}

void SceneManager::SetSceneParams(const std::string& sceneName, std::shared_ptr<SceneParam> sceneParam) {
  sceneParams[sceneName] = std::move(sceneParam);
}

std::shared_ptr<SceneParam> SceneManager::GetSceneParams(const std::string& sceneName) const {
  auto it = sceneParams.find(sceneName);
  return it == sceneParams.end() ? nullptr : it->second;
}

// The index comes from the game's own scene manager and the name below from the engine's, not from
// the loads started here.
int SceneManager::CurrentScene() const { return Korvel::Scenes::SceneManager::GetInstance().CurrentScene(); }

std::string SceneManager::CurrentSceneName() const { return engine::SceneManager::GetActiveSceneName(); }

void SceneManager::LoadLevelAsync(const std::string& levelName, engine::Component& component) {
  LoadLevelAsync(levelName, component, nullptr);
}

void SceneManager::LoadLevelAsync(const std::string& levelName, engine::Component& component, ISceneListener* listener) {
  auto held = std::make_shared<Listener>();
  held->listener = listener;
  // Finds out at run time whether the listener is also a component; a null listener gives null and
  // leaves the wrapper silent.
  if (auto* c = dynamic_cast<engine::Component*>(listener)) {
    held->component = engine::Ref<engine::Component>(c);
    held->isComponent = true;
  }
  component.StartCoroutine(Loading(this, levelName, std::move(held)), "LoadLevelAsync");
}

void SceneManager::LoadLevelAsync(const std::string& loadingLevelName, const std::string& targetLevelName,
                                  engine::Component& component) {
  LoadLevelAsync(loadingLevelName, targetLevelName, component, nullptr);
}

void SceneManager::LoadLevelAsync(const std::string& loadingLevelName, const std::string& targetLevelName,
                                  engine::Component& component, ISceneListener* listener) {
  // Stored before the load starts, since a SceneLoading reads it in its Awake. `this->` is needed
  // because the parameter hides the field.
  this->targetLevelName = targetLevelName;
  LoadLevelAsync(loadingLevelName, component, listener);
}

// `self` is used only in the first segment, which runs inside LoadLevelAsync.
engine::Coroutine SceneManager::Loading(SceneManager* self, std::string levelName, std::shared_ptr<Listener> listener) {
  // Comes before the scene name is checked, so a listener hears the start, but no end, of a load
  // that cannot happen.
  listener->Call("OnStartLoading", [](ISceneListener& l) { l.OnStartLoading(); });
  if (!engine::Engine::HasScene(levelName)) {
    Dev::Log::E("SceneManager: no scene named \"" + levelName + "\" to load");
    co_return;
  }
  auto op = engine::SceneManager::LoadSceneAsync(levelName);
  // The loop below works on its own `op`, so a later load that replaces the field does not disturb
  // this one.
  self->asyncOperation = op;
  while (!op->isDone()) {
    // The first report is made before the first wait, thus still inside the LoadLevelAsync call.
    listener->Call("OnProgressLoading", [&](ISceneListener& l) { l.OnProgressLoading(op->progress()); });
    co_yield engine::NextFrame{};
  }
  // The loop reports no progress once the load is done, so a listener should take this call, and
  // not a progress of 1, as the end.
  listener->Call("OnStopLoading", [](ISceneListener& l) { l.OnStopLoading(); });
}

}  // namespace Zb::Scenes
