#pragma once
// Settings of the device and application, read from the current engine's settings.
#include <string>

namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static void SetResolution(int width, int height);
  // Never-sleep and similar requests are recorded only.
  static int sleepTimeout();
  static void sleepTimeout(int value);
};

class SystemInfo {
 public:
  static std::string deviceModel();
  static std::string operatingSystem();
};

class Application {
 public:
  static std::string persistentDataPath();
  static void Quit();
  static bool quitRequested();
  static int targetFrameRate();
  static void targetFrameRate(int fps);
};

}  // namespace engine
