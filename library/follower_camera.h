#pragma once
// FollowerCamera: keeps the pose of its target followed by an offset in the target's own frame.
// FollowerCameraTarget: marks the object that a follower camera follows.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"

class FollowerCamera;

class FollowerCameraTarget : public engine::Component {
 public:
  engine::Ref<FollowerCamera> followerCamera;
};

class FollowerCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  engine::Vector3 targetPositionOffset{0.f};
  engine::Vector3 targetRotationOffset{0.f};  // Euler angles in degrees

  // Marks the target (given a FollowerCameraTarget when it has none) as followed by this camera.
  void InitTarget();

  void OnEnable() override;
  void Update() override;

 private:
  bool initialised_ = false;
};
