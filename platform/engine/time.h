#pragma once
// Game time (scaled) and real time, as the current engine's frame driver keeps them.
namespace engine {

class Time {
 public:
  static float time();
  static float deltaTime();  // fixed step length inside FixedUpdate
  static float timeScale();
  static void timeScale(float value);
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();
  static float fixedDeltaTime();
  static void fixedDeltaTime(float value);
  static float fixedTime();
  static int frameCount();
};

}  // namespace engine
