/*
 * Runs a world of objects and components: it owns them, hands out handles that go stale when their
 * target is freed, and advances everything one frame at a time in Step. A frame passes through
 * fixed steps, Start calls, updates, coroutines and delayed calls, late updates, queued destroys
 * and then a pending scene load. Callbacks may create, disable or destroy things at nearly any
 * point, so destruction is queued, activation can be deferred, and the step lists put up with
 * changes while they are walked. The free functions at the end forward to the current engine.
 */
#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"

namespace engine {
namespace {

// Holds the engine made by MakeDefault or Reset. One constructed elsewhere becomes current as
// well, but is not owned here.
std::unique_ptr<Engine> g_owned;
// While a clone is built: source handle -> clone handle.
thread_local const std::unordered_map<Handle, Handle>* g_remap = nullptr;

// Built on first use, so scenes can be registered during static initialisation. The registry is
// shared by all engines of the process and outlives a Reset. std::less<> lets a string_view be
// looked up without making a string.
std::map<std::string, SceneBuilder, std::less<>>& SceneRegistry() {
  static std::map<std::string, SceneBuilder, std::less<>> r;
  return r;
}
std::map<std::string, TemplateBuilder, std::less<>>& TemplateRegistry() {
  static std::map<std::string, TemplateBuilder, std::less<>> r;
  return r;
}

// DontDestroyOnLoad stamps this id on a whole subtree, and UnloadAll(false) passes over roots that
// carry it.
constexpr int kSurvivingScene = -1;
constexpr int kTemplateScene = 0;

}  // namespace

void ThrowMissingReference(const std::type_info& type) {
  throw MissingReference("The object of type '" + DottedTypeName(type) +
                         "' has been destroyed or was never assigned, but it is still being accessed.");
}

namespace detail {

HandleTable g_handles;
Engine* g_current_engine = nullptr;

// While Clone has set g_remap, a handle to something inside the copied subtree becomes the handle
// of its copy. A handle to anything outside, or the none handle at index 0, comes back unchanged.
Handle Remap(Handle h) {
  if (!g_remap || h.index == 0) return h;
  auto it = g_remap->find(h);
  return it == g_remap->end() ? h : it->second;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Engine life

void Engine::SetCurrent(Engine* e) {
  detail::g_current_engine = e;
  // The table is a raw pointer and size into slots_, so it has to be set again whenever slots_
  // reallocates, not only when the engine changes.
  detail::g_handles = e ? detail::HandleTable{e->slots_.data(), e->slots_.size()} : detail::HandleTable{};
}

// Construction has a global effect: the new engine becomes current and Random draws from its
// stream from here on.
Engine::Engine(EngineSettings settings) : settings_(std::move(settings)), random_(std::make_unique<RandomStream>()) {
  random_->Seed(settings_.random_seed);
  slots_.emplace_back();  // index 0 is none
  Engine* previous = detail::g_current_engine;
  SetCurrent(this);
  Random::SetStream(random_.get());
  (void)previous;
}

// The counter is shared by all engines, so a serial remembered from one engine cannot match
// another. Relaxed order is enough, as only uniqueness matters.
std::uint64_t Engine::NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// The engine makes itself current while it is torn down, because the OnDisable and OnDestroy
// callbacks run by UnloadAll reach it through the facades and the handle table. Afterwards the
// engine that was current before returns, or none if it was this one.
Engine::~Engine() {
  serial_ = NextSerial();  // no cached extension answers for an engine on its way out
  Engine* previous = detail::g_current_engine;
  SetCurrent(this);
  UnloadAll(true);
  templates_.clear();
  template_cache_.clear();
  extensions_.clear();
  Random::SetStream(nullptr);
  SetCurrent(previous == this ? nullptr : previous);
}

// An engine that is already current is returned as it is, whoever owns it.
Engine& Engine::MakeDefault() {
  if (!detail::g_current_engine) {
    g_owned = std::make_unique<Engine>();
    SetCurrent(g_owned.get());
  }
  return *detail::g_current_engine;
}

// The old engine is torn down completely before the new one is built, so its last callbacks still
// run against the old world.
Engine& Engine::Reset(EngineSettings settings) {
  g_owned.reset();
  SetCurrent(nullptr);
  g_owned = std::make_unique<Engine>(std::move(settings));
  SetCurrent(g_owned.get());
  return *detail::g_current_engine;
}

// ---------------------------------------------------------------------------------------------
// Handles

Handle Engine::AllocateSlot() {
  std::uint32_t index;
  if (!free_slots_.empty()) {
    // ReleaseSlot has already raised the generation of a reused index, so old handles to it do not
    // match. A slot 5 freed at generation 3 comes back as {5, 4}.
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
    if (detail::g_current_engine == this) SetCurrent(this);  // the table may have moved
  }
  return Handle{index, slots_[index].generation};
}

// Separate from AllocateSlot because Clone reserves the handles of all its copies first and binds
// them as the copies are made.
void Engine::BindSlot(Handle h, Object& o) {
  slots_[h.index].object = &o;
  o.handle_ = h;
  o.instance_id_ = next_instance_id_++;
}

// The none handle, an index out of range and a stale generation are ignored, so releasing a handle
// twice puts its index on the free list only once.
void Engine::ReleaseSlot(Handle h) {
  if (h.index == 0 || h.index >= slots_.size()) return;
  Slot& s = slots_[h.index];
  if (s.generation != h.generation) return;
  s.object = nullptr;
  ++s.generation;
  // A counter that wraps around goes on at 1, so a released slot is not left with generation 0.
  if (s.generation == 0) s.generation = 1;
  free_slots_.push_back(h.index);
}

void Engine::Register(Object& o) { BindSlot(AllocateSlot(), o); }

// ---------------------------------------------------------------------------------------------
// Objects and components

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
  auto go = std::unique_ptr<GameObject>(new GameObject());
  GameObject* g = go.get();
  g->name(std::move(name));
  g->seq_ = next_seq_++;
  Register(*g);
  // A root outside a template starts active. A child starts inactive, because its real state
  // depends on the parent it only gets at the end of this method.
  g->active_in_hierarchy_ = building_template_ == 0 && parent == nullptr;
  // While a template builder runs, new objects go to templates_, which Objects() and UnloadAll do
  // not visit.
  if (building_template_ > 0) {
    g->template_ = true;
    g->scene_id_ = kTemplateScene;
    templates_.push_back(std::move(go));
  } else {
    g->scene_id_ = scene_id_;
    objects_.push_back(std::move(go));
  }
  auto t = std::make_unique<Transform>();
  t->name(g->name());
  g->transform_ = t.get();
  g->Attach(std::move(t), TypeRegistry::Get<Transform>());
  if (parent) g->transform_->SetParent(parent, false);
  return g;
}

std::vector<Component*>& Engine::StepList(std::uint32_t flag) {
  return flag == kHasUpdate ? update_list_ : flag == kHasLateUpdate ? late_list_ : fixed_list_;
}

// Keeps a list sorted by the type's order, then by sequence number, so that among equal orders the
// older component runs first. With keys (0,4), (0,9) and (5,2), a newcomer (0,12) goes between the
// last two.
void Engine::InsertStep(std::vector<Component*>& list, Component* c) {
  auto key = [](const Component* x) { return std::pair(x->type_->order, x->seq_); };
  auto k = key(c);
  // An append lies ahead of a walk in progress, so the walk index needs no change.
  if (list.empty() || key(list.back()) < k) {
    list.push_back(c);
    return;
  }
  auto it = std::upper_bound(list.begin(), list.end(), c,
                             [&](const Component* a, const Component* b) { return key(a) < key(b); });
  // A walk of this list reaches the newcomer when it lies ahead, as it would have in a list of
  // every started component; one inserted behind it shifts the walk's place.
  if (walking_ == &list && static_cast<std::size_t>(it - list.begin()) <= *walk_index_) ++*walk_index_;
  // With the walk at index 3, an insert at 1 or 3 has moved it to 4, where the running component
  // now stands, so that component is not run twice.
  list.insert(it, c);
}

// A component that stops being runnable is not taken out here: its lists are marked stale and
// RunStep sweeps them later. One that becomes runnable joins a list for each step its type has,
// unless it is still listed from before, in which case it keeps its place.
void Engine::OnRunnableChanged(Component& c) {
  const std::uint32_t steps = c.type_->steps & (kHasUpdate | kHasLateUpdate | kHasFixedUpdate);
  if (c.step_skip_ != 0) {
    stale_lists_ |= c.listed_;
    return;
  }
  for (std::uint32_t flag : {kHasUpdate, kHasLateUpdate, kHasFixedUpdate}) {
    if (!(steps & flag) || (c.listed_ & flag)) continue;
    InsertStep(StepList(flag), &c);
    c.listed_ |= static_cast<std::uint8_t>(flag);
  }
}

// Components of a template are registered but get no Awake. Inside a deferred section activation
// waits for EndDeferred, so a builder can finish wiring its objects before any Awake looks at
// them.
void Engine::OnAttached(Component& c) {
  c.seq_ = next_seq_++;
  c.SyncSteps();
  Register(c);
  GameObject& go = *c.owner_;
  if (go.template_) return;
  if (deferred_depth_ > 0) {
    deferred_components_.push_back(&c);
    return;
  }
  if (go.active_in_hierarchy_) Activate(c);
}

// Runs Awake once, then OnEnable, and queues Start for RunStarts. Each callback may destroy the
// component or deactivate its object, so the state is tested again after it, through a Ref that
// notices when the component is gone.
void Engine::Activate(Component& c) {
  GameObject& go = *c.owner_;
  if (c.destroying() || go.destroying() || !go.active_in_hierarchy_) return;
  Ref<Component> self(&c);
  if (!c.awoken_) {
    // Set before the call, so an Awake that toggles enabled or the active state does not start a
    // second Awake.
    c.awoken_ = true;
    try {
      c.Awake();
    } catch (const std::exception& e) {
      LogCallbackError(&c, "Awake", e.what());
    }
    if (!self || c.destroying() || !go.active_in_hierarchy_) return;
  }
  if (c.enabled_ && !c.enabled_called_) {
    // This flag pairs the callbacks: Deactivate and DestroyNow call OnDisable only while it is
    // set, and clear it first.
    c.enabled_called_ = true;
    try {
      c.OnEnable();
    } catch (const std::exception& e) {
      LogCallbackError(&c, "OnEnable", e.what());
    }
    if (!self) return;
    // A component disabled and enabled again before its first Start is still in the queue;
    // start_pending_ keeps it from being added twice.
    if (!c.started_ && !c.start_pending_) {
      c.start_pending_ = true;
      pending_starts_.push_back(self);
    }
  }
}

void Engine::Deactivate(Component& c) {
  if (!c.enabled_called_) return;
  c.enabled_called_ = false;
  try {
    c.OnDisable();
  } catch (const std::exception& e) {
    LogCallbackError(&c, "OnDisable", e.what());
  }
}

void Engine::OnEnabledChanged(Component& c) {
  GameObject& go = *c.owner_;
  // A change made before Awake or in an inactive hierarchy needs no callback now, since Activate
  // reads enabled_ when the object becomes active.
  if (go.template_ || !c.awoken_ || !go.active_in_hierarchy_ || c.destroying()) return;
  if (c.enabled_) {
    Activate(c);
  } else {
    Deactivate(c);
  }
}

// Parents come before their children and siblings keep their order. Clone and DestroyNow take the
// order of their callbacks from this.
void Engine::CollectSubtree(GameObject& go, std::vector<GameObject*>& out) {
  out.push_back(&go);
  for (Transform* child : go.transform_->children_) CollectSubtree(child->gameObject(), out);
}

void Engine::PropagateActive(GameObject& root, bool parent_active) {
  if (root.template_) return;
  // Flags first for the whole subtree, then the callbacks in hierarchy order.
  std::vector<GameObject*> changed;
  std::vector<std::pair<GameObject*, bool>> stack{{&root, parent_active}};
  while (!stack.empty()) {
    auto [g, above] = stack.back();
    stack.pop_back();
    bool now = above && g->active_self_;
    // The state of the children depends only on this value and their own flags, so the descent can
    // end at an object that does not change.
    if (now == g->active_in_hierarchy_) continue;
    g->active_in_hierarchy_ = now;
    for (auto& c : g->components_) c->SyncSteps();
    changed.push_back(g);
    auto& kids = g->transform_->children_;
    // Pushed in reverse, so that the stack hands the children out in sibling order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(&(*it)->gameObject(), now);
  }
  // In a deferred section only the flags change; EndDeferred then reads them to decide which
  // queued components to activate.
  if (deferred_depth_ > 0) return;
  // The callbacks may destroy objects or attach components, so the loop goes over refs and over a
  // copy of each component list.
  std::vector<Ref<GameObject>> refs(changed.begin(), changed.end());
  for (auto& r : refs) {
    GameObject* g = r.get();
    if (!g) continue;
    bool now = g->active_in_hierarchy_;
    std::vector<Ref<Component>> comps;
    for (auto& c : g->components_) comps.emplace_back(c.get());
    for (auto& c : comps) {
      // An earlier callback may have flipped the object again, and then the rest of this pass no
      // longer applies.
      if (!c || g->active_in_hierarchy_ != now) continue;
      if (now) {
        Activate(*c);
      } else {
        Deactivate(*c);
        // Deactivating an object ends the coroutines of its components. Disabling a single
        // component goes through OnEnabledChanged and leaves them running.
        StopCoroutines(*c, {}, true);
      }
    }
  }
}

void Engine::OnActiveChanged(GameObject& go) {
  Transform* p = go.transform_->parent_;
  // A root counts as having an active parent, except in a template, which therefore stays
  // inactive.
  bool parent_active = p ? p->gameObject().active_in_hierarchy_ : !go.template_;
  PropagateActive(go, parent_active);
}

void Engine::OnParentChanged(GameObject& go) { OnActiveChanged(go); }

// Only the outermost call does any work, so sections nest: the Instantiate that takes a position
// wraps the section inside Clone.
void Engine::EndDeferred() {
  if (--deferred_depth_ > 0) return;
  // An Awake may destroy a later entry or open a section of its own, hence refs, and a queue
  // emptied before the first activation.
  std::vector<Ref<Component>> list;
  list.reserve(deferred_components_.size());
  for (Component* c : deferred_components_) list.emplace_back(c);
  deferred_components_.clear();
  for (auto& c : list)
    if (c && c->owner_->active_in_hierarchy_) Activate(*c);
}

void Engine::DontDestroyOnLoad(GameObject& root) {
  if (root.template_) return;
  // UnloadAll decides by root, so a child marked as surviving would still go with its parent.
  if (root.transform_->parent_) {
    Log::Warning("engine", "DontDestroyOnLoad only works for root objects; '" + root.name() + "' is a child and stays with its scene");
    return;
  }
  std::vector<GameObject*> all;
  CollectSubtree(root, all);
  for (GameObject* g : all) g->scene_id_ = kSurvivingScene;
}

std::vector<GameObject*> Engine::Objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  // An entry is null from the moment its object is destroyed until the next Compact.
  for (auto& o : objects_)
    if (o && !o->destroying()) out.push_back(o.get());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Destroy

void Engine::MarkDestroying(GameObject& go) {
  std::vector<GameObject*> all;
  CollectSubtree(go, all);
  for (GameObject* g : all) {
    // The whole subtree is marked at once, so steps and further Destroy calls pass over it
    // although its memory stays until the queue is flushed.
    g->destroying_ = true;
    for (auto& c : g->components_) {
      c->destroying_ = true;
      c->SyncSteps();
    }
  }
}

// Marks the target now and leaves the callbacks and the freeing to a later flush, normally near
// the end of the frame. Code that is still using the target can therefore finish first.
void Engine::Destroy(Object* target, float delay) {
  if (!target || target->destroying()) return;
  if (delay > 0.f) {
    // A handle is stored, not a pointer, because the target may be gone before the delay ends. The
    // delay counts game time: 2 seconds asked for at time 10 fall due at 12, which takes 4 real
    // seconds at time scale 0.5.
    delayed_destroys_.push_back({target->handle(), time_.time + delay});
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    if (go->template_) {
      Log::Warning("engine", "Destroying template '" + go->name() + "' is not allowed; use Instantiate and destroy the copy");
      return;
    }
    MarkDestroying(*go);
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    if (dynamic_cast<Transform*>(c)) {
      Log::Warning("engine", "A Transform cannot be destroyed; destroy its object '" + c->name() + "' instead");
      return;
    }
    c->destroying_ = true;
    c->SyncSteps();
  }
  pending_destroy_.push_back(target);
}

// Works in phases: the callbacks of all targets, then the handles, then the links from owners,
// parents and step lists, and last the memory. A callback can therefore still reach any other
// object that is dying with it.
void Engine::DestroyNow(std::vector<Object*> targets) {
  // Every OnDisable/OnDestroy runs before any memory is freed.
  std::vector<GameObject*> objects;
  std::vector<Component*> components;
  for (Object* t : targets) {
    if (auto* go = dynamic_cast<GameObject*>(t)) {
      CollectSubtree(*go, objects);
    } else if (auto* c = static_cast<Component*>(t)) {
      components.push_back(c);
    }
  }
  // OnDisable runs only if OnEnable did, and OnDestroy only if Awake did. Each flag is cleared
  // before its call, so a component met twice is still called once.
  auto callbacks = [&](Component& c) {
    c.destroying_ = true;
    c.SyncSteps();
    if (c.enabled_called_) {
      c.enabled_called_ = false;
      try {
        c.OnDisable();
      } catch (const std::exception& e) {
        LogCallbackError(&c, "OnDisable", e.what());
      }
    }
    if (c.awoken_) {
      c.awoken_ = false;
      try {
        c.OnDestroy();
      } catch (const std::exception& e) {
        LogCallbackError(&c, "OnDestroy", e.what());
      }
    }
  };
  // Goes by index and reads the size anew, because a callback may add a component to the dying
  // object.
  for (GameObject* g : objects)
    for (std::size_t i = 0; i < g->components_.size(); ++i) callbacks(*g->components_[i]);
  for (Component* c : components) callbacks(*c);

  std::unordered_set<const Component*> freed;
  auto forget = [&](Component* c) {
    freed.insert(c);
    ReleaseSlot(c->handle());
  };
  // Components destroyed alone.
  std::unordered_set<const GameObject*> dying(objects.begin(), objects.end());
  for (Component* c : components) {
    GameObject* owner = c->owner_;
    // A component whose owner is dying is freed with it below, and one listed twice is handled
    // once.
    if (dying.count(owner) || freed.count(c)) continue;
    forget(c);
    auto& v = owner->components_;
    auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
    if (it != v.end()) {
      std::unique_ptr<Component> keep = std::move(*it);
      v.erase(it);
      // Moved aside rather than freed, because listed_ is still read from it below and the step
      // lists still hold its pointer.
      graveyard_.push_back(std::move(keep));
    }
  }
  for (const GameObject* g : dying) {
    for (auto& c : g->components_) forget(c.get());
    ReleaseSlot(g->handle());
  }
  for (const GameObject* g : dying) {
    // Only the top of a dying subtree has a surviving parent to be unlinked from; the links inside
    // go with the objects.
    Transform* p = g->transform_->parent_;
    if (p && !dying.count(&p->gameObject())) std::erase(p->children_, g->transform_);
  }
  if (!freed.empty()) {
    std::uint8_t listed = 0;
    // Tells which of the three lists hold a dead component, so the others need no scan.
    for (const Component* c : freed) listed |= c->listed_;
    for (std::uint32_t flag : {kHasUpdate, kHasLateUpdate, kHasFixedUpdate}) {
      if (!(listed & flag)) continue;
      auto& list = StepList(flag);
      if (walking_ != &list) {
        std::erase_if(list, [&](const Component* c) { return freed.count(c) > 0; });
        continue;
      }
      // The walk goes on with the component after the one it is at (unsigned wrap at 0 included).
      for (std::size_t i = 0; i < list.size();) {
        if (!freed.count(list[i])) {
          ++i;
          continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (i <= *walk_index_) --*walk_index_;
      }
    }
    std::erase_if(deferred_components_, [&](const Component* c) { return freed.count(c) > 0; });
  }
  // Free the memory last; the step lists hold no pointer to it any more.
  for (auto& o : objects_)
    if (o && dying.count(o.get())) graveyard_objects_.push_back(std::move(o));
  lists_dirty_ = true;
  graveyard_.clear();
  graveyard_objects_.clear();
}

// Repeats until the queue stays empty, because OnDisable and OnDestroy may call Destroy again.
// Swapping the batch out leaves the queue free for those calls.
void Engine::FlushDestroys() {
  while (!pending_destroy_.empty()) {
    std::vector<Object*> batch;
    batch.swap(pending_destroy_);
    // Drop entries covered by a destroyed ancestor, and duplicates.
    std::vector<Object*> roots;
    for (Object* t : batch) {
      if (std::find(roots.begin(), roots.end(), t) != roots.end()) continue;
      bool covered = false;
      // The search for a destroyed ancestor starts at the parent for an object, but at the owner
      // itself for a component, since a dying owner takes its components along.
      Transform* tr = nullptr;
      if (auto* go = dynamic_cast<GameObject*>(t)) tr = go->transform_->parent_;
      else if (auto* c = dynamic_cast<Component*>(t)) tr = &c->owner_->transform();
      for (; tr && !covered; tr = tr->parent_)
        covered = std::find(batch.begin(), batch.end(), static_cast<Object*>(&tr->gameObject())) != batch.end();
      if (!covered) roots.push_back(t);
    }
    DestroyNow(std::move(roots));
  }
}

// Elsewhere entries are only marked or left null, because RunScheduled goes over these vectors
// while callbacks run.
void Engine::Compact() {
  if (!lists_dirty_) return;
  lists_dirty_ = false;
  std::erase(objects_, nullptr);
  std::erase_if(coroutines_, [](auto& e) { return !e || e->stopped; });
  std::erase_if(invokes_, [](auto& e) { return !e || e->cancelled; });
}

// ---------------------------------------------------------------------------------------------
// Clone

GameObject* Engine::Clone(const GameObject& original, Transform* parent) {
  // Copies in passes: handles for everything, then objects with their components, then parent
  // links, then active flags. The callbacks wait for EndDeferred.
  std::vector<GameObject*> sources;
  CollectSubtree(const_cast<GameObject&>(original), sources);
  std::unordered_map<Handle, Handle> map;
  // All handles exist before the first copier runs, so a reference from the first object to the
  // last can already be remapped.
  for (GameObject* s : sources) {
    map[s->handle()] = AllocateSlot();
    for (auto& c : s->components_) map[c->handle()] = AllocateSlot();
  }
  // A component of the original itself that cannot be copied fails the whole clone before anything
  // is built. On a descendant it is logged and left out further down.
  for (auto& c : original.components_)
    if (!c->type_->copier) {
      for (auto& [from, to] : map) ReleaseSlot(to);
      Log::Error("engine", "Instantiate: component " + c->type_->full_name + " of '" + original.name() + "' cannot be copied");
      return nullptr;
    }

  BeginDeferred();
  std::unordered_map<const GameObject*, GameObject*> made;
  GameObject* root = nullptr;
  {
    // Saved and put back, so a Clone started from within a copier leaves the outer one its own
    // map.
    const auto* saved = g_remap;
    g_remap = &map;
    for (GameObject* s : sources) {
      auto go = std::unique_ptr<GameObject>(new GameObject());
      GameObject* g = go.get();
      // Only the top object gets the suffix: ship becomes ship(Clone), while its child turret
      // keeps its name.
      g->name(s == &original ? s->name() + "(Clone)" : s->name());
      g->seq_ = next_seq_++;
      g->active_self_ = s->active_self_;
      g->layer_ = s->layer_;
      g->tag_ = s->tag_;
      g->static_ = s->static_;
      // The copy belongs to the current scene, whatever the original's scene was; template_ is not
      // carried over, so a copied template becomes an ordinary object.
      g->scene_id_ = scene_id_;
      BindSlot(map[s->handle()], *g);
      objects_.push_back(std::move(go));
      made[s] = g;
      for (auto& sc : s->components_) {
        if (!sc->type_->copier) {
          Log::Error("engine", "Instantiate: component " + sc->type_->full_name + " of '" + s->name() + "' cannot be copied; left out");
          // Handles already remapped to the component left out turn stale with this and do not
          // point at a later user of the slot.
          ReleaseSlot(map[sc->handle()]);
          continue;
        }
        std::unique_ptr<Component> copy;
        try {
          copy = sc->type_->copier(*sc);
        } catch (const std::exception& e) {
          Log::Error("engine", "Instantiate: copying " + sc->type_->full_name + " failed: " + e.what());
          ReleaseSlot(map[sc->handle()]);
          continue;
        }
        Component* c = copy.get();
        c->owner_ = g;
        c->type_ = sc->type_;
        c->seq_ = next_seq_++;
        BindSlot(map[sc->handle()], *c);
        if (auto* t = dynamic_cast<Transform*>(c)) g->transform_ = t;
        g->components_.push_back(std::move(copy));
        deferred_components_.push_back(c);
      }
    }
    g_remap = saved;
    // Joins copies to copies. The original's own parent is skipped, as it is not part of the
    // copied subtree. Parents precede children in sources, and siblings keep their order, so
    // children_ fills up in the original order.
    for (GameObject* s : sources) {
      GameObject* g = made[s];
      Transform* sp = s->transform_->parent_;
      if (s != &original && sp) {
        Transform* np = made[&sp->gameObject()]->transform_;
        g->transform_->parent_ = np;
        g->transform_->Touch();
        np->children_.push_back(g->transform_);
      }
    }
    root = made[&original];
  }
  if (parent) {
    root->transform_->SetParent(parent, false);
  }
  Transform* rp = root->transform_->parent_;
  bool above = rp ? rp->gameObject().active_in_hierarchy_ : true;
  // Flags only (deferred); callbacks follow in build order.
  std::vector<std::pair<GameObject*, bool>> stack{{root, above}};
  while (!stack.empty()) {
    auto [g, a] = stack.back();
    stack.pop_back();
    g->active_in_hierarchy_ = a && g->active_self_;
    for (auto& c : g->components_) c->SyncSteps();
    for (Transform* ch : g->transform_->children_) stack.emplace_back(&ch->gameObject(), g->active_in_hierarchy_);
  }
  // Awake and OnEnable run here, with the whole copy linked, unless an outer section is still
  // open.
  EndDeferred();
  return root;
}

// ---------------------------------------------------------------------------------------------
// Scenes and templates

void Engine::RegisterScene(std::string name, SceneBuilder builder) { SceneRegistry()[std::move(name)] = std::move(builder); }

bool Engine::HasScene(std::string_view name) { return SceneRegistry().count(name) > 0; }

// Only records the request. Step carries it out after the frame's destroys, so the caller finishes
// in the old scene, and a later request before that replaces this one.
void Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("engine", "Scene '" + std::string(name) + "' couldn't be loaded because it is not registered");
    return;
  }
  if (pending_load_ && pending_load_->op) pending_load_->op->frames_left_ = -1;  // superseded
  pending_load_ = std::make_unique<PendingLoad>(PendingLoad{std::string(name), nullptr});
}

// An unknown name still yields an operation rather than null, but no pending load refers to it, so
// Step does not advance it.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = std::string(name);
  if (!HasScene(name)) {
    Log::Error("engine", "Scene '" + std::string(name) + "' couldn't be loaded because it is not registered");
    return op;
  }
  op->frames_left_ = std::max(1, settings_.async_load_frames);
  if (pending_load_ && pending_load_->op) pending_load_->op->frames_left_ = -1;
  pending_load_ = std::make_unique<PendingLoad>(PendingLoad{std::string(name), op});
  return op;
}

