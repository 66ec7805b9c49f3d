/*
 * Keeps the rig on the player's ship, turns it by the player's drag and works out what the view
 * aims at. A normal frame follows any living lock, adds the drag, finds the sea point under the
 * view and then picks or drops a target; low mode takes a shorter path. The angles in eee are the
 * shared state: each step that turns the rig leaves them matching, because the next drag is added
 * to them. The same step also shows and hides ships, except in the tutorial.
 */
#include "battle/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/my_environment.h"
#include "core/constant.h"
#include "engine/input.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_types.h"
#include "engine/time.h"
#include "engine/type_registry.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

namespace {

// The rig's step has to see the drag before the HUD's step clears it.
[[maybe_unused]] const engine::TypeInfo& kType =
    engine::TypeRegistry::Register<CameraController>(CameraController::kExecutionOrder);

// Degrees in (-180, 180].
float Signed(float degrees) {
  // The remainder keeps the sign of its input, so both ends need folding: 350 becomes -10, and
  // -180 becomes 180.
  float a = std::fmod(degrees, 360.f);
  if (a > 180.f) a -= 360.f;
  if (a <= -180.f) a += 360.f;
  return a;
}

// Yaw of a direction about the vertical; none for a vertical or zero direction.
std::optional<float> YawOf(const Vector3& d) {
  if (d.x * d.x + d.z * d.z < 1e-12f) return std::nullopt;
  // The x part comes first because yaw 0 faces +z: the direction (1, 0, 0) gives 90 degrees.
  return std::atan2(d.x, d.z) * engine::Mathf::Rad2Deg;
}

// Goes to the root because a ray can hit a collider on a child, while the ship component sits on
// the top object.
ShipController* ShipOfRoot(const engine::Collider& hit) {
  Ref<ShipController> s = hit.transform().root().gameObject().GetComponent<ShipController>();
  return s.get();
}

ShipController* ShipOf(const Ref<engine::Transform>& t) {
  if (!t) return nullptr;
  return t->gameObject().GetComponent<ShipController>().get();
}

}  // namespace

int CameraController::AimMask() {
  // The layer table is fixed: the name is looked up once.
  static const int mask =
      engine::LayerBit(engine::Layers::chuanti) | engine::LayerBit(engine::LayerMask::NameToLayer(Constant::shan));
  return mask;
}

// Fills in whichever of c and cm is missing from the other. A camera already set is kept;
// otherwise the one on cm is tried before the rig's children.
void CameraController::FindCamera() {
  if (!c && cm) c = cm->gameObject().GetComponent<engine::Camera>();
  if (!c) c = GetComponentInChildren<engine::Camera>(true);
  if (c && !cm) cm = Ref<engine::Transform>(&c->transform());
}

ShipController* CameraController::PlayerShip() {
  if (!ship) return nullptr;
  // The cached component is looked up again when ship points at another object, so a changed ship
  // does not leave the old one in use.
  if (!shc || &shc->transform() != ship.get()) shc = ship->GetComponent<ShipController>();
  return shc.get();
}

PlayingButton* CameraController::Hud() const {
  // A HUD set on the rig itself wins over the controller's.
  if (ui) return ui.get();
  return game ? game->ui.get() : nullptr;
}

float CameraController::Sensitivity() const {
  return en ? en->Sensitivity() : Korvel::Constant::MyEnvironment::GetInstance().Sensitivity();
}

void CameraController::Start() {
  en = &Korvel::Constant::MyEnvironment::GetInstance();
  if (ship) {
    shc = ship->GetComponent<ShipController>();
    transform().eulerAngles(Vector3(0.f, engine::EulerYaw(ship->rotation()), 0.f));
    eee = transform().eulerAngles();
  }
  game = GameController::instance;
  FindCamera();
  if (c) {
    c->fieldOfView(kNormalFov);
    c->nearClipPlane(kNormalNear);
  } else {
    engine::Log::Warning("battle", "Camera rig \"" + gameObject().name() +
                                       "\" has no camera below it: it follows the ship but does not aim.");
  }
  if (game && game->low) {
    calc();
  } else if (PlayingButton* hud = Hud()) {
    hud->aimShow(false);
  }
}

