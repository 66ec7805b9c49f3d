/*
 * Creates the one AndroidManager on first use and reads the OS version from the host activity
 * while constructing it.
 */
#include "core/android_manager.h"

#include <exception>

#include "core/dev.h"
#include "engine/reset.h"
#include "host/activity.h"

std::unique_ptr<AndroidManager>& AndroidManager::sAndroidManager() {
  static std::unique_ptr<AndroidManager> instance;
  // Registers the reset once, on the first call. After a reset the next GetInstance builds a new
  // object and asks the host again.
  static const bool registered = (engine::StaticReset::Register("AndroidManager", [] { instance.reset(); }), true);
  (void)registered;
  return instance;
}

AndroidManager& AndroidManager::GetInstance() {
  auto& s = sAndroidManager();
  if (!s) s = std::make_unique<AndroidManager>();
  return *s;
}

AndroidManager::AndroidManager() {
  try {
    androidVersion = host::Activity::Current().CallInt("getAndroidVersion");
  } catch (const std::exception& e) {
    Dev::Log::E(e);
    androidVersion = 10;
  }
}