void Engine::UnloadAll(bool include_surviving) {
  std::vector<Object*> roots;
  for (auto& o : objects_) {
    if (!o || o->transform_->parent_) continue;
    // Surviving roots go only when the engine itself is torn down.
    if (!include_surviving && o->scene_id_ == kSurvivingScene) continue;
    MarkDestroying(*o);
    roots.push_back(o.get());
  }
  // Anything already queued goes too, before the memory of the scene is freed.
  for (Object* p : pending_destroy_) roots.push_back(p);
  pending_destroy_.clear();
  std::vector<Object*> unique;
  for (Object* r : roots)
    if (std::find(unique.begin(), unique.end(), r) == unique.end()) unique.push_back(r);
  // Drop components whose object goes anyway.
  std::erase_if(unique, [&](Object* t) {
    auto* c = dynamic_cast<Component*>(t);
    if (!c) return false;
    for (Transform* tr = &c->owner_->transform(); tr; tr = tr->parent_)
      if (std::find(unique.begin(), unique.end(), static_cast<Object*>(&tr->gameObject())) != unique.end()) return true;
    return false;
  });
  DestroyNow(std::move(unique));
  // The callbacks may have queued more destroys; they are finished before the next scene is built.
  FlushDestroys();
  // Drops queued Starts whose component has just been freed.
  std::erase_if(pending_starts_, [](auto& r) { return !r; });
  lists_dirty_ = true;
  Compact();
}

