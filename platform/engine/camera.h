#pragma once
// Cameras: the view and projection state that game code reads and writes, and the conversions
// between world, viewport and screen points. Nothing is drawn.
//
// Convention (as math.h): the camera looks along its transform's forward (+z), y up, x right,
// left-handed; its scale is ignored. Viewport points run 0..1 from the bottom-left of the camera's
// rectangle; screen points are pixels from the bottom-left of the screen (or of the target texture).
// The z of a screen or viewport point is the distance along the view axis; points behind the camera
// have a negative z (and mirrored x and y, as a projection gives them).
#include <memory>
#include <optional>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ray.h"
#include "engine/ref.h"
#include "engine/texture.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
 public:
  Camera() = default;
  Camera(const Camera&) = default;

  // The first enabled camera on an active object tagged "MainCamera", in creation order; none when
  // there is no such camera.
  static Ref<Camera> main();
  // Every enabled camera on an active object, in creation order.
  static std::vector<Ref<Camera>> allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  // Vertical field of view in degrees, kept within [0.00001, 179]; the value set is read back exactly.
  float fieldOfView() const { return field_of_view_; }
  void fieldOfView(float degrees);
  float nearClipPlane() const { return near_; }
  void nearClipPlane(float v) { near_ = v; }
  float farClipPlane() const { return far_; }
  void farClipPlane(float v) { far_ = v; }
  bool orthographic() const { return orthographic_; }
  void orthographic(bool v) { orthographic_ = v; }
  // Half the view's height in world units (orthographic only).
  float orthographicSize() const { return orthographic_size_; }
  void orthographicSize(float v) { orthographic_size_ = v; }
  // Width / height: the pixel rectangle's unless set; ResetAspect goes back to that.
  float aspect() const;
  void aspect(float v) { aspect_ = v; }
  void ResetAspect() { aspect_.reset(); }

  float depth() const { return depth_; }
  void depth(float v) { depth_ = v; }
  int cullingMask() const { return culling_mask_; }
  void cullingMask(int mask) { culling_mask_ = mask; }
  CameraClearFlags clearFlags() const { return clear_flags_; }
  void clearFlags(CameraClearFlags f) { clear_flags_ = f; }
  Color backgroundColor() const { return background_; }
  void backgroundColor(const Color& c) { background_ = c; }
  // None draws to the screen.
  const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
  void targetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }

  // The normalised part of the target the camera draws into, (0, 0, 1, 1) by default, clamped to it.
  Rect rect() const { return rect_; }
  void rect(const Rect& r);
  // rect() in pixels of the screen (or the target texture).
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  // From the near plane through the point (its z is ignored); orthographic rays run along forward.
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // Camera space: the point relative to the camera, x right, y up, z along the view.
  Vector3 WorldToCameraPoint(const Vector3& world) const;
  Vector3 CameraToWorldPoint(const Vector3& camera) const;
  // Whether any part of the box may lie inside the view volume (conservative, as culling is).
  bool CanSee(const Bounds& world_bounds) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  // Half the view's size at distance 1 (perspective) or in units (orthographic).
  Vector2 HalfExtent() const;

  float field_of_view_ = 60.f;
  float near_ = 0.3f;
  float far_ = 1000.f;
  bool orthographic_ = false;
  float orthographic_size_ = 5.f;
  std::optional<float> aspect_;
  float depth_ = 0.f;
  int culling_mask_ = -1;
  CameraClearFlags clear_flags_ = CameraClearFlags::Skybox;
  Color background_{49.f / 255.f, 77.f / 255.f, 121.f / 255.f, 5.f / 255.f};
  std::shared_ptr<RenderTexture> target_;
  Rect rect_{0.f, 0.f, 1.f, 1.f};
};

}  // namespace engine