void CameraController::calc() {
  if (!ship) return;
  ShipController* s = PlayerShip();
  if (s) max_attack_distance = s->max_attack_distance;
  FindCamera();
  if (cm) {
    y = cm->position().y;
    // Depression of a sea point at range D, less what 0.3 units subtend there. A range shorter
    // than the camera's height has no such point: the view then may look straight down.
    const float d = max_attack_distance;
    // The acos below gives the unsigned angle between u and v. With range 100 and camera height 10
    // that is 5.74 less 0.17, so minj is about 5.57 degrees: the smallest pitch Turn allows, which
    // limits how far out the view can reach.
    const Vector2 u = engine::Normalized(Vector2(std::sqrt(std::max(0.f, d * d - y * y)), y));
    const Vector2 v = engine::Normalized(Vector2(d, 0.3f));
    minj = std::acos(std::clamp(engine::Dot(u, v), -1.f, 1.f)) * 57.29578f;
  }
  transform().eulerAngles(Vector3(0.f, engine::EulerYaw(ship->rotation()), 0.f));
  eee = transform().eulerAngles();
}

void CameraController::NormalView() {
  if (!c) return;
  c->fieldOfView(kNormalFov);
  c->nearClipPlane(kNormalNear);
}

// Toggles between the normal and the scope lens, keeping the HUD's aim display and the ship's
// xianshi2 state opposite to each other. A sunk or missing ship leaves the view as it is.
void CameraController::Change() {
  ShipController* s = PlayerShip();
  if (!s || s->hp <= 0.f || !c) return;
  PlayingButton* hud = Hud();
  if (scoped()) {
    NormalView();
    if (hud) hud->aimShow(false);
    s->xianshi2(true);
  } else {
    if (hud) hud->aimShow(true);
    s->xianshi2(false);
    c->nearClipPlane(kScopeNear);
    c->fieldOfView(kScopeFov);
  }
}

bool CameraController::SeaPoint(Vector3& out) const {
  if (!cm) return false;
  const engine::Ray ray(cm->position(), cm->forward());
  const engine::Plane sea(engine::vec3::up, Vector3(0.f, kAimPlane, 0.f));
  float enter = 0.f;
  // On failure the output is left untouched, so when the view is above the horizon mubiao keeps
  // the last sea point found.
  if (!sea.Raycast(ray, enter)) return false;
  const Vector3 point = ray.GetPoint(enter);
  if (!std::isfinite(point.x) || !std::isfinite(point.z)) return false;
  out = Vector3(point.x, kAimPlane, point.z);
  return true;
}

// Prefers a box on the ship's own object to one on a child. With no box the size is zero, and hull
// distances become distances to the ship's centre.
Vector3 CameraController::HullSize(const ShipController& s) {
  if (auto box = s.GetComponent<engine::BoxCollider>()) return box->size();
  if (auto child_box = s.GetComponentInChildren<engine::BoxCollider>(true)) return child_box->size();
  return Vector3(0.f);
}

float CameraController::HullDistance(const Vector3& aim, const ShipController& s) {
  return HullDistance(aim, s.transform(), HullSize(s));
}

// Flat distance from the aim point to the hull, measured in the ship's own heading. For a size of
// 2 by 10, an aim 5 to the side and 14 ahead leaves 3 and 4 outside the box, so the result is 5.
float CameraController::HullDistance(const Vector3& aim, const engine::Transform& t, const Vector3& size) {
  const Vector3 local = engine::Euler(0.f, -engine::EulerYaw(t.rotation()), 0.f) * (t.position() - Vector3(aim.x, 0.f, aim.z));
  // The full box size counts as the margin on each side, so the lock is generous.
  const float ex = std::max(0.f, std::abs(local.x) - size.x);
  const float ez = std::max(0.f, std::abs(local.z) - size.z);
  return std::sqrt(ex * ex + ez * ez);
}

