#pragma once
// TweenCameraPosition: pans a camera in units of the box collider on its object: the value
// (x, y) puts the camera at (-x * width, -y * height) locally, keeping its depth.
#include "engine/camera.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "ui/tween.h"

class TweenCameraPosition : public ui::Tweener {
 public:
  TweenCameraPosition() = default;

  // Both on the same object, taken at creation.
  engine::Ref<engine::Camera> mCamera;
  engine::Ref<engine::BoxCollider> mBoxCollider;
  // Only x and y are used.
  engine::Vector3 from{0.f};
  engine::Vector3 to{0.f};

  void Awake() override;

  // (-x / width, -y / height, z) of the camera's local position; (0, 0, 0) without a camera. An
  // axis of zero collider size reads as 0.
  engine::Vector3 offset() const;
  // Nothing without a camera or a collider.
  void offset(const engine::Vector3& v);

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};