// BeforeSceneBuild hooks run between the scenes: the old one is gone, the id and name are already
// the new ones, and the builder has not begun.
void Engine::PerformLoad(const std::string& name) {
  auto it = SceneRegistry().find(name);
  if (it == SceneRegistry().end()) return;
  UnloadAll(false);
  delayed_destroys_.clear();
  ++scene_id_;
  ++scene_loads_;
  scene_name_ = name;
  Log::Debug("engine", "scene loaded: " + name);
  RunHooks(FramePhase::BeforeSceneBuild);
  // No Awake runs until the builder has made all its objects. If it fails halfway, what it built
  // so far stays and is activated.
  BeginDeferred();
  try {
    it->second();
  } catch (const std::exception& e) {
    Log::Error("engine", "Scene '" + name + "' builder failed: " + e.what());
  }
  EndDeferred();
}

void Engine::RegisterTemplate(std::string path, TemplateBuilder builder) {
  TemplateRegistry()[std::move(path)] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view path) { return TemplateRegistry().count(path) > 0; }

// Builds a template on first use and keeps it by path for this engine. The cached root is tested
// before it is returned, so a failed build, which stores an empty Ref, is tried again on the next
// call. An unregistered path gives an empty Ref.
Ref<GameObject> Engine::LoadTemplate(std::string_view path) {
  std::string key(path);
  if (auto it = template_cache_.find(key); it != template_cache_.end() && it->second) return it->second;
  auto reg = TemplateRegistry().find(path);
  if (reg == TemplateRegistry().end()) return {};
  Ref<GameObject> root = BuildTemplate(reg->second, key);
  template_cache_[key] = root;
  return root;
}