bool CameraController::HullBeyond(const Vector3& aim, const engine::Transform& t, const Vector3& size, float limit) {
  // The turn into the ship's frame keeps flat lengths, so the box is at least the flat distance
  // less its corner's reach away. The slack covers the rounding of the exact measure.
  const Vector3 p = t.position();
  const float dx = p.x - aim.x, dz = p.z - aim.z;
  const float flat = std::sqrt(dx * dx + dz * dz);
  const float reach = std::sqrt(size.x * size.x + size.z * size.z);
  // A flat distance of 100 and a reach of 10.2 give a bound of about 89.7. A distance that is not
  // finite answers false, which sends the caller to the exact measure.
  return std::isfinite(flat) && flat * 0.999f - reach - 0.01f >= limit;
}

// Undoes only the ship's yaw. FollowLock applies the yaw again, so the aim stays on the same part
// of the hull as the ship moves and turns.
Vector3 CameraController::LocalOffset(const Vector3& point, const engine::Transform& s) {
  return engine::Euler(0.f, -engine::EulerYaw(s.rotation()), 0.f) * (point - s.position());
}

void CameraController::Turn(const Vector2& drag, float yaw_rate, float pitch_rate, float max_pitch) {
  const float dt = engine::Time::deltaTime();
  const float k = Sensitivity();
  // Turning adds to eee rather than to angles read back from the transform, whose pitch may come
  // back in another range and upset the clamp. At sensitivity 1, a drag of 50 over 0.02 seconds at
  // rate 2 turns 2 degrees.
  eee.y += drag.x * dt * yaw_rate * k;
  eee.x -= drag.y * dt * pitch_rate * k;
  eee.x = engine::Mathf::Clamp(eee.x, minj, max_pitch);
  eee.z = 0.f;
  transform().eulerAngles(eee);
}

void CameraController::LateUpdate() {
  if (!game) game = GameController::instance;
  // Copied first, because LowStep clears move.
  const Vector2 drag = move;
  if (game && game->low) {
    LowStep(drag);
    return;
  }
  if (!cm) {
    // A rig without its camera neither aims nor decides what the player sees.
    if (ship && transform().position() != ship->position()) transform().position(ship->position());
    return;
  }
  if (engine::Input::GetKeyDown(engine::KeyCode::Tab)) Change();
  if (game && !game->freshman) VisibilityPass();
  if (!ship) return;
  ShipController* s = PlayerShip();
  // Repeated every frame while the ship is down, so a scope open at the moment of sinking closes.
  if (s && s->hp <= 0.f) {
    NormalView();
    if (PlayingButton* hud = Hud()) hud->aimShow(false);
    s->xianshi2(true);
  }
  if (transform().position() != ship->position()) transform().position(ship->position());
  if (engine::Input::GetKeyDown(engine::KeyCode::LeftShift)) Change();

  // The lock is followed before Turn, so the player's drag is added on top of the tracking pose
  // instead of being overwritten by it.
  if (ShipController* locked = ShipOf(target); locked && locked->hp > 0.f) FollowLock();
  const bool moved = drag != Vector2(0.f);

  if (!scoped()) {
    if (game && game->freshman && game->fresh_step == 4) {
      const float dt = engine::Time::deltaTime();
      const float k = Sensitivity();
      // Uses the same rates as the Turn below, so dist counts degrees of requested turning over
      // both axes; the tutorial step ends past 100.
      dist += std::abs(drag.x * dt * 2.f * k) + std::abs(drag.y * dt * k);
      if (dist > 100.f) AdvanceTutorial();
    }
    Turn(drag, 2.f, 1.f, kMaxPitch);
    ty = kAimPlane;
    // Comes after Turn so that the point belongs to this frame's view, and before findTarget,
    // which measures hulls from it.
    SeaPoint(mubiao);
    findTarget(moved);
  } else {
    Turn(drag, 1.f, 0.5f, kScopeMaxPitch);
    ty = kAimPlane;
    SeaPoint(mubiao);
    findTarget(moved);
    ChangeNear();
  }
}

