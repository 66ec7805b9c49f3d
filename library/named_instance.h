#pragma once
// The live component of a type that the library keeps once per scene on a named object ("_UI",
// "_ParticleManager"): remembered in one slot, cleared at the reset point, found or made on demand.
#include <string_view>

#include "core/component_helper.h"
#include "core/game_object_helper.h"
#include "engine/reset.h"
#include "engine/type_registry.h"

namespace Zb {

template <class T>
class NamedInstance {
 public:
  static engine::Ref<T>& Slot() {
    static engine::Ref<T> instance;
    static engine::StaticResetter reset(engine::DottedTypeName(typeid(NamedInstance)), [] { instance = nullptr; });
    return instance;
  }
  // The live one, else the T on the object of that name (found or made; the component added when missing).
  static engine::Ref<T> Get(std::string_view objectName) {
    auto& s = Slot();
    if (!s) s = Components::ComponentHelper::Get<T>(GameObjectHelper::FindOrNew(objectName));
    return s;
  }
};

}  // namespace Zb
