/*
 * Holds one shared reference per Instance type, filled either by GetInstance, which finds or
 * creates the "_DontDestroy" object, or by the first copy whose Awake runs. The static reset
 * empties it.
 */
#pragma once
// Zb.Qn.DontDestroy<Instance>: a scene component whose one instance survives every scene load;
// a later copy destroys its whole object.
#include <string>

#include "core/component_helper.h"
#include "core/dev.h"
#include "core/game_object_helper.h"
#include "engine/engine.h"
#include "engine/reset.h"
#include "engine/type_registry.h"

namespace Zb::Qn {

template <class Instance>
class DontDestroy : public engine::Component {
 public:
  static engine::Ref<Instance> GetInstance() {
    auto& s = sInstance();
    if (s) return s;
    s = Zb::Components::ComponentHelper::Get<Instance>(GameObjectHelper::FindOrNew("_DontDestroy"));
    return s;
  }

  void Awake() override {
    auto& s = sInstance();
    // GetInstance may already have stored this very component, which must then be kept, not
    // destroyed as a copy.
    if (!s || s.get() == static_cast<engine::Component*>(this)) {
      s = engine::Ref<Instance>(static_cast<Instance*>(this));
      engine::DontDestroyOnLoad(gameObject());
      return;
    }
    Dev::Log::D("Destroy:" + gameObject().name() + ":" + type().short_name);
    engine::Destroy(gameObject());
  }

 protected:
  static engine::Ref<Instance>& sInstance() {
    static engine::Ref<Instance> instance;
    // A function-local static, so the reset is registered once per Instance type, on first access.
    static const bool registered =
        (engine::StaticReset::Register(engine::DottedTypeName(typeid(DontDestroy)), [] { instance = nullptr; }), true);
    (void)registered;
    return instance;
  }
};

}  // namespace Zb::Qn
