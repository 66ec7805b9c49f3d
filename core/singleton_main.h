#pragma once
// zB.Qn.Singleton<TInstance>: the main module's copy of Zb.Qn.Singleton, with the same behaviour.
#include "core/lazy_singleton.h"

namespace zB::Qn {

template <class TInstance>
class Singleton : public Zb::detail::LazySingleton<TInstance, Singleton<TInstance>> {};

}  // namespace zB::Qn
