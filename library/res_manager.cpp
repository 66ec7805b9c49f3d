/*
 * Finds templates by path and copies them through the engine; copying goes through Load first, so
 * a path that finds nothing gives an empty reference.
 */
#include "library/res_manager.h"

#include <string>

#include "core/dev.h"

namespace Zb::Res {

engine::Ref<engine::GameObject> ResManager::Load(std::string_view path) {
  // An empty path is answered here and never reaches the engine's lookup.
  return path.empty() ? engine::Ref<engine::GameObject>{} : engine::Resources::Load(path);
}

engine::Ref<engine::GameObject> ResManager::Instantiate(std::string_view path, engine::Transform* parent) {
  auto original = Load(path);
  return original ? engine::Instantiate(*original, parent) : engine::Ref<engine::GameObject>{};
}

void ResManager::UnloadUnusedAssets() { engine::Resources::UnloadUnusedAssets(); }

void ResManager::LogNoComponent(std::string_view path, std::string_view type) {
  Dev::Log::E("ResManager: the template \"" + std::string(path) + "\" has no " + std::string(type) +
              "; nothing was copied");
}

}  // namespace Zb::Res
