#pragma once
// A plain process-wide object made on first use with its argument-free constructor and never
// replaced; StaticReset drops it (the next use makes a new one). `Module` keeps the copies of
// different modules apart, as the two library modules each had their own.
#include <memory>
#include <typeinfo>

#include "engine/reset.h"
#include "engine/type_registry.h"

namespace Zb::detail {

template <class TInstance, class Module>
class LazySingleton {
 public:
  static TInstance& Instance() {
    auto& s = sInstance();
    if (!s) s.reset(new TInstance());
    return *s;
  }

 private:
  static std::unique_ptr<TInstance>& sInstance() {
    static std::unique_ptr<TInstance> instance;
    static const bool registered = (engine::StaticReset::Register(engine::DottedTypeName(typeid(Module)) + "<" +
                                                                      engine::DottedTypeName(typeid(TInstance)) + ">",
                                                                  [] { instance.reset(); }),
                                    true);
    (void)registered;
    return instance;
  }
};

}  // namespace Zb::detail
