#include "battle/paota.h"

#include <cmath>

#include "battle/battle_sound.h"
#include "battle/camera_shake.h"
#include "battle/game_controller.h"
#include "battle/pao.h"
#include "battle/paodan.h"
#include "battle/traverse.h"
#include "content/my_util.h"
#include "core/game_object_extension.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "net/event.h"
#include "online/game_entity.h"
#include "online/online_link.h"

using engine::Ref;
using engine::Vector3;

float paota::suan(float a, float b, float c) { return battle::Suan(a, b, c); }

void paota::Start() {
  game = GameController::instance;
  ship = transform().root().gameObject().GetComponent<ShipController>();
  if (ship) {
    max_dam = ship->max_dam;
    min_dam = ship->min_dam;
    offset = ship->offset;
    reload_time = ship->reload_time;
    baojilv = ship->baojilv;
    paodan_time = ship->paodan_time;
    max_distance = ship->max_attack_distance;
    jiange = engine::Mathf::Lerp(3.f, 5.f, max_distance / 130.f);
  }
  time = reload_time;
  paokou.clear();
  for (engine::Transform* child : transform().children()) paokou.emplace_back(child);
  num = Korvel::Constant::MyUtil::getNum(gameObject().name());
  if (!ship) return;
  if (ship->paokong) {
    if (ship->paokong->hash.count(num))
      engine::Log::Warning("battle", "Turret number " + std::to_string(num) + " appears twice on ship \"" +
                                         ship->gameObject().name() + "\"; the later turret takes the number.");
    ship->paokong->hash[num] = this;
  }
  if (ship->isPlayer && game && game->paokoupenhuo && !paokou.empty()) {
    penhuo = engine::Instantiate(*game->paokoupenhuo, &transform());
    penhuo->transform().localEulerAngles(Vector3(0.f));
    penhuo->transform().position(paokou.front()->position());
    GameObjectExtension::SetActiveRecursive(penhuo, false);
  }
  if (ship->isPlayer)
    net::Event::registerOut("onFire", net::Owner{this, "paota"}, "onFire",
                            [this](engine::EntityId en, std::int32_t n) { onFire(en, n); });
}

void paota::onFire(engine::EntityId en, int n) {
  if (!ship || !ship->en || en.IsNone() || ship->en->en != en || n != num) return;
  time = reload_time;
  if (auto cam = engine::Camera::main())
    if (auto shake = cam->GetComponent<cameraShake>()) shake->Shake(1.f);
  if (penhuo) GameObjectExtension::SetActiveRecursive(penhuo, true);
  if (en.id == online::PlayerId()) battle::Sound::Fire();
}

void paota::Update() { time -= engine::Time::deltaTime(); }

void paota::OnDestroy() { net::Event::deregisterOut(this); }

void paota::LookAt(const Vector3& position) { LookAt2(position, position); }

bool paota::StaysOnBearing(float yaw, float yt, float jj, float step) {
  // Traverse bears when yt lies inside the arc and the start yaw within a step of it. A start
  // within kYawReadBack of `yaw` is that close when `yaw` is closer by a margin far above that
  // error and the float rounding of the distances near 360 (3e-5).
  constexpr float kMargin = 10.f * kYawReadBack;
  if (!(std::fabs(yaw) < 720.f)) return false;
  if (jj < yt && yt < 360.f - jj) return false;
  const float d = std::fabs(battle::WrapDegrees(yaw) - yt);
  return std::fmin(d, std::fabs(360.f - d)) <= step - kMargin;
}

float paota::StartYaw(const engine::Quaternion& local) {
  if (!read_ || !engine::SameBits(local, read_rotation_)) {
    read_rotation_ = local;
    read_yaw_ = engine::EulerYaw(local);
    read_ = true;
  }
  return read_yaw_;
}