// A counter rather than a flag, so a builder may load another template and CreateObject still sees
// the outer build afterwards.
Ref<GameObject> Engine::BuildTemplate(const TemplateBuilder& builder, std::string_view what) {
  ++building_template_;
  Ref<GameObject> root;
  try {
    root = builder();
  } catch (const std::exception& e) {
    Log::Error("engine", "Template '" + std::string(what) + "' builder failed: " + e.what());
  }
  --building_template_;
  // Clone puts its copies into objects_ even during a build, so a builder that returns the result
  // of Instantiate ends up here.
  if (root && !root->template_) {
    Log::Error("engine", "Template '" + std::string(what) + "' builder returned an object that is not part of the template");
    return {};
  }
  return root;
}

// ---------------------------------------------------------------------------------------------
// Coroutines and delayed calls

void Engine::ScheduleNext(CoroutineEntry& e) {
  const YieldInstruction& y = e.co.Current();
  e.realtime = false;
  // No instruction resumes in the same frame, so WaitForSeconds of 0 still waits one.
  // WaitForSeconds of 0.5 yielded at time 2 resumes in the first later frame whose time is at
  // least 2.5.
  e.ready_frame = time_.frame_count + 1;
  e.wake_time = time_.time;  // next frame
  if (auto* w = std::get_if<WaitForSeconds>(&y)) {
    e.wake_time = time_.time + w->seconds;
  } else if (auto* r = std::get_if<WaitForSecondsRealtime>(&y)) {
    e.realtime = true;
    e.wake_time = time_.unscaled_time + r->seconds;
  }
}

