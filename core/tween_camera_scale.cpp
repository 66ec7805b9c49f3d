/*
 * Writes the blended zoom to the camera as its reciprocal, the orthographic size; the comparisons
 * with 0 keep both directions from dividing by zero.
 */
#include "core/tween_camera_scale.h"

void TweenCameraScale::Awake() { mCamera = GetComponent<engine::Camera>(); }

float TweenCameraScale::offset() const {
  if (!mCamera) return 0.f;
  const float size = mCamera->orthographicSize();
  return size > 0.f ? 1.f / size : 0.f;
}

void TweenCameraScale::offset(float v) {
  if (mCamera) mCamera->orthographicSize(v > 0.f ? 1.f / v : 0.f);
}

void TweenCameraScale::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  offset(from * (1.f - factor) + to * factor);
}
