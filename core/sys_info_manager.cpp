#include "core/sys_info_manager.h"

#include <string_view>

#include "core/android_manager.h"
#include "engine/application.h"
#include "engine/reset.h"

namespace {
const engine::StaticResetter kReset("SysInfoManager", [] {
  SysInfoManager::sInited = false;
  SysInfoManager::sSysLevel = SysInfoManager::SysLevel::Low;
});
}  // namespace

SysInfoManager::SysLevel SysInfoManager::GetSysLevel() {
  if (!sInited) {
    sInited = true;
    Init();
  }
  return sSysLevel;
}

void SysInfoManager::Init() {
  sSysLevel = SysLevel::High;
  const bool qualifies = AndroidManager::GetInstance().largeThan23() ||
                         (engine::Screen::width() > 500 && engine::Screen::height() > 300);
  // The list is searched for the model, not the model for a list entry: an empty model, or one
  // word of a listed name, is found too.
  const std::string model = engine::SystemInfo::deviceModel();
  if (!qualifies || std::string_view(sLowDeviceModels).find(model) != std::string_view::npos) sSysLevel = SysLevel::Low;
}
