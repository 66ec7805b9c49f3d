/*
 * Solves a two-bone arm from the law of cosines. Setup must have run first, since the solve idles
 * without the correction objects it creates. Each LateUpdate then measures the arm, saves the
 * state of the bones, hangs them under the correction chain, aims that chain, puts parents, scales
 * and local positions back, and finally blends the rotations. That order matters: the measurements
 * and the saved state must come from the pose before the solve touches it.
 */
#include "devtools/ik_helper.h"

#include <algorithm>
#include <cmath>

#include "core/dev.h"
#include "engine/game_object.h"

namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// Lengths, and sines of angles, below this count as zero.
constexpr float kTiny = 1e-6f;

}  // namespace

bool IkArmSolver::SafeLookAt(Transform& t, const Vector3& point, const Vector3& up) {
  const Vector3 dir = point - t.position();
  if (!Finite(dir) || !Finite(up)) return false;
  const float d = engine::Magnitude(dir), u = engine::Magnitude(up);
  // The cross product of two unit vectors has the sine of their angle as its length, so near zero
  // means that up is parallel to the direction. The length tests stand first and keep the
  // divisions from dividing by zero.
  if (d < kTiny || u < kTiny || engine::Magnitude(glm::cross(dir / d, up / u)) < kTiny) return false;
  t.LookAt(point, up);
  return true;
}

void IkArmSolver::Setup() {
  upperArmAxisCorrection = engine::GameObject::Create("upperArmAxisCorrection");
  foreArmAxisCorrection = engine::GameObject::Create("foreArmAxisCorrection");
  handAxisCorrection = engine::GameObject::Create("handAxisCorrection");
  if (upperArm) upperArmStartRotation = upperArm->rotation();
  if (foreArm) foreArmStartRotation = foreArm->rotation();
  if (hand) handStartRotation = hand->rotation();
  if (upperArm && target) targetRelativeStartPosition = target->position() - upperArm->position();
  if (upperArm && elbowTarget) elbowTargetRelativeStartPosition = elbowTarget->position() - upperArm->position();
}

void IkArmSolver::LateUpdate() {
  if (isEnable) CalculateIk();
}

// The flag is cleared whenever everything is present, so a part that goes missing again later is
// logged again, once.
bool IkArmSolver::Ready() {
  if (upperArm && foreArm && hand && elbowTarget && target && upperArmAxisCorrection && foreArmAxisCorrection &&
      handAxisCorrection) {
    idle_logged_ = false;
    return true;
  }
  if (!idle_logged_) {
    Dev::Log::E(type().short_name + " on \"" + gameObject().name() + "\": a bone, a target or a correction object is missing; idle");
    idle_logged_ = true;
  }
  return false;
}

