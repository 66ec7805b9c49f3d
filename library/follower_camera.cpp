/*
 * Marks the target once on first enable, then copies its pose plus offsets every frame.
 */
#include "library/follower_camera.h"

#include "core/component_helper.h"
#include "engine/transform.h"

void FollowerCamera::InitTarget() {
  if (!target) return;
  Zb::Components::ComponentHelper::Get<FollowerCameraTarget>(target)->followerCamera = engine::Ref<FollowerCamera>(this);
}

void FollowerCamera::OnEnable() {
  if (initialised_) return;
  initialised_ = true;
  InitTarget();
}

void FollowerCamera::Update() {
  if (!target) return;
  const auto& t = target->transform();
  const engine::Quaternion rotation = t.rotation() * engine::Euler(targetRotationOffset);
  // The position offset is turned by the combined rotation, so a rotation offset also swings the
  // camera around the target.
  transform().SetPositionAndRotation(t.position() + rotation * targetPositionOffset, rotation);
}