// An empty condition counts as met for WaitUntil and WaitWhile alike, so a coroutine cannot hang
// on one. A condition that throws is caught by RunScheduled, which then stops the coroutine.
bool Engine::Due(const CoroutineEntry& e) const {
  if (time_.frame_count < e.ready_frame) return false;
  const YieldInstruction& y = e.co.Current();
  if (auto* u = std::get_if<WaitUntil>(&y)) return !u->condition || u->condition();
  if (auto* w = std::get_if<WaitWhile>(&y)) return !w->condition || !w->condition();
  if (std::holds_alternative<WaitForSeconds>(y)) return time_.time >= e.wake_time;
  if (e.realtime) return time_.unscaled_time >= e.wake_time;
  return true;
}

// Runs the body up to its first yield before returning. A body that ends or throws in that stretch
// is not stored at all.
void Engine::StartCoroutine(Component& owner, Coroutine co, std::string name) {
  if (owner.destroying() || !owner.owner_->active_in_hierarchy_) {
    Log::Warning("engine", "Coroutine '" + name + "' couldn't be started because the object '" + owner.name() + "' is inactive");
    return;
  }
  auto e = std::make_unique<CoroutineEntry>();
  e->owner = Ref<Component>(&owner);
  e->name = std::move(name);
  e->co = std::move(co);
  bool more = false;
  try {
    more = e->co.MoveNext();
  } catch (const std::exception& ex) {
    LogCallbackError(&owner, "coroutine " + e->name, ex.what());
  }
  if (!more) return;
  ScheduleNext(*e);
  coroutines_.push_back(std::move(e));
}

