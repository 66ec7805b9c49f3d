/*
 * Converts points between world, camera, viewport and screen space, and keeps a per-engine list of
 * enabled cameras that answers main and allCameras. World points pass through camera space and are
 * divided by HalfExtent to give viewport points, which pixelRect then scales to the screen; the
 * way back undoes these steps in reverse. Unless an aspect is set it comes from pixelRect, so the
 * screen size, target texture and rect also affect projection, rays and CanSee.
 */
#include "engine/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace engine {
namespace {

// The engine's enabled cameras (OnEnable adds, OnDisable removes).
struct CameraRegistry {
  explicit CameraRegistry(Engine&) {}
  std::vector<Ref<Camera>> cameras;

  // Live, enabled cameras on active objects, in creation order of their objects.
  std::vector<Camera*> Live() {
    // Null references have to go first, since the loop below calls through r.get() without a
    // check.
    std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
    std::vector<Camera*> out;
    for (auto& r : cameras) {
      Camera* c = r.get();
      // Being listed is not enough: a camera that is being destroyed or sits on an inactive object
      // is left out even while its entry remains.
      if (c->enabled() && !c->destroying() && c->gameObject().activeInHierarchy()) out.push_back(c);
    }
    // A camera that is disabled and enabled again moves to the end of the list, but the ids keep
    // its place here. The component id settles the order of two cameras on one object.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
      const auto ga = a->gameObject().GetInstanceID(), gb = b->gameObject().GetInstanceID();
      return ga != gb ? ga < gb : a->GetInstanceID() < b->GetInstanceID();
    });
    return out;
  }
};

// Guards divisions that a point on the camera's own plane (or a zero view size) would make infinite.
float SafeDepth(float z) {
  // The sign is kept so that points just behind the camera stay mirrored: -1e-9 becomes -1e-7,
  // while 0 becomes +1e-7.
  constexpr float kMin = 1e-7f;
  if (std::fabs(z) >= kMin) return z;
  return z < 0.f ? -kMin : kMin;
}

}  // namespace

Ref<Camera> Camera::main() {
  for (Camera* c : Engine::Current().Extension<CameraRegistry>().Live())
    if (c->gameObject().CompareTag("MainCamera")) return Ref<Camera>(c);
  return {};
}

std::vector<Ref<Camera>> Camera::allCameras() {
  std::vector<Ref<Camera>> out;
  for (Camera* c : Engine::Current().Extension<CameraRegistry>().Live()) out.emplace_back(c);
  return out;
}

void Camera::OnEnable() {
  auto& reg = Engine::Current().Extension<CameraRegistry>();
  // A second entry for the same camera would make allCameras return it twice.
  if (std::find(reg.cameras.begin(), reg.cameras.end(), Ref<Camera>(this)) == reg.cameras.end())
    reg.cameras.emplace_back(this);
}

