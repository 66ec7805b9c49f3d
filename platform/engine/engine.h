#pragma once
// The engine: owns every object, drives the frame and keeps time, scenes and templates.
//
// One frame (Step):
//   1. input events queued for this frame become the frame's input state; BeginFrame hooks
//   2. fixed steps: as many 0.02 s steps as accumulated game time allows (none at time scale 0),
//      each: FixedUpdate, then FixedStep hooks (physics step, contact and trigger callbacks)
//   3. pending Starts
//   4. Update
//   5. coroutines, delayed calls and delayed destroys that are due
//   6. LateUpdate, then LateUpdate hooks
//   7. deferred destroys (OnDisable, OnDestroy, then memory)
//   8. a requested scene load (the last request of the frame wins); EndFrame hooks
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/render_assets.h"

namespace engine {

class RandomStream;
class Engine;

namespace detail {
// The current engine; Engine::Current reads it on every time, input and screen query.
extern Engine* g_current_engine;
}  // namespace detail

struct EngineSettings {
  int screen_width = 1280;
  int screen_height = 720;
  std::string device_model = "Headless";
  std::string operating_system = "Android OS 9 / API-28";
  std::string data_path = ".";
  float maximum_delta_time = 1.f / 3.f;
  int async_load_frames = 2;  // frames until LoadSceneAsync is done
  std::uint32_t random_seed = 12345;
  // Recorded requests of the game.
  int sleep_timeout = -2;
  int target_frame_rate = -1;
  bool quit_requested = false;
};

struct TimeState {
  double time = 0;
  double unscaled_time = 0;
  double fixed_time = 0;
  float delta_time = 0;
  float unscaled_delta_time = 0;
  float time_scale = 1;
  float fixed_delta_time = 0.02f;
  int frame_count = 0;
  bool in_fixed_step = false;
};

class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  const std::string& scene() const { return scene_; }

 private:
  friend class Engine;
  std::string scene_;
  float progress_ = 0;
  bool done_ = false;
  int frames_left_ = 0;
};

// BeforeSceneBuild runs in a scene load after the old scene is gone and before the new one is built.
enum class FramePhase { BeginFrame, FixedStep, LateUpdate, EndFrame, BeforeSceneBuild };