// Only marks the entries, because a coroutine may stop itself, and destroying it then would free
// the frame it is running in. Compact removes them later.
void Engine::StopCoroutines(const Component& owner, std::string_view name, bool all) {
  for (auto& e : coroutines_)
    if (e && !e->stopped && e->owner.handle() == owner.handle() && (all || e->name == name)) e->stopped = true;
  lists_dirty_ = true;
}

void Engine::Invoke(Component& owner, std::string name, float delay, float rate, std::function<void()> fn) {
  auto e = std::make_unique<InvokeEntry>();
  e->owner = Ref<Component>(&owner);
  e->name = std::move(name);
  // A negative delay counts as 0. Such a call added by another delayed call still runs in the same
  // pass.
  e->due = time_.time + std::max(0.f, delay);
  // Repeating calls run at most once per step of `rate`; tiny rates would never let the frame end.
  e->rate = rate > 0.f ? std::max(rate, 0.001f) : -1.f;
  e->fn = std::move(fn);
  invokes_.push_back(std::move(e));
}

void Engine::CancelInvoke(const Component& owner, std::string_view name, bool all) {
  for (auto& e : invokes_)
    if (e && e->owner.handle() == owner.handle() && (all || e->name == name)) e->cancelled = true;
  lists_dirty_ = true;
}

bool Engine::IsInvoking(const Component& owner, std::string_view name) const {
  for (auto& e : invokes_)
    if (e && !e->cancelled && e->owner.handle() == owner.handle() && e->name == name) return true;
  return false;
}

// Three passes against the time of this frame: coroutines, delayed calls, then delayed destroys,
// whose targets join the queue flushed at the end of the frame.
void Engine::RunScheduled() {
  // Coroutines: entries started during this pass wait for the next frame.
  std::size_t n = coroutines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    CoroutineEntry* e = coroutines_[i].get();
    if (!e || e->stopped) continue;
    Component* owner = e->owner.get();
    // Also catches owners whose object was deactivated in a deferred section, where
    // PropagateActive returns before it stops their coroutines. A merely disabled owner keeps
    // them.
    if (!owner || owner->destroying() || !owner->owner_->active_in_hierarchy_) {
      e->stopped = true;
      lists_dirty_ = true;
      continue;
    }
    bool due = false;
    try {
      due = Due(*e);
    } catch (const std::exception& ex) {
      LogCallbackError(owner, "coroutine " + e->name, ex.what());
      e->stopped = true;
      lists_dirty_ = true;
      continue;
    }
    if (!due) continue;
    bool more = false;
    try {
      more = e->co.MoveNext();
    } catch (const std::exception& ex) {
      LogCallbackError(owner, "coroutine " + e->name, ex.what());
    }
    e = coroutines_[i].get();  // the vector may have grown
    if (!more) {
      e->stopped = true;
      lists_dirty_ = true;
    } else {
      ScheduleNext(*e);
    }
  }
  // Delayed calls, in the order they fall due.
  for (;;) {
    // Searched afresh each round, since a call may add or cancel others; on a tie the earlier
    // entry wins. A repeating call catches up: due at 2.0 with rate 0.5, it runs three times at
    // time 3.1, for 2.0, 2.5 and 3.0, and is next due at 3.5.
    InvokeEntry* next = nullptr;
    for (auto& e : invokes_)
      if (e && !e->cancelled && e->due <= time_.time && (!next || e->due < next->due)) next = e.get();
    if (!next) break;
    Component* owner = next->owner.get();
    if (!owner || owner->destroying()) {
      next->cancelled = true;
      lists_dirty_ = true;
      continue;
    }
    // Settled before the call, so the function can cancel its own repetition, and a one-off that
    // throws is not run again.
    if (next->rate > 0) {
      next->due += next->rate;
    } else {
      next->cancelled = true;
      lists_dirty_ = true;
    }
    // Copies, because the callback may run a frame of its own whose Compact frees the entry.
    auto fn = next->fn;
    std::string name = next->name;
    try {
      // An entry without a function is delivered to the component by name, and the warning appears
      // only if it does not handle the message.
      if (fn) {
        fn();
      } else if (!owner->OnMessage(name, Value{})) {
        Log::Warning("engine", "Trying to Invoke method: " + owner->type().short_name + "." + name + " couldn't be called.");
      }
    } catch (const std::exception& ex) {
      LogCallbackError(owner, "Invoke " + name, ex.what());
    }
  }
  // Delayed destroys.
  if (!delayed_destroys_.empty()) {
    std::vector<DelayedDestroy> due;
    std::erase_if(delayed_destroys_, [&](const DelayedDestroy& d) {
      if (d.due > time_.time) return false;
      due.push_back(d);
      return true;
    });
    for (auto& d : due) Destroy(detail::Resolve(d.target), 0.f);
  }
}

