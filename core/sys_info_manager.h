#pragma once
// The device tier, decided once per process on the first query: high when the host reports an
// OS version above 11, or else when the screen is wider than 500 and taller than 300 pixels,
// unless the low-device list text contains the device model text (an empty model included).
#include <string>

class SysInfoManager {
 public:
  enum class SysLevel : int { Low = 0, High = 1 };

  static SysLevel GetSysLevel();
  static bool SysLevelHigh() { return GetSysLevel() == SysLevel::High; }
  static void Init();

  static inline bool sInited = false;
  static inline SysLevel sSysLevel = SysLevel::Low;
  static inline const std::string sLowDeviceModels = "HUAWEI MediaPad 10 FHD";
};