using SceneBuilder = std::function<void()>;
// Builds a template's root object (and its children) and returns it.
using TemplateBuilder = std::function<Ref<GameObject>()>;

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The process's engine; a default one is made on first use.
  static Engine& Current();
  // Replaces the current engine by a fresh one (the old one unloads everything first).
  static Engine& Reset(EngineSettings settings = {});

  // Runs one frame whose real duration is `real_delta` seconds.
  void Step(float real_delta);
  // Steps frames of 1/fps seconds until `seconds` of real time have passed.
  void Run(float seconds, float fps = 60.f);

  const EngineSettings& settings() const { return settings_; }
  EngineSettings& mutable_settings() { return settings_; }
  TimeState& time() { return time_; }
  InputState& input() { return input_; }
  RandomStream& random() { return *random_; }

  // Scenes (registered process-wide by name).
  static void RegisterScene(std::string name, SceneBuilder builder);
  static bool HasScene(std::string_view name);
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  const std::string& sceneName() const { return scene_name_; }
  int sceneLoads() const { return scene_loads_; }

  // Templates (registered process-wide by resource path, built once per engine on first load).
  static void RegisterTemplate(std::string path, TemplateBuilder builder);
  static bool HasTemplate(std::string_view path);
  Ref<GameObject> LoadTemplate(std::string_view path);
  // Builds a template outside the registry (asset bundles): objects the builder creates belong to
  // it. None (logged) when the builder fails or returns an object that is not part of it.
  Ref<GameObject> BuildTemplate(const TemplateBuilder& builder, std::string_view what);
  int unloadUnusedAssetsCalls() const { return unload_calls_; }
  void UnloadUnusedAssets() { ++unload_calls_; }

  // Objects.
  GameObject* CreateObject(std::string name, Transform* parent);
  GameObject* Clone(const GameObject& original, Transform* parent);
  void Destroy(Object* target, float delay = 0.f);
  void DontDestroyOnLoad(GameObject& root);
  // Objects of loaded scenes (and surviving roots) in creation order, templates excluded.
  std::vector<GameObject*> Objects() const;
  std::size_t objectCount() const { return objects_.size(); }

  // Per-engine state of other modules (physics world, UI state, ...), made on first use.
  template <class T>
  T& Extension() {
    auto& last = LastExtension<T>();
    if (last.first == serial_) return *last.second;
    auto it = extensions_.find(typeid(T));
    if (it == extensions_.end())
      it = extensions_.emplace(typeid(T), std::make_shared<T>(*this)).first;
    last = {serial_, static_cast<T*>(it->second.get())};
    return *last.second;
  }
  template <class T>
  T* FindExtension() {
    auto& last = LastExtension<T>();
    if (last.first == serial_) return last.second;
    auto it = extensions_.find(typeid(T));
    if (it == extensions_.end()) return nullptr;
    last = {serial_, static_cast<T*>(it->second.get())};
    return last.second;
  }
  int AddHook(FramePhase phase, std::function<void()> fn);
  void RemoveHook(int id);

  // Coroutines and delayed calls (used through Component).
  void StartCoroutine(Component& owner, Coroutine co, std::string name);
  void StopCoroutines(const Component& owner, std::string_view name, bool all);
  void Invoke(Component& owner, std::string name, float delay, float rate, std::function<void()> fn);
  void CancelInvoke(const Component& owner, std::string_view name, bool all);
  bool IsInvoking(const Component& owner, std::string_view name) const;
  std::size_t coroutineCount() const { return coroutines_.size(); }

  // Lifecycle entry points used by GameObject, Component and Transform.
  void OnAttached(Component& c);
  void OnEnabledChanged(Component& c);
  void OnActiveChanged(GameObject& go);
  void OnParentChanged(GameObject& go);
  void OnRunnableChanged(Component& c);
  void Register(Object& o);
  // Between these, added components wait; at the outermost end they awake in the order added.
  void BeginDeferred() { ++deferred_depth_; }
  void EndDeferred();

  // Logs an exception that escaped a callback, naming the object and component.
  static void LogCallbackError(const Component* c, std::string_view step, std::string_view what);

 private:
  using Slot = detail::HandleSlot;
  struct CoroutineEntry {
    Ref<Component> owner;
    std::string name;
    Coroutine co;
    double wake_time = 0;
    int ready_frame = 0;  // a step yielded in frame F resumes in F + 1 at the earliest
    bool realtime = false;
    bool stopped = false;
  };
  struct InvokeEntry {
    Ref<Component> owner;
    std::string name;
    double due = 0;
    float rate = -1;
    std::function<void()> fn;
    bool cancelled = false;
  };
  struct DelayedDestroy {
    Handle target;
    double due = 0;
  };
  struct PendingLoad {
    std::string scene;
    std::shared_ptr<AsyncOperation> op;
  };
  struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
  };

  // Per thread and type, the extension the last engine asked gave. Extensions live as long as
  // their engine, and an engine's serial is never reused, so the pair stays true while it
  // matches; the physics world alone is asked for by every query.
  template <class T>
  static std::pair<std::uint64_t, T*>& LastExtension() {
    thread_local std::pair<std::uint64_t, T*> last{0, nullptr};
    return last;
  }
  static std::uint64_t NextSerial();
  // Makes the default engine when none is current.
  [[gnu::cold]] static Engine& MakeDefault();
  // Makes `e` (or none) the current engine and publishes its handle table.
  static void SetCurrent(Engine* e);
  friend Handle detail::Remap(Handle);

  Handle AllocateSlot();
  void BindSlot(Handle h, Object& o);
  void ReleaseSlot(Handle h);

  void Activate(Component& c);
  void Deactivate(Component& c);
  void PropagateActive(GameObject& go, bool parent_active);
  void CollectSubtree(GameObject& go, std::vector<GameObject*>& out);
  void MarkDestroying(GameObject& go);
  void FlushDestroys();
  void DestroyNow(std::vector<Object*> targets);
  void RunStarts();
  void RunStep(std::vector<Component*>& list, std::uint32_t flag);
  template <class StepFn>
  void Walk(std::vector<Component*>& list, const char* what, StepFn step);
  std::vector<Component*>& StepList(std::uint32_t flag);
  void InsertStep(std::vector<Component*>& list, Component* c);
  void RunScheduled();
  void ScheduleNext(CoroutineEntry& e);
  bool Due(const CoroutineEntry& e) const;
  void RunHooks(FramePhase phase);
  void PerformLoad(const std::string& name);
  void UnloadAll(bool include_surviving);
  void Compact();

  EngineSettings settings_;
  TimeState time_;
  InputState input_;
  std::unique_ptr<RandomStream> random_;

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; nulls compacted at frame end
  std::vector<std::unique_ptr<GameObject>> templates_;
  std::unordered_map<std::string, Ref<GameObject>> template_cache_;
  std::uint64_t next_seq_ = 1;
  std::int64_t next_instance_id_ = 1;

  // The step lists hold started components that are runnable, in (execution order, creation)
  // order: most components of a scene are pooled, switched off or disabled, and a walk that
  // skipped them one by one every frame would cost more than the steps it runs. A component
  // joins when it becomes runnable; one that stops being runnable stays (the walk skips it)
  // until its list is next walked and marked stale here.
  std::vector<Component*> update_list_, late_list_, fixed_list_;
  std::uint8_t stale_lists_ = 0;                // kHasUpdate... of lists holding skipped ones
  std::vector<Component*>* walking_ = nullptr;  // the step list being walked
  std::size_t* walk_index_ = nullptr;           // and the walk's place in it
  bool lists_dirty_ = false;
  std::vector<Ref<Component>> pending_starts_;
  std::vector<Component*> deferred_components_;
  int deferred_depth_ = 0;
  int building_template_ = 0;

  std::vector<Object*> pending_destroy_;
  std::vector<std::unique_ptr<Component>> graveyard_;
  std::vector<std::unique_ptr<GameObject>> graveyard_objects_;
  std::vector<DelayedDestroy> delayed_destroys_;
  std::vector<std::unique_ptr<CoroutineEntry>> coroutines_;
  std::vector<std::unique_ptr<InvokeEntry>> invokes_;

  std::string scene_name_;
  int scene_id_ = 1;
  int scene_loads_ = 0;
  std::unique_ptr<PendingLoad> pending_load_;
  int unload_calls_ = 0;

  std::vector<Hook> hooks_;
  int next_hook_ = 1;
  std::vector<std::unique_ptr<std::vector<std::function<void()>>>> hook_buffers_;  // one per depth
  std::size_t hook_depth_ = 0;
  std::uint64_t serial_ = NextSerial();  // changed again when the engine starts to go
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;

  friend class GameObject;
  friend class Transform;
};

