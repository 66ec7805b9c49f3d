/*
 * Checks the camera against geometry worked out by hand: projection to screen and viewport and
 * back, rays, aspect and viewport rectangle, lookup of the main camera, cloning and renderer
 * visibility. The tests share one fixture, which fixes the screen at 1280 by 720 and builds
 * cameras on fresh game objects. Most expected numbers follow from that size, a 60 degree vertical
 * field of view and a near plane at 0.3. Objects are queried directly after a change, and a frame
 * is stepped only where a destroyed camera has to leave the list.
 */
#include "engine/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using naval::testing::EngineFixture;

// The tolerance applies to each component separately, not to the distance between the points, so
// callers choose it for the largest component they compare.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tol, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

class CameraTest : public EngineFixture {
 protected:
  // The tests write 1280, 720 and their halves as literals, so a change of size here means
  // changing those expectations too.
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.screen_width = 1280;
    s.screen_height = 720;
    return s;
  }
  // The default tag makes the new camera a candidate for Camera::main(); pass another tag to keep
  // it out of that lookup.
  Ref<Camera> MakeCamera(const std::string& name = "Main Camera", const std::string& tag = "MainCamera") {
    auto go = GameObject::Create(name);
    go->tag(tag);
    return go->AddComponent<Camera>();
  }
  // Half of the 60 degree field of view: at depth d the view reaches d * Tan30() above and below
  // the axis.
  static float Tan30() { return std::tan(30.f * engine::Mathf::Deg2Rad); }
};

TEST_F(CameraTest, PerspectiveCentreAndCornersOfTheScreen) {
  auto cam = MakeCamera();
  ASSERT_FLOAT_EQ(cam->fieldOfView(), 60.f);
  ASSERT_FLOAT_EQ(cam->aspect(), 1280.f / 720.f);
  // At depth 10 the view's half height is 10 * 0.577 = 5.77 and its half width 5.77 * 16 / 9 =
  // 10.26, so these points land exactly on the screen's edges.
  const float d = 10.f, hy = d * Tan30(), hx = hy * 1280.f / 720.f;
  struct Case {
    Vector3 world;
    Vector3 screen;
  } cases[] = {
      {{0, 0, d}, {640, 360, d}},      // centre
      {{-hx, -hy, d}, {0, 0, d}},      // bottom-left is the screen origin
      {{hx, -hy, d}, {1280, 0, d}},
      {{-hx, hy, d}, {0, 720, d}},
      {{hx, hy, d}, {1280, 720, d}},
      {{0, hy * 0.5f, d}, {640, 540, d}},  // y grows upwards
  };
  for (const auto& c : cases) {
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-3f, "to screen");
    ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world, 1e-4f, "to world");
  }
  // Viewport coordinates run from 0 to 1 across the view whatever the pixel size, while z remains
  // the depth in world units.
  ExpectNear(cam->WorldToViewportPoint({hx, hy, d}), {1, 1, d}, 1e-6f);
}

TEST_F(CameraTest, PointsBehindTheCameraHaveNegativeDepth) {
  auto cam = MakeCamera();
  // Dividing by the negative depth flips both signs, so a point up and to the right lands left of
  // and below the centre (640, 360).
  const Vector3 s = cam->WorldToScreenPoint({1, 1, -5});
  EXPECT_FLOAT_EQ(s.z, -5.f);
  // Mirrored through the centre, as a projection gives it.
  EXPECT_LT(s.x, 640.f);
  EXPECT_LT(s.y, 360.f);
  // A point on the camera's own plane stays finite.
  const Vector3 on_plane = cam->WorldToScreenPoint({1, 0, 0});
  EXPECT_TRUE(std::isfinite(on_plane.x));
}

TEST_F(CameraTest, RoundTripsWithAMovedAndTurnedCamera) {
  for (bool ortho : {false, true}) {
    auto cam = MakeCamera(ortho ? "ortho" : "persp");
    cam->orthographic(ortho);
    // Both sizes are set in either mode; the projection in use decides which one matters.
    cam->orthographicSize(7.5f);
    cam->fieldOfView(50.f);
    cam->transform().position({12.f, 30.f, -40.f});
    cam->transform().eulerAngles({20.f, 35.f, 0.f});
    // The depths run from the near plane at 0.3 out to 999, and the corners are included, to cover
    // the extremes of the view.
    const Vector3 screens[] = {{0, 0, 0.3f}, {1280, 720, 15}, {100, 650, 250}, {640, 360, 999}, {1000, 20, 1}};
    for (const auto& s : screens) {
      const Vector3 w = cam->ScreenToWorldPoint(s);
      // A hundredth of a pixel: single precision at 50 units from the origin allows no better.
      ExpectNear(cam->WorldToScreenPoint(w), s, 1e-2f, ortho ? "ortho" : "persp");
      // The depth is the distance along the view axis.
      EXPECT_NEAR(engine::Dot(w - cam->transform().position(), cam->transform().forward()), s.z, 1e-3f * s.z + 1e-4f);
    }
    // The same trip from the other end: world to screen or viewport and back, with points on both
    // sides of the origin.
    const Vector3 worlds[] = {{0, 0, 0}, {15, 2, 8}, {-30, 0.1f, 60}};
    for (const auto& w : worlds) {
      ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(w)), w, 1e-3f);
      ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(w)), w, 1e-3f);
    }
  }
}

