/*
 * Places the hangar's cameras and the sweeping light frame by frame. gangkaichuan sets its
 * distance from the model by a ray toward the world origin. UpgradeCm copies the transform in cm,
 * except on the upgrade page, where it blends to the pose that onsystemchange last recorded.
 */
#include "lobby/hangar_camera.h"

#include <algorithm>
#include <cmath>

#include "content/my_environment.h"
#include "core/audio_manager.h"
#include "core/dev.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "lobby/main_button.h"
#include "net/event.h"

// --- gangkaichuan ---

void gangkaichuan::Update() {
  const engine::Vector3 p = transform().position();
  engine::RaycastHit hit;
  // The hit point is also the direction out from the origin, so the camera moves along its own
  // ray: a hit at (0, 0, -3) with juli 10 puts it at (0, 0, -13). With no hit within 100 units it
  // stays where it is.
  if (engine::Physics::Raycast(p, engine::Normalized(-p), hit, 100.f)) {
    const engine::Vector3 h = hit.point;
    transform().position(h + engine::Normalized(h) * juli);
    if (light) light->position(h);
  }
  if (target) transform().LookAt(*target);
  // Copied after LookAt, so the light gets this frame's rotation.
  if (light) light->eulerAngles(transform().eulerAngles());
}

void gangkaichuan::Change(float delta) {
  // Capping delta at 10 limits a fast pinch: over a 0.1 s frame, delta 6 takes 15 to 14.4, while
  // 400 takes it only to 14.
  juli = std::clamp(juli - std::clamp(delta, -10.f, 10.f) * engine::Time::deltaTime(), 5.f, 30.f);
}

// --- UpgradeCm ---

UpgradeCm::UpgradeCm(const UpgradeCm& other)
    : engine::Component(other), cm(other.cm), cams(other.cams), ui(other.ui), num(other.num), baozha(other.baozha) {}

void UpgradeCm::Awake() {
  en = &Korvel::Constant::MyEnvironment::GetInstance();
  engine::Ref<UpgradeCm> self(this);
  token_.value = en->onsystemchange.add([self](int n) {
    if (self) self->onsystemchange(n);
  });
  net::Event::registerOut("OnShipUpgrade", {this, "UpgradeCm"}, "OnShipUpgrade", [this] { OnShipUpgrade(); });
  baozha = engine::Resources::Load("Texiao/shengji");
}

void UpgradeCm::OnDestroy() {
  if (en) en->onsystemchange.remove(token_.value);
  net::Event::deregisterOut(this);
}

void UpgradeCm::onsystemchange(int n) {
  num = n;
  if (n < 0 || n >= static_cast<int>(cams.size()) || !cams[static_cast<std::size_t>(n)]) {
    Dev::Log::E("UpgradeCm: the shown ship has no camera pose for system " + std::to_string(n));
    return;
  }
  const engine::Transform& pose = *cams[static_cast<std::size_t>(n)];
  // The pose is copied, so moving its transform later has no effect until the next system change.
  a = pose.position();
  b = pose.eulerAngles();
  fa = transform().position();
  fb = transform().eulerAngles();
  // Time is both the seconds left and the share of the way left: 5 units away gives 0.75, so the
  // blend starts a quarter of the way along.
  time = engine::Mathf::Lerp(0.5f, 1.f, engine::Distance(fa, a) / 10.f);
  for (int i = 0; i < 3; ++i) {
    // Shifts the start by a full turn to go the short way: from 350 to 10 degrees, the start
    // becomes -10 and the camera turns 20 degrees, not 340.
    if (std::fabs(fb[i] - b[i]) > 180.f) fb[i] += fb[i] > b[i] ? -360.f : 360.f;
  }
}

void UpgradeCm::LateUpdate() {
  if (ui && ui->now == MainUIStatus::Upgrade) {
    if (time <= 0.f) {
      transform().position(a);
      transform().eulerAngles(b);
    } else {
      time -= engine::Time::deltaTime();
      transform().position(engine::Lerp(fa, a, 1.f - time));
      transform().eulerAngles(engine::Lerp(fb, b, 1.f - time));
    }
  } else if (cm) {
    transform().position(cm->position());
    transform().eulerAngles(cm->eulerAngles());
  }
}

void UpgradeCm::move() {
  if (cams.empty() || !cams[0]) return;
  transform().position(cams[0]->position());
  transform().eulerAngles(cams[0]->eulerAngles());
}

void UpgradeCm::OnShipUpgrade() {
  if (!ui || ui->now != MainUIStatus::Upgrade) return;
  if (baozha) {
    auto effect = engine::Instantiate(*baozha, &transform());
    effect->transform().localPosition(engine::Vector3(0.f, 0.f, 1.f));
  }
  if (auto audio = Zb::Qn::SingletonScript<AudioManager>::Instance()) audio->Upgrade();
}

// --- UpgradeLight ---

void UpgradeLight::OnEnable() {
  // Enabling again must not restart the sweep from its far end.
  if (enabled_once_) return;
  enabled_once_ = true;
  transform().localPosition(engine::Vector3(0.f, 1.f, 5.f));
}

void UpgradeLight::Update() {
  engine::Vector3 p = transform().localPosition();
  p.z -= speed * engine::Time::deltaTime();
  if (p.z < -5.f) p = engine::Vector3(0.f, 1.f, 5.f);
  transform().localPosition(p);
}
