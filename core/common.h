#pragma once
// Values and helpers the main module shares.
#include <string>
#include <string_view>

#include "core/dev.h"
#include "engine/math.h"

class Common {
 public:
  // ":" + the resource-download port, set by the online client when that port is not "80".
  static std::string urlPort;
  // Every layer but "kbentity".
  static const int moveIgonreLayerMask;
  // Every layer but "building" and "kbentity".
  static const int flyIgonreLayerMask;

  // "file://" + the application's data folder + path.
  static std::string safe_url(std::string_view path);
  static std::string getPlatformDefines() { return "Android"; }

  // Height of the ground under `pos`: short rays (2 long) cast straight down from pos raised by
  // 1.0, then by 0.1 less each time while the offset is above -50; the first hit gives `outy`.
  // Without a hit `outy` is the height of `pos` and the result false.
  static bool calcPositionY(const engine::Vector3& pos, float& outy, bool fly);

  template <class T>
  static void DEBUG_MSG(const T& s) {
    Write(0, "[DEBUG]:" + Dev::detail::TextOf(s));
  }
  template <class T>
  static void WARNING_MSG(const T& s) {
    Write(1, "[WARNING]:" + Dev::detail::TextOf(s));
  }
  template <class T>
  static void ERROR_MSG(const T& s) {
    Write(2, "[ERROR]:" + Dev::detail::TextOf(s));
  }

 private:
  // 0 ordinary, 1 warning, 2 error log.
  static void Write(int level, const std::string& text);
};
