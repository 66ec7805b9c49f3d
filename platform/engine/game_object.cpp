/*
 * Holds the scene object and the calls a component makes through its owner. Objects change their
 * own flags and lists here, then tell the current engine, which runs the callbacks and keeps its
 * lists of what to step. Lookups by name go over the engine's objects and pass over inactive ones.
 * Messages are sent over a snapshot of handles, since a receiver may change the very lists being
 * walked. Timers and coroutines are only forwarded to the engine, with the component as their
 * owner.
 */
#include "engine/game_object.h"

#include <atomic>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

Ref<GameObject> GameObject::Create(std::string name, Transform* parent) {
  return Ref<GameObject>(Engine::Current().CreateObject(std::move(name), parent));
}

GameObject::~GameObject() = default;

namespace {

// One counter for the whole process, made at first use so that it does not depend on the order in
// which globals are initialized.
std::atomic<std::uint64_t>& LayerChanges() {
  static std::atomic<std::uint64_t> changes{0};
  return changes;
}

GameObject* FindPath(const std::vector<GameObject*>& objects, std::string_view path) {
  // "a/b": a root or any active object named a, then the child path b below it.
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  // Relies on the path holding a slash, which the caller has checked. For "a/b/c" the head is "a"
  // and the rest is "b/c".
  std::string_view rest = path.substr(slash + 1);
  for (GameObject* g : objects) {
    if (!g->activeInHierarchy() || g->name() != head) continue;
    // The child lookup also returns inactive objects, hence the second test. When it fails, the
    // search goes on with the next object of that name.
    if (Transform* t = g->transform().Find(rest); t && t->gameObject().activeInHierarchy()) return &t->gameObject();
  }
  return nullptr;
}

}  // namespace

Ref<GameObject> GameObject::Find(std::string_view name_or_path) {
  auto objects = Engine::Current().Objects();
  if (name_or_path.empty()) return {};
  if (name_or_path.front() == '/') name_or_path.remove_prefix(1);
  if (name_or_path.find('/') != std::string_view::npos) return Ref<GameObject>(FindPath(objects, name_or_path));
  for (GameObject* g : objects)
    if (g->activeInHierarchy() && g->name() == name_or_path) return Ref<GameObject>(g);
  return {};
}

std::vector<Ref<GameObject>> GameObject::FindAll(std::string_view name) {
  std::vector<Ref<GameObject>> out;
  for (GameObject* g : Engine::Current().Objects())
    if (g->activeInHierarchy() && g->name() == name) out.emplace_back(g);
  return out;
}

void GameObject::SetActive(bool value) {
  // Setting the same value again does nothing, so OnEnable and OnDisable are not repeated.
  if (active_self_ == value) return;
  active_self_ = value;
  Engine::Current().OnActiveChanged(*this);
}

void GameObject::layer(int value) {
  if (value < 0 || value > 31) {
    Log::Error("engine", "A game object can only be in one layer. The layer needs to be in the range [0...31]; '" + name() + "' keeps layer " + std::to_string(layer_));
    return;
  }
  if (value == layer_) return;
  layer_ = value;
  // Counts real changes only. Relaxed order is enough for the counter itself, but it publishes no
  // other data to another thread.
  LayerChanges().fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t GameObject::layerChanges() { return LayerChanges().load(std::memory_order_relaxed); }

const std::string& GameObject::scene() const {
  static const std::string kSurviving = "DontDestroyOnLoad";
  static const std::string kNone;
  if (template_) return kNone;
  if (scene_id_ < 0) return kSurviving;
  return Engine::Current().sceneName();
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo& info) {
  Component* raw = c.get();
  // Owner and type are set and the component is stored before the engine hears of it, because
  // Awake can run inside that call and use all three. The raw pointer stays good when the vector
  // grows, as only the owning pointers move.
  raw->owner_ = this;
  raw->type_ = &info;
  components_.push_back(std::move(c));
  Engine::Current().OnAttached(*raw);
  return raw;
}

Ref<Component> GameObject::AddComponent(std::string_view type_name) {
  const TypeInfo* info = TypeRegistry::Find(type_name);
  if (!info || !info->factory) {
    Log::Error("engine", "AddComponent: no component type named '" + std::string(type_name) + "' (on '" + name() + "')");
    return {};
  }
  return Ref<Component>(Attach(info->factory(), *info));
}

Ref<Component> GameObject::GetComponent(std::string_view type_name) const {
  for (auto& c : components_)
    if (!c->destroying() && (c->type().full_name == type_name || c->type().short_name == type_name)) return Ref<Component>(c.get());
  return {};
}

void GameObject::SendMessage(std::string_view method, const Value& arg) const {
  std::vector<Ref<Component>> comps;
  // Handles instead of pointers: a receiver may add or remove components, and one that has died by
  // its turn reads as null and is skipped.
  for (auto& c : components_) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.get();
    if (!c || c->destroying()) continue;
    // Caught for each component, so one failing receiver does not keep the message from the
    // others.
    try {
      c->OnMessage(method, arg);
    } catch (const std::exception& e) {
      Engine::LogCallbackError(c, "SendMessage " + std::string(method), e.what());
    }
  }
}