TEST_F(CameraTest, OrthographicMapsItsSizeToTheScreenEdges) {
  auto cam = MakeCamera();
  cam->orthographic(true);
  cam->orthographicSize(5.f);
  // The size is half the view's height, so 5 gives a half width of 5 * 16 / 9 = 8.89.
  const float hx = 5.f * 1280.f / 720.f;
  ExpectNear(cam->WorldToScreenPoint({hx, 5.f, 3.f}), {1280, 720, 3}, 1e-3f);
  ExpectNear(cam->WorldToScreenPoint({-hx, -5.f, 100.f}), {0, 0, 100}, 1e-3f);
  // Depth does not shrink the view.
  EXPECT_NEAR(cam->WorldToScreenPoint({1.f, 0.f, 1.f}).x, cam->WorldToScreenPoint({1.f, 0.f, 500.f}).x, 1e-3f);
  // A zero size (a camera tween's lower limit) collapses the view without infinities.
  cam->orthographicSize(0.f);
  EXPECT_TRUE(std::isfinite(cam->WorldToScreenPoint({1.f, 1.f, 1.f}).x));
  // With no extent left, even a corner pixel unprojects to the view axis, and only its depth of 4
  // survives.
  ExpectNear(cam->ScreenToWorldPoint({0, 720, 4}), {0, 0, 4}, 1e-6f);
}

TEST_F(CameraTest, ScreenPointToRayStartsOnTheNearPlane) {
  auto cam = MakeCamera();
  cam->transform().position({0, 10, 0});
  cam->transform().eulerAngles({30, 90, 0});  // looking down 30 degrees towards +x
  const Vector3 fwd = cam->transform().forward();
  // Yaw 90 turns the view to +x and pitch 30 tilts it down, giving (cos 30, -sin 30, 0) = (0.866,
  // -0.5, 0).
  ExpectNear(fwd, {std::cos(30.f * engine::Mathf::Deg2Rad), -0.5f, 0}, 1e-5f);

  const engine::Ray centre = cam->ScreenPointToRay({640, 360, 0});
  ExpectNear(centre.direction, fwd, 1e-5f);
  ExpectNear(centre.origin, cam->transform().position() + fwd * 0.3f, 1e-5f);

  // A corner ray passes through the world point shown at that corner.
  const Vector3 corner = cam->ScreenToWorldPoint({1280, 0, 50});
  const engine::Ray r = cam->ScreenPointToRay({1280, 0, 0});
  EXPECT_NEAR(engine::Magnitude(r.direction), 1.f, 1e-6f);
  // As the direction has unit length, the dot product is the distance along the ray to the point
  // nearest the corner. That point equals the corner only if the ray really passes through it.
  const float t = engine::Dot(corner - r.origin, r.direction);
  ExpectNear(r.GetPoint(t), corner, 1e-3f);

  cam->orthographic(true);
  const engine::Ray o = cam->ScreenPointToRay({0, 360, 0});
  ExpectNear(o.direction, fwd, 1e-6f);
  // An orthographic ray starts away from the axis for an off-centre pixel, so only the origin's
  // offset along the view direction is compared with the near distance.
  EXPECT_NEAR(engine::Dot(o.origin - cam->transform().position(), fwd), 0.3f, 1e-5f);
}

TEST_F(CameraTest, AspectTargetTextureAndViewportRect) {
  auto cam = MakeCamera();
  cam->aspect(2.f);
  EXPECT_FLOAT_EQ(cam->aspect(), 2.f);
  // An aspect set by hand holds until this call, after which it follows the target's size again.
  cam->ResetAspect();
  EXPECT_FLOAT_EQ(cam->aspect(), 1280.f / 720.f);

  auto rt = std::make_shared<engine::RenderTexture>(256, 128, 16);
  cam->targetTexture(rt);
  EXPECT_EQ(cam->pixelWidth(), 256);
  // The 2 now comes from the texture, 256 / 128, since the value set by hand was reset above.
  EXPECT_FLOAT_EQ(cam->aspect(), 2.f);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {128, 64, 5}, 1e-4f);
  cam->targetTexture(nullptr);

  cam->rect(engine::Rect(0.5f, 0.f, 0.5f, 1.f));  // right half of the screen
  EXPECT_EQ(cam->pixelWidth(), 640);
  // The right half starts at pixel 640 and is 640 wide, so the view axis falls at 640 + 320 = 960.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {960, 360, 5}, 1e-3f);
  // The right edge, 0.8 + 2, is cut to 1 and leaves a width of 0.2; the vertical span -1..2 is cut
  // to 0..1.
  cam->rect(engine::Rect(0.8f, -1.f, 2.f, 3.f));  // clamped to the target
  const engine::Rect clamped = cam->rect();
  EXPECT_FLOAT_EQ(clamped.x, 0.8f);
  EXPECT_FLOAT_EQ(clamped.y, 0.f);
  EXPECT_FLOAT_EQ(clamped.width, 0.2f);
  EXPECT_FLOAT_EQ(clamped.height, 1.f);
}