void CameraController::LowStep(const Vector2& drag) {
  Turn(drag, 5.f, 3.f, kMaxPitch);
  move = Vector2(0.f);
  // The sea point serves only when the ray meets neither a ship nor an island.
  if (!findTargetLow()) {
    ty = kAimPlane;
    Vector3 sea;
    if (SeaPoint(sea)) mubiao = dajidian = sea;
  }
  if (ship && transform().position() != ship->position()) transform().position(ship->position());
}

// Updates which ships are drawn, enemies first and then allies. Only a change of state is tested
// for: a seen ship is checked for hiding, an unseen one for showing.
void CameraController::VisibilityPass() {
  const bool device_battle = game->ai;
  auto pass = [this, device_battle](const std::shared_ptr<ShipList>& list, bool enemies) {
    if (!list) return;
    // Showing a ship must not disturb the walk: it goes over a copy, whose storage is kept.
    walk_.assign(list->begin(), list->end());
    for (const auto& item : walk_) {
      if (!item || !item->ship) continue;
      ShipController& s = *item->ship;
      // Enemy turrets are shown on every pass with no check for watchers, so they never reach the
      // hiding branch.
      if (enemies && s.type.find("turrets") != std::string::npos) {
        s.xianshi(true);
      } else if (s.detected) {
        // On the device a seen ship stays seen: no need to look for its watchers.
        if (!device_battle && !s.isEnemiesNearBy(30)) s.xianshi(false);
      } else if (s.isEnemiesNearBy(0)) {
        s.xianshi(true);
      }
    }
    walk_.clear();  // the ships' items are not held past the pass
  };
  pass(game->enemy_ships, true);
  pass(game->ally_ships, false);
}

std::optional<CameraController::Lens> CameraController::Mount() const {
  const engine::Transform& rig = transform();
  // The shortcut in Lens is valid only for a rig with no parent and a camera directly below it;
  // other layouts get no lens, and FollowLock turns the real rig instead.
  if (!cm || rig.parent() || cm->parent() != &rig) return std::nullopt;
  // The rig's scale stretches the camera's offset, so it is folded into the arm here, once for the
  // whole search.
  return Lens{rig.localPosition(), rig.localScale() * cm->localPosition(), cm->localRotation()};
}

void CameraController::Lens::At(const Vector3& angles, Vector3& from, Vector3& forward) const {
  // The same steps as rotation(Euler(angles)) on a root, then position() and forward() of its child.
  const engine::Quaternion rig = glm::normalize(engine::Euler(angles));
  from = pivot + rig * arm;
  forward = glm::normalize(rig * turn) * engine::vec3::forward;
}