inline Engine& Engine::Current() {
  if (Engine* e = detail::g_current_engine) [[likely]]
    return *e;
  return MakeDefault();
}

// Free functions in the engine's usual spelling.
inline Engine& Current() { return Engine::Current(); }
void Destroy(Object* target, float delay = 0.f);
template <class T>
void Destroy(const Ref<T>& target, float delay = 0.f) {
  Destroy(static_cast<Object*>(target.get()), delay);
}
inline void Destroy(Object& target, float delay = 0.f) { Destroy(&target, delay); }
void DontDestroyOnLoad(GameObject& root);
inline void DontDestroyOnLoad(const Ref<GameObject>& root) {
  if (root) DontDestroyOnLoad(*root);
}

// Deep copy of an object or template with its children and components; references inside the
// copied tree point at the copy. The copy's root is named "<name>(Clone)".
Ref<GameObject> Instantiate(const GameObject& original, Transform* parent = nullptr);
Ref<GameObject> Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
inline Ref<GameObject> Instantiate(const Ref<GameObject>& original, Transform* parent = nullptr) {
  return original ? Instantiate(*original, parent) : Ref<GameObject>{};
}
// Copies the component's whole object and gives the copy's matching component.
template <class T>
  requires(!std::is_same_v<T, GameObject>)
Ref<T> Instantiate(const T& component, Transform* parent = nullptr) {
  const GameObject& go = component.gameObject();
  std::size_t index = 0;
  for (; index < go.components().size(); ++index)
    if (go.components()[index].get() == &component) break;
  Ref<GameObject> copy = Instantiate(go, parent);
  if (!copy || index >= copy->components().size()) return {};
  return Ref<T>(static_cast<T*>(copy->components()[index].get()));
}

class SceneManager {
 public:
  static void LoadScene(std::string_view name) { Engine::Current().LoadScene(name); }
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
    return Engine::Current().LoadSceneAsync(name);
  }
  static const std::string& GetActiveSceneName() { return Engine::Current().sceneName(); }
};

class Resources {
 public:
  // The template registered under `path`, or none.
  static Ref<GameObject> Load(std::string_view path) { return Engine::Current().LoadTemplate(path); }
  // A component type gives that component of the template; any other type is an asset
  // (texture, clip, material...) registered with Assets.
  template <class T>
  static auto Load(std::string_view path) {
    if constexpr (std::is_base_of_v<Component, T>) {
      auto go = Load(path);
      return go ? go->GetComponent<T>() : Ref<T>{};
    } else {
      return Assets::Load<T>(path);
    }
  }
  static void UnloadUnusedAssets() { Engine::Current().UnloadUnusedAssets(); }
};

}  // namespace engine