void GameObject::BroadcastMessage(std::string_view method, const Value& arg) const {
  std::vector<Ref<GameObject>> all;
  // Collects inactive objects too. Whether an object is active is asked only at its turn, so one
  // switched on by an earlier receiver still gets the message.
  Walk(true, [&](const GameObject& g) {
    all.emplace_back(const_cast<GameObject*>(&g));
    return true;
  });
  for (auto& g : all)
    if (g && g->activeInHierarchy()) g->SendMessage(method, arg);
}

// --- Component ---------------------------------------------------------------------------------

const std::string& Component::name() const { return owner_ ? owner_->name() : Object::name(); }
void Component::name(std::string value) {
  if (owner_) {
    // An attached component has no name of its own: this renames the whole object.
    owner_->name(std::move(value));
  } else {
    Object::name(std::move(value));
  }
}

GameObject& Component::gameObject() const {
  if (!owner_) throw MissingReference("component is not attached to a game object");
  return *owner_;
}

Transform& Component::transform() const { return gameObject().transform(); }

std::uint8_t Component::StepSkip() const {
  // One bit for each reason not to step: 1 not started, 2 disabled, 4 being destroyed, 8 no active
  // owner. Zero means runnable. A started, enabled component on an inactive object gives 8.
  return static_cast<std::uint8_t>((started_ ? 0 : 1) | (enabled_ ? 0 : 2) | (destroying() ? 4 : 0) |
                                   (owner_ && owner_->active_in_hierarchy_ ? 0 : 8));
}

void Component::SyncSteps() {
  const std::uint8_t skip = StepSkip();
  const bool was_runnable = step_skip_ == 0;
  step_skip_ = skip;
  // Only crossing zero is reported. Going from 1 to 3 changes the reasons but not the answer, so
  // the engine is left alone.
  if ((skip == 0) != was_runnable) Engine::Current().OnRunnableChanged(*this);
}

void Component::enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Comes before the engine is told, so the step state is already current when the enable or
  // disable callbacks run.
  SyncSteps();
  if (owner_) Engine::Current().OnEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SendMessage(std::string_view method, const Value& arg) const { gameObject().SendMessage(method, arg); }

void Component::StartCoroutine(Coroutine coroutine, std::string name) {
  Engine::Current().StartCoroutine(*this, std::move(coroutine), std::move(name));
}
void Component::StopCoroutine(std::string_view name) { Engine::Current().StopCoroutines(*this, name, false); }
// The last argument chooses between all and by name. With true the empty name is not a filter.
void Component::StopAllCoroutines() { Engine::Current().StopCoroutines(*this, {}, true); }

void Component::Invoke(std::string_view method, float delay) {
  // The -1 stands in the place of the repeat rate and marks a single call. Without a function the
  // engine goes by the method name.
  Engine::Current().Invoke(*this, std::string(method), delay, -1.f, nullptr);
}
void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
  Engine::Current().Invoke(*this, std::move(name), delay, -1.f, std::move(fn));
}
void Component::InvokeRepeating(std::string_view method, float delay, float rate) {
  Engine::Current().Invoke(*this, std::string(method), delay, rate, nullptr);
}
void Component::CancelInvoke(std::string_view method) { Engine::Current().CancelInvoke(*this, method, false); }
void Component::CancelInvoke() { Engine::Current().CancelInvoke(*this, {}, true); }
bool Component::IsInvoking(std::string_view method) const { return Engine::Current().IsInvoking(*this, method); }

}  // namespace engine
