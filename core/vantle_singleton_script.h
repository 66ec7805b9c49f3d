#pragma once
// zB.Vantle.SingletonScript<TInstance>: the main module's scene-singleton base. A later copy
// destroys its component, or its whole object with IsDestroyGameObject, without logging; with
// IsDontDestroy the object (a duplicate's too, when only its component went) survives scene loads.
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/reset.h"
#include "engine/type_registry.h"

namespace zB::Vantle {

template <class TInstance>
class SingletonScript : public engine::Component {
 public:
  static engine::Ref<TInstance> Instance() {
    auto& s = sInstance();
    if (s) return s;
    const std::string name = "_" + engine::TypeRegistry::Get<TInstance>().short_name;
    auto go = engine::GameObject::Find(name);
    if (!go) go = engine::GameObject::Create(name);
    auto c = go->template GetComponent<TInstance>();
    if (!c) c = go->template AddComponent<TInstance>();
    s = c;
    return s;
  }

  void Awake() override {
    auto& s = sInstance();
    if (!s || s.get() == static_cast<engine::Component*>(this)) {
      s = engine::Ref<TInstance>(static_cast<TInstance*>(this));
    } else if (IsDestroyGameObject) {
      engine::Destroy(gameObject());
    } else {
      engine::Destroy(static_cast<engine::Object*>(this));
    }
    if (IsDontDestroy) engine::DontDestroyOnLoad(gameObject());
  }

  bool IsDontDestroy = false;
  bool IsDestroyGameObject = false;

 protected:
  static engine::Ref<TInstance>& sInstance() {
    static engine::Ref<TInstance> instance;
    static const bool registered =
        (engine::StaticReset::Register(engine::DottedTypeName(typeid(SingletonScript)), [] { instance = nullptr; }),
         true);
    (void)registered;
    return instance;
  }
};

}  // namespace zB::Vantle
