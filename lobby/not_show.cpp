#include "lobby/not_show.h"

#include "engine/type_registry.h"

NotShow::~NotShow() = default;

namespace {
// Known by name from the start, so scenes may add it by its type name.
[[maybe_unused]] const engine::TypeInfo& kType = engine::TypeRegistry::Register<NotShow>();
}  // namespace