void IkArmSolver::CalculateIk() {
  if (!Ready()) return;
  Transform& up = *upperArm;
  Transform& fore = *foreArm;
  Transform& hnd = *hand;
  const Vector3 S = up.position(), E = fore.position(), H = hnd.position(), T = target->position();
  const float a = engine::Magnitude(S - E), b = engine::Magnitude(E - H);
  // The tests below have the form !(x > kTiny) because NaN fails every comparison and is refused
  // along with tiny lengths.
  const float reach = engine::Magnitude(S - T);
  // Nothing to aim with: the animated pose stands.
  if (!(a > kTiny) || !(b > kTiny) || !(reach > kTiny) || !Finite(T) || !Finite(elbowTarget->position())) return;
  // Theta is the angle at the shoulder in a triangle with sides a, b and t. For a = b = 1 and t =
  // 1 its cosine is 1 / 2, so theta is 60 degrees.
  const float t = std::min(reach, a + b);
  // At or beyond full reach the arm is straight: no rounding may bend it.
  const float theta = reach >= a + b ? 0.f : std::acos((a * a - b * b + t * t) / (2.f * t) / a);

  if (human() && adjust()) elbowTarget->position(S - up.right() + up.up());
  // Target and hint may hang below something the solve moves, so their positions are kept here and
  // written back once the chain is built. This must follow the line above, which may move the
  // hint.
  const Vector3 T0 = target->position(), P0 = elbowTarget->position();

  Transform* parents[3] = {up.parent(), fore.parent(), hnd.parent()};
  Transform* bones[3] = {&up, &fore, &hnd};
  Vector3 scales[3], locals[3];
  Quaternion animated[3];
  // Changing parents while keeping the world pose rewrites the local values. Restoring the saved
  // ones keeps rounding from building up frame after frame.
  for (int i = 0; i < 3; ++i) {
    scales[i] = bones[i]->localScale();
    locals[i] = bones[i]->localPosition();
    animated[i] = bones[i]->rotation();
  }
  // Parents are set before children, because turning a bone carries those below it along.
  if (!human()) {
    up.rotation(upperArmStartRotation);
    fore.rotation(foreArmStartRotation);
    hnd.rotation(handStartRotation);
  }

  Transform& self = transform();
  self.position(S);
  SafeLookAt(self, T0, P0 - S);

  Transform& cu = upperArmAxisCorrection->transform();
  Transform& cf = foreArmAxisCorrection->transform();
  Transform& ch = handAxisCorrection->transform();
  const Vector3 rootUp = self.root().up();
  // Each correction object is turned along its bone before the bone is hung under it. Aiming the
  // object afterwards aims the bone, whatever the bone's own axes are.
  cu.position(S);
  SafeLookAt(cu, fore.position(), rootUp);
  cu.SetParent(&self, true);
  up.SetParent(&cu, true);
  cf.position(fore.position());
  SafeLookAt(cf, hnd.position(), rootUp);
  cf.SetParent(&cu, true);
  fore.SetParent(&cf, true);
  ch.position(hnd.position());
  ch.SetParent(&cf, true);
  hnd.SetParent(&ch, true);

  target->position(T0);
  elbowTarget->position(P0);

  SafeLookAt(cu, target->position(), elbowTarget->position() - cu.position());
  const float degrees = theta * 57.29578f;
  // Acos gives NaN when no triangle exists: a = 2, b = 1, t = 0.5 asks for a cosine of 1.625. The
  // upper arm then simply points at the target.
  if (!std::isnan(degrees)) {
    const Vector3 e = cu.localEulerAngles();
    cu.localRotation(engine::Euler(e.x - degrees, e.y, e.z));
  }
  if (human()) Dev::DrawLine(cu.position(), cu.up(), engine::Color::green);
  // Has to follow the bend above, which carried the elbow to its final place; only from there does
  // the forearm's aim meet the target.
  SafeLookAt(cf, target->position(), elbowTarget->position() - cu.position());
  ch.rotation(target->rotation());

  for (int i = 0; i < 3; ++i) {
    bones[i]->SetParent(parents[i], true);
    bones[i]->localScale(scales[i]);
    bones[i]->localPosition(locals[i]);
  }

  transition = std::clamp(transition, 0.f, 1.f);
  for (int i = 0; i < 3; ++i) {
    const Quaternion now = bones[i]->rotation();
    // A transition of 0 gives back the animated rotation and 1 keeps the solved one.
    const Quaternion blended = engine::Slerp(animated[i], now, transition);
    bones[i]->rotation(Finite(blended) ? blended : animated[i]);
  }
  // For the non-human helper this replaces the rotation the hand took from the target, and it
  // comes after the blend, so transition does not weaken it.
  if (!human()) IkHelper::BoneLookAt(hnd, target->position());

  Dev::DrawLine(fore.position(), elbowTarget->position(), engine::Color::yellow);
  Dev::DrawLine(up.position(), target->position(), engine::Color::red);
}

void IkHelper::BoneLookAt(Transform& t, const Vector3& point) {
  SafeLookAt(t, 10.f * glm::cross(t.position() - point, engine::vec3::up), engine::vec3::up);
}

void IkHumanHelper::BoneLookAt(Transform& t, const Transform& parent, const Vector3&) const {
  const Quaternion turn = engine::FromToRotation(engine::EulerAngles(foreArmStartRotation), engine::EulerAngles(handStartRotation));
  const Quaternion q = parent.rotation() * turn;
  if (Finite(q)) t.rotation(q);
}