// ---------------------------------------------------------------------------------------------
// Frame

int Engine::AddHook(FramePhase phase, std::function<void()> fn) {
  hooks_.push_back({next_hook_, phase, std::move(fn)});
  // Ids only count up, so an old id passed to RemoveHook matches no newer hook.
  return next_hook_++;
}

void Engine::RemoveHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void Engine::RunHooks(FramePhase phase) {
  // The hooks of the phase as they stand now: ones added or removed meanwhile change the next run.
  // The copies go to a buffer kept per nesting depth, so that a frame allocates nothing here.
  if (hook_depth_ == hook_buffers_.size()) hook_buffers_.push_back(std::make_unique<std::vector<std::function<void()>>>());
  // The buffers sit behind unique_ptr, so this reference holds when a nested RunHooks makes
  // hook_buffers_ grow.
  std::vector<std::function<void()>>& fns = *hook_buffers_[hook_depth_];
  for (auto& h : hooks_)
    if (h.phase == phase) fns.push_back(h.fn);
  // Empties the buffer and gives the depth back on every way out, also when a hook throws
  // something that is not a std::exception.
  struct Depth {
    std::size_t& depth;
    std::vector<std::function<void()>>& fns;
    ~Depth() {
      fns.clear();
      --depth;
    }
  } depth{++hook_depth_, fns};
  for (auto& f : fns) {
    try {
      f();
    } catch (const std::exception& e) {
      Log::Error("engine", std::string("frame hook failed: ") + e.what());
    }
  }
}

void Engine::LogCallbackError(const Component* c, std::string_view step, std::string_view what) {
  std::string who = c ? "'" + c->name() + "' (" + (c->type_ ? c->type_->full_name : std::string("?")) + ")" : "?";
  Log::Error("engine", std::string(step) + " of " + who + " failed: " + std::string(what));
}

