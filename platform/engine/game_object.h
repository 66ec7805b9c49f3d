#pragma once
// Scene objects: a name, an active flag, a layer, a transform and ordered components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"
#include "engine/type_registry.h"

namespace engine {

class GameObject final : public Object {
 public:
  // A new active object at the root of the current scene (or under `parent`).
  static Ref<GameObject> Create(std::string name = "GameObject", Transform* parent = nullptr);
  // First active object of the loaded scenes in creation order with that name; "a/b" walks children.
  static Ref<GameObject> Find(std::string_view name_or_path);
  static std::vector<Ref<GameObject>> FindAll(std::string_view name);

  ~GameObject() override;

  Transform& transform() const { return *transform_; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool value);

  int layer() const { return layer_; }
  void layer(int value);
  // Counts the layer changes of all objects; lists of objects by layer compare it to stay current.
  static std::uint64_t layerChanges();
  const std::string& tag() const { return tag_; }
  void tag(std::string value) { tag_ = std::move(value); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  // Marked static (batching tools read it).
  bool isStatic() const { return static_; }
  void isStatic(bool value) { static_ = value; }
  // Scene this object belongs to; "DontDestroyOnLoad" for surviving roots, "" for templates.
  const std::string& scene() const;
  bool isTemplate() const { return template_; }

  template <class T>
  Ref<T> AddComponent() {
    const TypeInfo& info = TypeRegistry::Get<T>();
    return Ref<T>(static_cast<T*>(Attach(std::unique_ptr<Component>(new T()), info)));
  }
  Ref<Component> AddComponent(std::string_view type_name);

  template <class T>
  Ref<T> GetComponent() const {
    for (auto& c : components_)
      if (auto* p = ComponentCast<T>(c.get()); p && !c->destroying()) return Ref<T>(p);
    return {};
  }
  template <class T>
  std::vector<Ref<T>> GetComponents() const {
    std::vector<Ref<T>> out;
    for (auto& c : components_)
      if (auto* p = ComponentCast<T>(c.get()); p && !c->destroying()) out.emplace_back(p);
    return out;
  }

  // dynamic_cast<T*>(c) for an attached component. Whether the cast succeeds depends only on the
  // component's exact type, which its TypeInfo names: a small per-thread cache remembers the
  // answer per type, so lookups skip the cast. When it succeeds, the component's one Component
  // part lies inside its T part, so a static downcast lands where dynamic_cast would.
  template <class T>
  static T* ComponentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
      return c;
    } else {
      struct Seen {
        const TypeInfo* type = nullptr;
        bool is_t = false;
      };
      // 16 sets of two, the most recent first.
      thread_local Seen seen[32];
      const TypeInfo* type = &c->type();
      const std::uint64_t spread = std::uint64_t(reinterpret_cast<std::uintptr_t>(type)) * 0x9E3779B97F4A7C15ull;
      Seen* set = &seen[(spread >> 60) * 2];
      const Seen* s = set[0].type == type ? &set[0] : set[1].type == type ? &set[1] : nullptr;
      if (s) {
        if (!s->is_t) return nullptr;
        if constexpr (requires { static_cast<T*>(c); }) {
          return static_cast<T*>(c);
        } else {
          return dynamic_cast<T*>(c);  // T has Component as a virtual base
        }
      }
      T* p = dynamic_cast<T*>(c);
      set[1] = set[0];
      set[0] = {type, p != nullptr};
      return p;
    }
  }
  Ref<Component> GetComponent(std::string_view type_name) const;

  // Self first, then children depth first; inactive objects only when asked.
  template <class T>
  Ref<T> GetComponentInChildren(bool include_inactive = false) const {
    Ref<T> found;
    Walk(include_inactive, [&](const GameObject& g) {
      found = g.GetComponent<T>();
      return !found;
    });
    return found;
  }
  template <class T>
  std::vector<Ref<T>> GetComponentsInChildren(bool include_inactive = false) const {
    std::vector<Ref<T>> out;
    Walk(include_inactive, [&](const GameObject& g) {
      for (auto& r : g.GetComponents<T>()) out.push_back(r);
      return true;
    });
    return out;
  }
  template <class T>
  Ref<T> GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
      if (auto r = t->gameObject().GetComponent<T>()) return r;
    return {};
  }

  // Calls the receivers named `method` on every component of this object; none is not an error.
  void SendMessage(std::string_view method, const Value& arg = {}) const;
  void BroadcastMessage(std::string_view method, const Value& arg = {}) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Engine;
  friend class Component;
  friend class Transform;
  GameObject() = default;
  Component* Attach(std::unique_ptr<Component> c, const TypeInfo& info);
  // Visits self then descendants depth first; stops when fn returns false.
  template <class Fn>
  bool Walk(bool include_inactive, Fn&& fn) const {
    if (!include_inactive && !active_in_hierarchy_) return true;
    if (!fn(*this)) return false;
    for (Transform* child : transform_->children())
      if (!child->gameObject().Walk(include_inactive, fn)) return false;
    return true;
  }

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool template_ = false;
  bool static_ = false;
  int layer_ = 0;
  int scene_id_ = 0;
  std::string tag_ = "Untagged";
  std::uint64_t seq_ = 0;
};

// Component helpers that need GameObject.
template <class T>
Ref<T> Component::GetComponent() const { return gameObject().GetComponent<T>(); }
template <class T>
Ref<T> Component::GetComponentInChildren(bool include_inactive) const {
  return gameObject().GetComponentInChildren<T>(include_inactive);
}
template <class T>
std::vector<Ref<T>> Component::GetComponentsInChildren(bool include_inactive) const {
  return gameObject().GetComponentsInChildren<T>(include_inactive);
}
template <class T>
Ref<T> Component::AddComponent() { return gameObject().AddComponent<T>(); }

}  // namespace engine
