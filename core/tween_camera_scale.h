#pragma once
// TweenCameraScale: zooms an orthographic camera; the value is the zoom, 1 / orthographic size.
#include "engine/camera.h"
#include "engine/ref.h"
#include "ui/tween.h"

class TweenCameraScale : public ui::Tweener {
 public:
  TweenCameraScale() = default;

  // The camera on the same object, taken at creation.
  engine::Ref<engine::Camera> mCamera;
  float from = 1.f;
  float to = 1.f;

  void Awake() override;

  // 1 / orthographic size, or 0 when that size is not above 0 (and without a camera).
  float offset() const;
  // A zoom of 0 or below sets the size to 0.
  void offset(float v);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