// Repeats until nothing is pending, so a component created in another's Start gets its own Start
// before this frame's updates. One that is disabled by now is dropped, and Activate queues it
// again when it is enabled, as started_ is still false.
void Engine::RunStarts() {
  while (!pending_starts_.empty()) {
    std::vector<Ref<Component>> batch;
    batch.swap(pending_starts_);
    for (auto& r : batch) {
      Component* c = r.get();
      if (!c) continue;
      c->start_pending_ = false;
      if (c->started_ || c->destroying() || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->SyncSteps();  // runnable now: joins its step lists
      try {
        c->Start();
      } catch (const std::exception& e) {
        LogCallbackError(c, "Start", e.what());
      }
    }
  }
}

namespace {

// A component whose mirrored step state disagrees with its flags would be run or skipped wrongly;
// checked wherever asserts or the address sanitizer are on.
void CheckStepState(bool mirrored_skip, bool skip, const Component& c) {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
  if (mirrored_skip != skip) {
    std::fprintf(stderr, "engine: the step state of '%s' is out of date\n", c.name().c_str());
    std::abort();
  }
#else
  (void)mirrored_skip;
  (void)skip;
  (void)c;
#endif
}

}  // namespace

// The index is published through walk_index_, so that InsertStep and DestroyNow can correct it
// when they change the list during a step.
template <class StepFn>
void Engine::Walk(std::vector<Component*>& list, const char* what, StepFn step) {
  // Components that become runnable meanwhile join the list (InsertStep moves `i` past those
  // inserted behind it); ones that stop being runnable stay until the next walk.
  constexpr std::size_t kAhead = 16;  // components are far apart in memory: fetch ahead
  std::size_t i = 0;
  walk_index_ = &i;
  for (; i < list.size(); ++i) {
    if (i + kAhead < list.size()) {
      __builtin_prefetch(list[i + kAhead]);
      __builtin_prefetch(reinterpret_cast<const char*>(list[i + kAhead]) + 64);
    }
    Component* c = list[i];
    const bool skip = c->step_skip_ != 0;
    CheckStepState(skip, !c->started_ || !c->enabled_ || c->destroying_ || !c->owner_->active_in_hierarchy_, *c);
    if (skip) continue;
    try {
      step(*c);
    } catch (const std::exception& e) {
      LogCallbackError(c, what, e.what());
    }
  }
}

void Engine::RunStep(std::vector<Component*>& list, std::uint32_t flag) {
  // Sweeps out what stopped being runnable, but not when the walk in progress is over this same
  // list, since erasing would shift its index.
  if ((stale_lists_ & flag) && walking_ != &list) {
    stale_lists_ &= static_cast<std::uint8_t>(~flag);
    std::erase_if(list, [flag](Component* c) {
      if (c->step_skip_ == 0) return false;
      // Cleared so that OnRunnableChanged inserts the component again when it becomes runnable.
      c->listed_ &= static_cast<std::uint8_t>(~flag);
      return true;
    });
  }
  // Walks nest when a step runs a frame of its own.
  struct Done {
    Engine& e;
    std::vector<Component*>* walking;
    std::size_t* index;
    ~Done() {
      e.walking_ = walking;
      e.walk_index_ = index;
    }
  } done{*this, walking_, walk_index_};
  // Set only after done has saved the outer walk, which it puts back on every way out.
  walking_ = &list;
  if (flag == kHasUpdate) {
    Walk(list, "Update", [](Component& c) { c.Update(); });
  } else if (flag == kHasLateUpdate) {
    Walk(list, "LateUpdate", [](Component& c) { c.LateUpdate(); });
  } else {
    Walk(list, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
  }
}

void Engine::Step(float real_delta) {
  Engine* saved = detail::g_current_engine;
  // Callbacks reach the engine through the facades, so it has to be current for the whole frame.
  SetCurrent(this);
  // Negative, infinite and NaN deltas count as 0. The comparison is negated because NaN fails
  // every comparison.
  if (!(real_delta >= 0.f) || !std::isfinite(real_delta)) real_delta = 0.f;
  TimeState& t = time_;
  ++t.frame_count;
  t.unscaled_delta_time = real_delta;
  t.unscaled_time += real_delta;
  // Clamped first, then scaled: a delta of 0.5 with a maximum of 0.1 and time scale 2 advances
  // game time by 0.2, while unscaled time moves by the full 0.5.
  t.delta_time = std::min(real_delta, settings_.maximum_delta_time) * t.time_scale;
  t.time += t.delta_time;

  input_.BeginFrame();
  RunHooks(FramePhase::BeginFrame);

  if (t.time_scale > 0.f && t.fixed_delta_time > 0.f) {
    int guard = 0;
    // Fixed time catches up with game time in whole steps: with a step of 0.02, 0.05 of new time
    // gives two steps and leaves 0.01 for later frames. The small tolerance keeps rounding from
    // delaying a step that is just due, and the guard ends the loop after 1000 steps in one frame.
    while (t.fixed_time + t.fixed_delta_time <= t.time + 1e-7 && guard++ < 1000) {
      t.fixed_time += t.fixed_delta_time;
      // Time::deltaTime returns the fixed step while this is set.
      t.in_fixed_step = true;
      RunStep(fixed_list_, kHasFixedUpdate);
      RunHooks(FramePhase::FixedStep);
      t.in_fixed_step = false;
    }
  }

  // A component joins the step lists only once it has started, so one created during the fixed
  // steps gets its Start here and its first Update right after.
  RunStarts();
  RunStep(update_list_, kHasUpdate);
  RunScheduled();
  RunStep(late_list_, kHasLateUpdate);
  RunHooks(FramePhase::LateUpdate);
  FlushDestroys();

  if (pending_load_) {
    PendingLoad& load = *pending_load_;
    if (!load.op || load.op->frames_left_ <= 1) {
      // Taken out before the load, since the builder may call LoadScene and fill pending_load_ for
      // the next frame, and the name must stay alive throughout PerformLoad.
      auto taken = std::move(pending_load_);
      PerformLoad(taken->scene);
      if (taken->op) {
        taken->op->progress_ = 1.f;
        taken->op->done_ = true;
      }
    } else {
      // With 3 load frames, two Steps each add 0.3 to the progress and the third performs the
      // load. Progress is held at 0.9 until the scene is really there.
      --load.op->frames_left_;
      load.op->progress_ = std::min(0.9f, load.op->progress_ + 0.9f / static_cast<float>(settings_.async_load_frames));
    }
  }
  RunHooks(FramePhase::EndFrame);
  Compact();
  // If no engine was current before, this one stays current.
  SetCurrent(saved ? saved : this);
}

// Rounds to whole frames: 0.1 seconds at 24 fps is 2.4 frames and gives 2 Steps. fps has to be
// above 0.
void Engine::Run(float seconds, float fps) {
  float dt = 1.f / fps;
  int frames = static_cast<int>(std::lround(seconds * fps));
  for (int i = 0; i < frames; ++i) Step(dt);
}

// ---------------------------------------------------------------------------------------------
// Facades

void Destroy(Object* target, float delay) { Engine::Current().Destroy(target, delay); }
void DontDestroyOnLoad(GameObject& root) { Engine::Current().DontDestroyOnLoad(root); }

Ref<GameObject> Instantiate(const GameObject& original, Transform* parent) {
  return Ref<GameObject>(Engine::Current().Clone(original, parent));
}

Ref<GameObject> Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent) {
  Engine& e = Engine::Current();
  // This outer section holds Awake back until the position and rotation are set, so the copy does
  // not wake up at the original's place.
  e.BeginDeferred();
  GameObject* g = e.Clone(original, parent);
  if (g) g->transform().SetPositionAndRotation(position, rotation);
  e.EndDeferred();
  return Ref<GameObject>(g);
}

float Time::time() { return static_cast<float>(Engine::Current().time().time); }
float Time::deltaTime() {
  auto& t = Engine::Current().time();
  return t.in_fixed_step ? t.fixed_delta_time : t.delta_time;
}
float Time::timeScale() { return Engine::Current().time().time_scale; }
void Time::timeScale(float value) {
  // NaN is turned away as well. A scale of 0 is accepted and freezes game time, and with it the
  // fixed steps, WaitForSeconds and delayed calls, while realtime waits go on.
  if (!(value >= 0.f) || !std::isfinite(value)) {
    Log::Error("engine", "Time scale must be a finite value of 0 or more; kept " + std::to_string(timeScale()));
    return;
  }
  Engine::Current().time().time_scale = value;
}
float Time::unscaledTime() { return static_cast<float>(Engine::Current().time().unscaled_time); }
float Time::unscaledDeltaTime() { return Engine::Current().time().unscaled_delta_time; }
// The sum of the frame deltas rather than a clock, so it does not move within a frame and starts
// over with a new engine.
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Current().time().unscaled_time); }
float Time::fixedDeltaTime() { return Engine::Current().time().fixed_delta_time; }
void Time::fixedDeltaTime(float value) {
  // Zero, negative and NaN values leave the old step in place without a message.
  if (value > 0.f) Engine::Current().time().fixed_delta_time = value;
}
float Time::fixedTime() { return static_cast<float>(Engine::Current().time().fixed_time); }
int Time::frameCount() { return Engine::Current().time().frame_count; }

int Screen::width() { return Engine::Current().settings().screen_width; }
int Screen::height() { return Engine::Current().settings().screen_height; }
void Screen::SetResolution(int width, int height) {
  auto& s = Engine::Current().mutable_settings();
  s.screen_width = width;
  s.screen_height = height;
}
int Screen::sleepTimeout() { return Engine::Current().settings().sleep_timeout; }
void Screen::sleepTimeout(int value) { Engine::Current().mutable_settings().sleep_timeout = value; }
std::string SystemInfo::deviceModel() { return Engine::Current().settings().device_model; }
std::string SystemInfo::operatingSystem() { return Engine::Current().settings().operating_system; }
std::string Application::persistentDataPath() { return Engine::Current().settings().data_path; }
// Only sets a flag for quitRequested to report; Step does not look at it, so frames go on until
// the caller stops them.
void Application::Quit() { Engine::Current().mutable_settings().quit_requested = true; }
bool Application::quitRequested() { return Engine::Current().settings().quit_requested; }
int Application::targetFrameRate() { return Engine::Current().settings().target_frame_rate; }
void Application::targetFrameRate(int fps) { Engine::Current().mutable_settings().target_frame_rate = fps; }

}  // namespace engine
