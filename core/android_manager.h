#pragma once
// The OS version the host activity reports, asked once per process.
#include <memory>

class AndroidManager {
 public:
  static AndroidManager& GetInstance();

  // 12 unless the host answers; a failed query leaves 10 (logged).
  AndroidManager();

  bool largeThan23() const { return androidVersion > 11; }

  int androidVersion = 12;

 private:
  static std::unique_ptr<AndroidManager>& sAndroidManager();
};