void Camera::OnDisable() {
  auto& reg = Engine::Current().Extension<CameraRegistry>();
  std::erase_if(reg.cameras, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

void Camera::fieldOfView(float degrees) {
  // Checked before the clamp because std::clamp lets NaN through: its comparisons with NaN are
  // false.
  if (!std::isfinite(degrees)) {
    Log::Error("engine", "Camera '" + name() + "': field of view must be finite; kept " + std::to_string(field_of_view_));
    return;
  }
  // Near 180 degrees the tangent in HalfExtent grows without bound; at 179 it is about 115.
  field_of_view_ = std::clamp(degrees, 0.00001f, 179.f);
}

void Camera::rect(const Rect& r) {
  // The edges are clamped rather than the size, so a part outside is cut off: x -0.25 with width
  // 0.5 becomes 0 to 0.25.
  const float x0 = std::clamp(r.x, 0.f, 1.f), y0 = std::clamp(r.y, 0.f, 1.f);
  const float x1 = std::clamp(r.x + r.width, 0.f, 1.f), y1 = std::clamp(r.y + r.height, 0.f, 1.f);
  // The max turns a negative size into an empty rectangle instead of a flipped one.
  rect_ = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

Rect Camera::pixelRect() const {
  float w, h;
  if (target_) {
    w = static_cast<float>(target_->width());
    h = static_cast<float>(target_->height());
  } else {
    w = static_cast<float>(Screen::width());
    h = static_cast<float>(Screen::height());
  }
  return Rect(rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h);
}

// Rounds to the nearest pixel where a plain cast would cut off: half of a 1365 pixel screen is
// 682.5 and gives 683.
int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  if (aspect_) return *aspect_;
  const Rect r = pixelRect();
  // An empty rectangle gives 1, which avoids a division by zero.
  return r.height > 0.f ? r.width / r.height : 1.f;
}

Vector2 Camera::HalfExtent() const {
  const float a = aspect();
  if (orthographic_) return Vector2(orthographic_size_ * a, orthographic_size_);
  // At 90 degrees the tangent of 45 is 1, so the view reaches 1 unit up at distance 1. Perspective
  // callers must multiply by the depth; orthographic ones must not.
  const float t = std::tan(field_of_view_ * 0.5f * Mathf::Deg2Rad);
  return Vector2(t * a, t);
}

Vector3 Camera::WorldToCameraPoint(const Vector3& world) const {
  const Transform& t = transform();
  return glm::inverse(t.rotation()) * (world - t.position());
}

Vector3 Camera::CameraToWorldPoint(const Vector3& camera) const {
  const Transform& t = transform();
  return t.position() + t.rotation() * camera;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 v = WorldToCameraPoint(world);
  const Vector2 half = HalfExtent();
  Vector2 ndc;
  if (orthographic_) {
    ndc = Vector2(v.x / SafeDepth(half.x), v.y / SafeDepth(half.y));  // a size of 0 is allowed
  } else {
    const float z = SafeDepth(v.z);
    // With a 90 degree view and aspect 1, the camera-space point (1, 0, 2) gives 1 / (2 × 1) = 0.5
    // and so viewport x 0.75.
    ndc = Vector2(v.x / (z * half.x), v.y / (z * half.y));
  }
  // The true depth is returned, not the guarded one, because ViewportToWorldPoint needs it to
  // rebuild the point.
  return Vector3(ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, v.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const Vector2 ndc(viewport.x * 2.f - 1.f, viewport.y * 2.f - 1.f);
  const Vector2 half = HalfExtent();
  const float z = viewport.z;
  // In perspective a z of 0 gives the camera's own position whatever x and y are, so callers must
  // pass a depth.
  const Vector3 v = orthographic_ ? Vector3(ndc.x * half.x, ndc.y * half.y, z)
                                  : Vector3(ndc.x * z * half.x, ndc.y * z * half.y, z);
  return CameraToWorldPoint(v);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
  const Rect r = pixelRect();
  return Vector3(r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
  const Rect r = pixelRect();
  // An empty rectangle has no inverse, so its coordinates become 0 instead of infinite.
  return Vector3(r.width != 0.f ? (screen.x - r.x) / r.width : 0.f, r.height != 0.f ? (screen.y - r.y) / r.height : 0.f,
                 screen.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  const Vector3 on_near = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, near_));
  if (orthographic_) return Ray(on_near, transform().forward());
  return Ray(on_near, on_near - transform().position());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

// Rejects the box when its eight corners are all outside one and the same plane. A box around the
// whole view is therefore kept, and so may be one that lies just outside near an edge where two
// planes meet.
bool Camera::CanSee(const Bounds& world_bounds) const {
  const Vector3 lo = world_bounds.min(), hi = world_bounds.max();
  Vector3 corners[8];
  // The bits of i pick the low or high side per axis: 5 is binary 101 and takes hi.x, lo.y, hi.z.
  for (int i = 0; i < 8; ++i)
    corners[i] = WorldToCameraPoint(Vector3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
  const Vector2 half = HalfExtent();
  // Each plane as "value of the corner that must be <= 0 to be inside".
  auto outside_all = [&](auto plane) {
    // One corner inside or exactly on the plane is enough to keep the box.
    for (const Vector3& c : corners)
      if (plane(c) <= 0.f) return false;
    return true;
  };
  if (outside_all([&](const Vector3& c) { return near_ - c.z; })) return false;
  if (outside_all([&](const Vector3& c) { return c.z - far_; })) return false;
  if (orthographic_) {
    if (outside_all([&](const Vector3& c) { return c.x - half.x; })) return false;
    if (outside_all([&](const Vector3& c) { return -c.x - half.x; })) return false;
    if (outside_all([&](const Vector3& c) { return c.y - half.y; })) return false;
    if (outside_all([&](const Vector3& c) { return -c.y - half.y; })) return false;
  } else {
    // The side planes widen with depth: with half.x 1, a corner at x 5 and z 4 gives 5 - 4 = 1,
    // outside. Multiplying by z instead of dividing keeps the comparison valid for corners behind
    // the camera.
    if (outside_all([&](const Vector3& c) { return c.x - c.z * half.x; })) return false;
    if (outside_all([&](const Vector3& c) { return -c.x - c.z * half.x; })) return false;
    if (outside_all([&](const Vector3& c) { return c.y - c.z * half.y; })) return false;
    if (outside_all([&](const Vector3& c) { return -c.y - c.z * half.y; })) return false;
  }
  return true;
}

}  // namespace engine
