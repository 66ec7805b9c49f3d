#pragma once
// Two-bone arm IK: IkHelper and its twin IkHumanHelper pose upper arm, forearm and hand after
// each frame so that the hand reaches `target`, the elbow bending towards `elbowTarget`, blended
// with the animated pose by `transition`. The bones are hung for the solve under three
// correction objects whose forward axis runs along each bone, and hung back afterwards.
//
// No NaN or infinity reaches a transform: a zero-length bone, a target at the shoulder or a
// look-at without a direction leaves the bones as the animation posed them; a missing bone or
// target idles the solver with one log line.
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

namespace engine {
class GameObject;
}

// The fields and the solve both helpers share.
class IkArmSolver : public engine::Component {
 public:
  bool isEnable = true;
  engine::Ref<engine::Transform> upperArm, foreArm, hand;
  engine::Ref<engine::Transform> elbowTarget;
  engine::Ref<engine::Transform> target;
  float transition = 1.f;
  engine::Quaternion upperArmStartRotation{1.f, 0.f, 0.f, 0.f}, foreArmStartRotation{1.f, 0.f, 0.f, 0.f},
      handStartRotation{1.f, 0.f, 0.f, 0.f};
  engine::Vector3 targetRelativeStartPosition{0.f}, elbowTargetRelativeStartPosition{0.f};
  engine::Ref<engine::GameObject> upperArmAxisCorrection, foreArmAxisCorrection, handAxisCorrection;

  void LateUpdate() override;
  // One solve.
  void CalculateIk();

  // Looks at `point` with `up` unless that has no direction (or is not finite): then the
  // transform keeps its rotation and the answer is false.
  static bool SafeLookAt(engine::Transform& t, const engine::Vector3& point, const engine::Vector3& up);

 protected:
  // Creates the correction objects and records the start pose.
  void Setup();
  virtual bool human() const = 0;
  virtual bool adjust() const { return false; }

 private:
  bool Ready();
  bool idle_logged_ = false;
};

class IkHelper : public IkArmSolver {
 public:
  void Start() override { Setup(); }
  // Turns the transform to look at 10 x cross(its position - point, world up), world up as up.
  static void BoneLookAt(engine::Transform& t, const engine::Vector3& point);

 protected:
  bool human() const override { return false; }
};

class IkHumanHelper : public IkArmSolver {
 public:
  bool adjustAnimation = false;

  void Awake() override { Setup(); }
  // World rotation = the parent's times the shortest turn from the forearm's start Euler angles
  // (taken as a vector) to the hand's (nothing calls it).
  void BoneLookAt(engine::Transform& t, const engine::Transform& parent, const engine::Vector3& target_position) const;

 protected:
  bool human() const override { return true; }
  bool adjust() const override { return adjustAnimation; }
};