// Turns the view back onto the locked point after the target or the ship has moved. The yaw comes
// straight from the direction to the point; the pitch is searched for, because the camera sits
// away from the pivot and its line of sight has to be tested.
void CameraController::FollowLock() {
  const engine::Transform& t = *target;
  const Vector3 locked = t.position() + engine::Euler(0.f, engine::EulerYaw(t.rotation()), 0.f) * offset;
  const Vector3 pivot = transform().position();
  // The pitch limits are signed, so a stored angle such as 355 must become -5 before it is
  // compared with them.
  float o = Signed(transform().eulerAngles().x);
  const std::optional<float> heading = YawOf(locked - pivot);
  // With the point directly above or below the pivot there is no direction to take, and the
  // present yaw stays.
  const float yaw = heading ? *heading : engine::EulerYaw(transform().rotation());

  // The search tries many pitches: where the rig is a plain root with the camera as its child, the
  // camera's pose is worked out without turning the rig each time, and the rig turns once at the end.
  Vector3 from(0.f), f(0.f);
  const std::optional<Lens> lens = Mount();
  auto view = [&](float pitch) {
    if (lens) {
      lens->At(Vector3(pitch, yaw, 0.f), from, f);
    } else {
      transform().eulerAngles(Vector3(pitch, yaw, 0.f));
      from = cm->position();
      f = cm->forward();
    }
  };
  view(o);

  // Where the view meets the plane at the locked point's height; a level view never does, which
  // counts as beyond the target.
  float e = 0.f, n = 0.f;
  const float r = engine::Distance(pivot, locked);
  auto cross = [&] {
    if (std::abs(f.y) < 1e-6f) {
      e = n = engine::Mathf::Infinity;
      return;
    }
    const Vector3 g = from + f * ((locked.y - from.y) / f.y);
    e = engine::Distance(g, locked);
    n = engine::Distance(g, pivot);
  };
  cross();
  if (e > 0.001f) {
    // The search window is a tenth of a degree either way, so a larger error is closed over
    // several frames rather than in one jump.
    float lo = std::max(o - 0.1f, minj);
    float hi = std::min(o + 0.1f, kMaxPitch);
    for (int i = 0; i < 21; ++i) {
      float pitch;
      // A view landing nearer than the target has to rise, which means a smaller pitch. From 5
      // with bounds 4.9 and 5.1, landing short tries 4.95 with 5 as the new upper bound; landing
      // beyond after that tries 4.975.
      if (n < r) {
        pitch = (o + lo) * 0.5f;
        hi = o;
      } else {
        pitch = (o + hi) * 0.5f;
        lo = o;
      }
      view(pitch);
      cross();
      o = pitch;
      if (e <= 0.001f) break;
    }
  }
  // Without a lens the last call to view has already left the rig at this pitch.
  if (lens) transform().eulerAngles(Vector3(o, yaw, 0.f));
  eee = Vector3(o, yaw, 0.f);
}

// Chooses the lock and the impact point dajidian in two stages. First comes the living, detected
// enemy whose hull is nearest the sea point, or the rules for keeping an old lock; then a ray
// along the view, which can override both with what it really hits.
void CameraController::findTarget(bool moved) {
  const Vector3 here = ship ? ship->position() : transform().position();
  dajidian = mubiao;
  // The impact height grows with distance: 75 units away gives 0.65.
  dajidian.y = engine::Mathf::Lerp(0.3f, 1.f, engine::Distance(mubiao, here) / 150.f);

  ShipController* nearest = nullptr;
  // Starting from kLockTake means only closer hulls qualify, and each one found tightens the quick
  // rejection for the rest.
  float best = kLockTake;
  if (game && game->enemy_ships) {
    for (const auto& item : *game->enemy_ships) {
      if (!item || !item->ship) continue;
      ShipController& s = *item->ship;
      if (!s.detected || s.hp <= 0.f) continue;
      const Vector3 size = HullSize(s);
      if (HullBeyond(mubiao, s.transform(), size, best)) continue;  // skips the turn into its frame
      const float d = HullDistance(mubiao, s.transform(), size);
      if (d < best) {
        best = d;
        nearest = &s;
      }
    }
  }

  if (nearest) {
    // A new lock stores where on the hull the player is aiming. For the same ship the stored
    // offset changes only on a drag; otherwise it stays fixed, so small following errors do not
    // build up in it.
    if (ShipOf(target) != nearest) {
      target = Ref<engine::Transform>(&nearest->transform());
      offset = LocalOffset(mubiao, nearest->transform());
    } else if (moved) {
      offset = LocalOffset(mubiao, nearest->transform());
    }
  } else if (moved) {
    // Dragging to where no enemy is in reach is how the player lets go of a lock.
    target = nullptr;
  } else if (target) {
    ShipController* held = ShipOf(target);
    if (!held) {
      target = nullptr;
    } else if (held->hp > 0.f) {
      // A target lost from sight ends the lock and skips the ray for this frame, leaving the
      // impact point on the sea.
      if (!held->detected) {
        target = nullptr;
        return;
      }
      // Without a drag, a held target is judged by kLockRelease, not by the distance needed to
      // take a lock.
      if (HullDistance(mubiao, *held) > kLockRelease)
        target = nullptr;
      else
        offset = LocalOffset(mubiao, held->transform());
    }
  }

  if (!cm) return;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cm->position(), cm->forward(), hit, kRayLength, AimMask())) return;
  ShipController* s = hit.collider ? ShipOfRoot(*hit.collider) : nullptr;
  if (s && s->ai) {
    dajidian = hit.point;
    const ShipController* mine = PlayerShip();
    // With no player ship the comparison uses team 0. Hitting an ally moves the impact point but
    // does not lock.
    if (s->team != (mine ? mine->team : 0)) {
      target = Ref<engine::Transform>(&s->transform());
      offset = LocalOffset(dajidian, s->transform());
    }
    if (game && game->freshman && game->fresh_step == 6 && hit.point.y > 0.1f && hit.point.y < 3.f &&
        engine::Magnitude(offset) < 4.f)
      AdvanceTutorial();
  } else if (!target) {
    // Other hits, such as an island in the way, move the impact point only when nothing is locked.
    dajidian = hit.point;
  }
}

