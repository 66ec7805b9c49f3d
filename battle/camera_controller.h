#pragma once
// The battle camera rig: follows the player's ship, turns by the HUD's drag, switches between the
// normal and the scope view, keeps the two aim points the player's weapons read, locks the aim
// on enemy ships and decides each frame which ships are shown.
//
// The rig is the object carrying this component; the camera `c` sits on a child `cm` placed
// behind and above the pivot. Without a camera the rig only follows the ship: no aiming, no
// scope and no visibility pass.
// The after-frame step runs before the HUD's, which zeroes `move` (execution order -100).
#include <optional>

#include "battle/link.h"
#include "battle/ship_item.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

namespace Korvel::Constant {
class MyEnvironment;
}

class GameController;
class PlayingButton;
class ShipController;

class CameraController : public engine::Component {
 public:
  static constexpr int kExecutionOrder = -100;
  static constexpr float kNormalFov = 50.f;
  static constexpr float kNormalNear = 0.3f;
  static constexpr float kScopeFov = 11.f;
  static constexpr float kScopeNear = 15.f;
  static constexpr float kAimPlane = 0.1f;   // height of the sea aim plane
  static constexpr float kMaxPitch = 25.f;   // normal view and low tier
  static constexpr float kScopeMaxPitch = 15.f;
  static constexpr float kRayLength = 1000.f;
  static constexpr float kLockTake = 8.f;     // hull distance that takes a lock (strictly below)
  static constexpr float kLockRelease = 10.f;  // hull distance beyond which a held lock goes

  engine::Ref<engine::Transform> ship;  // the player ship
  battle::Link<ShipController> shc;
  engine::Vector3 eee{0.f};  // rig angles: x pitch (positive looks down), y yaw, z roll (0)
  float y = 0.f;             // the camera's height when calc last ran
  engine::Ref<engine::Camera> c;  // scene
  engine::Vector3 mubiao{0.f};    // sea aim point: turrets train on it, torpedoes go to it
  int p = 0;                      // player turrets bearing on the aim point (the guns count it)
  engine::Ref<engine::Transform> target;  // the locked enemy ship
  engine::Vector3 offset{0.f};            // locked point in the target's heading frame
  float minj = 0.f;                       // lowest pitch
  float max_attack_distance = 0.f;
  battle::Link<PlayingButton> ui;  // scene; the battle controller's HUD when unset
  engine::Vector2 move{0.f};       // drag since the last frame, written by the HUD
  battle::Link<GameController> game;
  engine::Ref<engine::Transform> cm;  // scene: the camera's transform, child of the rig
  Korvel::Constant::MyEnvironment* en = nullptr;
  engine::Vector3 dajidian{0.f};  // gun aim point
  float dist = 0.f;               // tutorial: drag summed for step 4
  float ty = kAimPlane;

  void Start() override;
  void LateUpdate() override;

  // Takes the player ship's range, sets the lowest pitch and turns the rig to the ship's heading.
  void calc();
  // Scope view on or off; nothing while the player ship is missing or sunk.
  void Change();
  // Aim and lock of the high tier; `moved` tells whether the player dragged this frame.
  void findTarget(bool moved);
  // Aim of the low tier: false when the view ray hits nothing.
  bool findTargetLow();
  // Near plane of the scope view.
  void ChangeNear();
  float fy() const { return kAimPlane; }

  // The scope view is told by the field of view alone: exactly 11.
  bool scoped() const { return c && c->fieldOfView() == kScopeFov; }

  // Where the view ray meets the aim plane; false (out untouched) when it never does.
  bool SeaPoint(engine::Vector3& out) const;
  // The camera's mount on a rig that is a root with the camera as its child: where the camera
  // would stand and look with the rig turned to `angles`, bit for bit as the transforms give it,
  // without turning the rig.
  struct Lens {
    engine::Vector3 pivot;    // the rig's place
    engine::Vector3 arm;      // the camera's place on the rig, in the rig's scale
    engine::Quaternion turn;  // the camera's own turn on the rig
    void At(const engine::Vector3& angles, engine::Vector3& from, engine::Vector3& forward) const;
  };
  // None unless the rig is a root with the camera as its child.
  std::optional<Lens> Mount() const;
  // Distance from the aim point to the ship's hull box, flat and in the ship's own frame.
  static float HullDistance(const engine::Vector3& aim, const ShipController& s);
  static float HullDistance(const engine::Vector3& aim, const engine::Transform& t, const engine::Vector3& size);
  // The size of the ship's hull box: its own box, else the first below it; zero without one.
  static engine::Vector3 HullSize(const ShipController& s);
  // True only where HullDistance(aim, t, size) is surely `limit` or more, by a cheap bound.
  static bool HullBeyond(const engine::Vector3& aim, const engine::Transform& t, const engine::Vector3& size,
                         float limit);
  // Layers of the view ray: ship hulls and islands.
  static int AimMask();

 private:
  ShipController* PlayerShip();
  PlayingButton* Hud() const;
  float Sensitivity() const;
  void FindCamera();
  void LowStep(const engine::Vector2& drag);
  void VisibilityPass();
  void FollowLock();
  void NormalView();
  void Turn(const engine::Vector2& drag, float yaw_rate, float pitch_rate, float max_pitch);
  // The locked point's offset in `s`'s heading frame.
  static engine::Vector3 LocalOffset(const engine::Vector3& point, const engine::Transform& s);
  void AdvanceTutorial();

  ShipList walk_;  // the visibility pass's copy of a ship list, kept for its storage
};
