/*
 * Blends from and to by the tween's factor and writes the result as the camera's local position,
 * scaled by the collider's size; reading back divides by that same size.
 */
#include "core/tween_camera_position.h"

#include "engine/transform.h"

void TweenCameraPosition::Awake() {
  mCamera = GetComponent<engine::Camera>();
  mBoxCollider = GetComponent<engine::BoxCollider>();
}

engine::Vector3 TweenCameraPosition::offset() const {
  if (!mCamera) return engine::Vector3(0.f);
  const engine::Vector3 p = mCamera->transform().localPosition();
  const engine::Vector3 size = mBoxCollider ? mBoxCollider->size() : engine::Vector3(0.f);
  // z is the raw local depth, which the setter ignores, so writing back a value read here leaves
  // the depth alone.
  return engine::Vector3(size.x != 0.f ? -p.x / size.x : 0.f, size.y != 0.f ? -p.y / size.y : 0.f, p.z);
}

void TweenCameraPosition::offset(const engine::Vector3& v) {
  if (!mCamera || !mBoxCollider) return;
  const engine::Vector3 size = mBoxCollider->size();
  engine::Transform& t = mCamera->transform();
  t.localPosition(engine::Vector3(-v.x * size.x, -v.y * size.y, t.localPosition().z));
}

void TweenCameraPosition::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  offset(from * (1.f - factor) + to * factor);
}
