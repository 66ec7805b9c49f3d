/*
 * On waking, chooses a shader name by device tier and looks the shader up, then hands it to the
 * mesh renderer in a new material; without a renderer it logs an error and stops.
 */
#include "core/shader_loader.h"

#include <memory>

#include "core/dev.h"
#include "core/sys_info_manager.h"
#include "engine/game_object.h"
#include "engine/render.h"

void ShaderLoader::Awake() {
  const std::string& name = SysInfoManager::SysLevelHigh() ? shaderNameHigh : shaderNameLow;
  auto shader = engine::Shader::Find(name);
  auto renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) {
    Dev::Log::E("ShaderLoader on '" + gameObject().name() + "': no MeshRenderer on the object to take shader '" +
                name + "'");
    return;
  }
  renderer->material(std::make_shared<engine::Material>(shader));
}