void paota::LookAt2(const Vector3&, const Vector3& pp) {
  engine::Transform& t = transform();
  const engine::Quaternion local = t.localRotation();
  const Vector3 here = t.position();
  // Only the yaw of the full look is used, so the look is read, not set: the turret's pose
  // changes once per step.
  const float yt = engine::EulerYaw(t.LookAtLocalRotation(Vector3(pp.x, here.y, pp.z)));
  const float step = palstance * engine::Time::deltaTime();
  // Still in the rotation of a step that came to bear, and the bearing within a step of it:
  // Traverse bears again whatever the exact start yaw, so it is not read.
  const bool bears = stepped_ && engine::SameBits(local, set_rotation_) && StaysOnBearing(set_yaw_, yt, jj, step);
  const battle::TraverseStep s =
      bears ? battle::TraverseStep{yt, 0.f} : battle::Traverse(StartYaw(local), yt, jj, step, palstance);
  // The same yaw over an unchanged rotation would set the same rotation again.
  if (!stepped_ || !engine::SameBits(s.yaw, set_yaw_) || !engine::SameBits(local, set_rotation_)) {
    t.localEulerAngles(Vector3(0.f, s.yaw, 0.f));
    set_yaw_ = s.yaw;
    set_rotation_ = t.localRotation();
    stepped_ = true;
  }
  f = s.f;
}

float paota::reload() const {
  if (f != 0.f) return 0.f;
  if (time <= 0.f) return 1.f;
  if (!(reload_time > 0.f)) return 1.f;
  return (reload_time - time) / reload_time;
}

std::vector<Vector3> paota::StartPosition() {
  if (paokou.empty()) return {transform().position(), Vector3(0.f)};
  if (start < 0 || static_cast<std::size_t>(start) >= paokou.size()) start = 0;
  const Ref<engine::Transform>& m = paokou[static_cast<std::size_t>(start)];
  const Vector3 here = transform().position();
  std::vector<Vector3> out;
  if (m) {
    const Vector3 mp = m->position();
    out = {mp, Vector3(mp.x - here.x, 0.f, mp.z - here.z) * jiange};
  } else {
    out = {here, Vector3(0.f)};
  }
  start = (start + 1) % static_cast<int>(paokou.size());
  return out;
}

bool paota::kaipao(const GameEntityRef& entity) { return Salvo(true, entity); }
bool paota::kaipao2(const GameEntityRef& entity) { return Salvo(false, entity); }

bool paota::Salvo(bool player, const GameEntityRef& entity) {
  if (!(time <= 0.f) || f != 0.f || !ship || !ship->paokong) return false;
  const Vector3 A = ship->paokong->dajidian;
  const Vector3 here = transform().position();
  if (!player) {
    const engine::Transform* mount = transform().parent();
    const Vector3 mount_forward = mount ? mount->forward() : transform().forward();
    const Vector3 to_aim(A.x - here.x, 0.f, A.z - here.z);
    if (engine::Angle(mount_forward, to_aim) > jj) return false;
  }
  if (!game) game = GameController::instance;
  if (!game) return false;
  const float d = std::hypot(A.x - here.x, A.z - here.z);
  // A turret without a range fires at its largest flight time and scatter.
  const float range = max_distance > 0.f ? d / max_distance : 1.f;
  const float k = engine::Random::Range(0.95f, 1.05f);
  const float T = engine::Mathf::Lerp(0.f, paodan_time, range) * k;
  const float s = engine::Mathf::Lerp(0.f, offset, range);

  if (!game->ai) {
    // Online the shot is only reported; the server makes the shell, and its "onFire" restarts
    // the reload of the player's turrets.
    if (entity) game->addFire(entity->en, num - 1);
    time = reload_time + 1.f;
    return true;
  }
  for (const auto& muzzle : paokou) {
    if (!muzzle) continue;
    const Vector3 mp = muzzle->position();
    Ref<engine::GameObject> obj = game->getPaodan(mp);
    if (!obj) continue;  // every pooled shell is in flight
    float damage = std::floor(engine::Random::Range(min_dam, max_dam) * (1.f + ship->buff_damage));
    if (engine::Random::Range(0.f, 1.f) <= baojilv) damage *= 1.5f;
    if (player && !game->low) {
      if (penhuo) GameObjectExtension::SetActiveRecursive(penhuo, true);
      if (auto cam = engine::Camera::main())
        if (auto shake = cam->GetComponent<cameraShake>()) shake->Shake(1.f);
    }
    Ref<paodan> shell = obj->GetComponent<paodan>();
    if (!shell) {
      game->addPaodan(obj);
      continue;
    }
    const Vector3 aim = A + Vector3(mp.x - here.x, 0.f, mp.z - here.z) * jiange;
    shell->go(mp, aim, T, s, damage);
    shell->ship = Ref<engine::Transform>(&ship->transform());
    shell->team = ship->team;
    if (player) battle::Sound::Fire();
  }
  time = reload_time;
  return true;
}