// Low mode's ray-only aim. It returns true for any hit, islands included, and stores no offset
// because LowStep does not follow the lock.
bool CameraController::findTargetLow() {
  if (!cm) return false;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cm->position(), cm->forward(), hit, kRayLength, AimMask())) return false;
  ShipController* s = hit.collider ? ShipOfRoot(*hit.collider) : nullptr;
  if (s && s->ai) {
    dajidian = hit.point;
    const ShipController* mine = PlayerShip();
    if (s->team != (mine ? mine->team : 0)) target = Ref<engine::Transform>(&s->transform());
  }
  return true;
}

// Sets the scope's near plane just in front of the closest sea or island it finds, keeping the
// visible depth range short.
void CameraController::ChangeNear() {
  if (!c || !cm) return;
  const Vector3 from = cm->position();
  const Vector3 angles = cm->eulerAngles();
  float nearest = engine::Mathf::Infinity;
  // Looks 10 degrees below the view's centre, where the sea is nearer. From height 10 with a pitch
  // of 20, the line falls at 30 degrees and meets the sea 20 units away.
  const Vector3 below = engine::Euler(angles.x + 10.f, angles.y, 0.f) * engine::vec3::forward;
  if (std::abs(below.y) > 1e-6f) nearest = std::abs(from.y / below.y);

  const Vector3 flat = engine::Normalized(Vector3(cm->forward().x, 0.f, cm->forward().z));
  // A view straight down has no flat direction, so the island rays are skipped.
  if (flat != Vector3(0.f)) {
    const Vector3 origin(from.x, kAimPlane, from.z);
    static const int islands = engine::LayerBit(engine::LayerMask::NameToLayer(Constant::shan));
    // Two side rays catch slopes that the middle one would miss. They start at sea height, but the
    // distance is taken from the camera, less half a unit so the slope itself is not cut.
    for (const float turn : {0.f, 10.f, -10.f}) {
      const Vector3 dir = engine::AngleAxis(turn, engine::vec3::up) * flat;
      engine::RaycastHit hit;
      if (engine::Physics::Raycast(origin, dir, hit, 20.f, islands))
        nearest = std::min(nearest, engine::Distance(hit.point, from) - 0.5f);
    }
  }
  // With nothing usable found, the previous near plane stays; a near plane must be above zero.
  if (std::isfinite(nearest) && nearest > 0.f) c->nearClipPlane(nearest);
}

void CameraController::AdvanceTutorial() {
  if (game) game->Next();
}
