#pragma once
// Components and their callbacks. Lifecycle (driven by the engine, see engine.cpp):
//   Awake      when added to (or brought by a scene/clone onto) an object active in hierarchy,
//              otherwise at the object's first activation;
//   OnEnable   after Awake and on every later enable while active;
//   Start      once, before the first Update, only while active and enabled;
//   FixedUpdate / Update / LateUpdate each frame once started;
//   OnDisable  when disabled or deactivated, and before OnDestroy;
//   OnDestroy  when destroyed (end of frame) if Awake ran.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/coroutine.h"
#include "engine/ref.h"
#include "engine/value.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

class Component : public Object {
 public:
  Component() = default;
  // Copies keep the component's data; lifecycle state and ownership start fresh.
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
  ~Component() override = default;

  const std::string& name() const override;
  void name(std::string value) override;

  GameObject& gameObject() const;
  Transform& transform() const;
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void enabled(bool value);
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}

  // Receiver table for SendMessage and Invoke: a type answers the method names it knows and
  // returns false for the rest (calling its base first or last as it needs).
  virtual bool OnMessage(std::string_view method, const Value& arg) {
    (void)method;
    (void)arg;
    return false;
  }

  // Component helpers forwarded to the owning object.
  template <class T>
  Ref<T> GetComponent() const;
  template <class T>
  Ref<T> GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  std::vector<Ref<T>> GetComponentsInChildren(bool include_inactive = false) const;
  template <class T>
  Ref<T> AddComponent();
  void SendMessage(std::string_view method, const Value& arg = {}) const;

  // Coroutines: the first segment runs inside the call; later ones after Update.
  void StartCoroutine(Coroutine coroutine, std::string name = {});
  void StopCoroutine(std::string_view name);
  void StopAllCoroutines();

  // Delayed calls in game time: by receiver name (OnMessage) or with a callable.
  void Invoke(std::string_view method, float delay);
  void Invoke(std::string name, float delay, std::function<void()> fn);
  void InvokeRepeating(std::string_view method, float delay, float rate);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;

 private:
  friend class Engine;
  friend class GameObject;
  // What step_skip_ mirrors; the engine calls SyncSteps whenever one of its inputs changes.
  std::uint8_t StepSkip() const;
  // Updates step_skip_ and tells the engine when the component starts or stops being runnable,
  // so that its step lists hold the runnable components only.
  void SyncSteps();
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint64_t seq_ = 0;  // creation order, for execution order ties
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabled_called_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  bool start_pending_ = false;
  std::uint8_t listed_ = 0;  // the step lists (kHasUpdate...) that hold this component
};

// Scripts are components; the name is kept for readability of game code.
using Behaviour = Component;
using MonoBehaviour = Component;

}  // namespace engine
