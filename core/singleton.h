#pragma once
// Zb.Qn.Singleton<TInstance>: a plain process-wide object made on first use with its
// argument-free constructor and never replaced. StaticReset drops it (the next use makes a new one).
#include <memory>
#include <string>

#include "engine/reset.h"
#include "engine/type_registry.h"

namespace Zb::Qn {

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

}  // namespace Zb::Qn
