#pragma once
// Zb.Qn.Singleton<TInstance>: a plain lazy process-wide object.
#include "core/lazy_singleton.h"

namespace Zb::Qn {

template <class TInstance>
class Singleton : public Zb::detail::LazySingleton<TInstance, Singleton<TInstance>> {};

}  // namespace Zb::Qn