TEST_F(CameraTest, FieldOfViewReadsBackExactlyAndStaysInRange) {
  auto cam = MakeCamera();
  cam->fieldOfView(11.f);
  EXPECT_EQ(cam->fieldOfView(), 11.f);  // the battle camera's scope test is an equality
  cam->fieldOfView(500.f);
  EXPECT_EQ(cam->fieldOfView(), 179.f);
  // NaN is not stored: the 179 from the clamp above stays and an error is logged.
  cam->fieldOfView(std::nanf(""));
  EXPECT_EQ(cam->fieldOfView(), 179.f);
  EXPECT_TRUE(log_.Contains("field of view must be finite"));
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
  EXPECT_FALSE(Camera::main());
  auto ui = MakeCamera("UI Camera", "Untagged");
  EXPECT_FALSE(Camera::main());
  auto a = MakeCamera("a");
  auto b = MakeCamera("b");
  EXPECT_EQ(Camera::main(), a);
  // The list ignores tags and keeps creation order, so the untagged camera comes first.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Ref<Camera>>{ui, a, b}));

  a->enabled(false);
  EXPECT_EQ(Camera::main(), b);
  a->enabled(true);
  EXPECT_EQ(Camera::main(), a);  // creation order, not enable order
  a->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), b);
  a->gameObject().SetActive(true);
  a->gameObject().tag("Untagged");
  EXPECT_EQ(Camera::main(), b);
  engine::Destroy(&b->gameObject());
  EXPECT_FALSE(Camera::main());  // destroyed objects get no more lookups, even before frame end
  // Destruction completes at the end of the frame, so b leaves the list after this step. a stays
  // listed, because losing its tag only removes it from the main lookup.
  Step();
  EXPECT_EQ(Camera::allCameras(), (std::vector<Ref<Camera>>{ui, a}));
}

TEST_F(CameraTest, ClonedCameraKeepsItsSettings) {
  auto cam = MakeCamera();
  cam->fieldOfView(11.f);
  cam->nearClipPlane(15.f);
  cam->cullingMask(1 << 5);
  auto copy = engine::Instantiate(cam->gameObject());
  auto c = copy->GetComponent<Camera>();
  EXPECT_EQ(c->fieldOfView(), 11.f);
  EXPECT_EQ(c->nearClipPlane(), 15.f);
  EXPECT_EQ(c->cullingMask(), 1 << 5);
  // The copy counts as a camera at once, but the older original remains the main one.
  EXPECT_EQ(Camera::allCamerasCount(), 2);
  EXPECT_EQ(Camera::main(), cam);
}

TEST_F(CameraTest, RendererVisibilityFollowsTheViewAndTheCullingMask) {
  auto cam = MakeCamera();
  auto mesh = std::make_shared<engine::Mesh>("cube");
  // Opposite corners at -0.5 and 0.5 give the mesh the bounds of a unit cube, though it has just
  // one triangle.
  mesh->vertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}});
  mesh->triangles({0, 1, 2});
  auto go = GameObject::Create("box");
  go->AddComponent<engine::MeshFilter>()->sharedMesh(mesh);
  auto r = go->AddComponent<engine::MeshRenderer>();

  // At depth 10 the view's half width is 10.26. A box centred at x = 10.7 starts at 10.2, so it is
  // partly visible although its centre lies outside.
  struct Case {
    Vector3 position;
    bool visible;
  } cases[] = {
      {{0, 0, 10}, true},
      {{0, 0, -10}, false},    // behind
      {{0, 0, 0.1f}, true},    // straddles the near plane
      {{0, 0, 1200}, false},   // past the far plane
      {{40, 0, 10}, false},    // off to the right
      {{10.7f, 0, 10}, true},  // its corner pokes into the view
  };
  for (const auto& c : cases) {
    go->transform().position(c.position);
    EXPECT_EQ(r->isVisible(), c.visible) << c.position.x << "," << c.position.z;
  }
  go->transform().position({0, 0, 10});
  go->layer(5);
  // Clearing bit 5 hides layer 5 from this camera; the box itself is back in plain view.
  cam->cullingMask(~(1 << 5));
  EXPECT_FALSE(r->isVisible());
  // -1 sets every layer bit, so the next result depends on the disabled renderer alone.
  cam->cullingMask(-1);
  r->enabled(false);
  EXPECT_FALSE(r->isVisible());
  // The forced state wins even over a disabled renderer.
  r->ForceVisibleForTests(true);
  EXPECT_TRUE(r->isVisible());
}

}  // namespace
