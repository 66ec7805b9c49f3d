#pragma once
// Zb.Qn.SingletonScript<TInstance>: base of scene components of which one lives at a time. The
// instance dies with its scene; the next Instance() then finds or makes a fresh one.
#include <string>

#include "core/component_helper.h"
#include "core/dev.h"
#include "core/game_object_helper.h"
#include "engine/engine.h"
#include "engine/reset.h"
#include "engine/type_registry.h"

namespace Zb::Qn {

template <class TInstance>
class SingletonScript : public engine::Component {
 public:
  // The live instance; otherwise the TInstance on the object "_" + short type name (found or
  // made; the component added when missing).
  static engine::Ref<TInstance> Instance() {
    auto& s = sInstance();
    if (s) return s;
    auto go = GameObjectHelper::FindOrNew("_" + engine::TypeRegistry::Get<TInstance>().short_name);
    s = Zb::Components::ComponentHelper::Get<TInstance>(go);
    return s;
  }

  // The creation step; a subclass with its own calls this one first. A later copy logs two lines
  // and destroys only its own component (its object stays); it gives no sign of that, so a
  // subclass that goes on must compare Instance() with itself.
  void Awake() override {
    auto& s = sInstance();
    if (s && s.get() != static_cast<engine::Component*>(this)) {
      Dev::Log::D("TInstance:" + s->gameObject().name());
      Dev::Log::D("Destroy:" + gameObject().name() + ":" + type().short_name);
      engine::Destroy(static_cast<engine::Object*>(this));
      return;
    }
    s = engine::Ref<TInstance>(static_cast<TInstance*>(this));
  }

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

}  // namespace Zb::Qn
