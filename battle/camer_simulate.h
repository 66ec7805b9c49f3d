#pragma once
// A scene rig: in shuttle mode `target` runs between two end markers along z and, while it
// pauses, the arm swings; in swing-only mode the arm alternates swinging and pausing. Phases last
// a random 1 to 5 seconds.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

class CamerSimulate : public engine::Component {
 public:
  static constexpr float kMargin = 2.f;  // distance kept from the end markers
  static constexpr float kMinPhase = 1.f, kMaxPhase = 5.f;
  static constexpr float kMinShuttle = 0.7f, kMaxShuttle = 1.5f;
  static constexpr float kMinSwing = 10.f, kMaxSwing = 40.f;

  engine::Ref<engine::Transform> left, right;  // scene: end markers
  engine::Ref<engine::Transform> target;       // the shuttling object; the own transform if unset
  engine::Ref<engine::Transform> jixieshou;    // scene: the arm
  engine::Vector3 speed{0.f};                  // x, y from the scene; z drawn per run
  float time = 0.f;
  float xuanzhuan_time = 0.f;
  bool stop = false;
  bool stop_xuanzhuan = false;
  bool move = false;
  bool xuanzhuan = false;
  float xuanzhuan_speed = 0.f;  // degrees per second

  void Start() override;
  void Update() override;

  void randomTime();
  void randomXuanzhuanTime();

 private:
  void Shuttle(float dt);
  void SwingOnly(float dt);
  void Swing(float dt);
  // A random rate magnitude in [lo, hi], negated on an even draw from [0, 100).
  static float RandomSigned(float lo, float hi);
};
