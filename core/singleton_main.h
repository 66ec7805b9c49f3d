#pragma once
// zB.Qn.Singleton<TInstance>: the main module's copy of Zb.Qn.Singleton, with the same behaviour.
#include <memory>
#include <string>

#include "engine/reset.h"
#include "engine/type_registry.h"

namespace zB::Qn {

template <class TInstance>
class Singleton {
 public:
  static TInstance& Instance() {
    auto& s = sInstance();
    if (!s) s.reset(new TInstance());
    return *s;
  }

 private:
  static std::unique_ptr<TInstance>& sInstance() {
    static std::unique_ptr<TInstance> instance;
    static const bool registered = (engine::StaticReset::Register(engine::DottedTypeName(typeid(Singleton)),
                                                                  [] { instance.reset(); }),
                                    true);
    (void)registered;
    return instance;
  }
};

}  // namespace zB::Qn
