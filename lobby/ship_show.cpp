/*
 * Plays the reveal of a bought ship on its preview model. The first enable collects the materials
 * and registers for add_ship; that event sets tp, and Update then lowers x each frame until the
 * sweep ends and the owned look is written.
 */
#include "lobby/ship_show.h"

#include "content/my_environment.h"
#include "content/my_util.h"
#include "core/dev.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/time.h"
#include "lobby/main_button.h"
#include "net/event.h"

void ShipShow::OnEnable() {
  // Set up once only; a later enable would register the event again.
  if (enabled_once_) return;
  enabled_once_ = true;
  net::Event::registerOut("add_ship", {this, "ShipShow"}, "add_ship", [this](const std::string& k) { add_ship(k); });
  ui = MainButton::instance;
  m.clear();
  for (auto& r : GetComponentsInChildren<engine::MeshRenderer>(true))
    for (auto& mat : r->materials()) m.push_back(mat);
  x = -10.f;
  const int n = Korvel::Constant::MyUtil::getNum(gameObject().name());
  ship = Korvel::Constant::MyEnvironment::GetInstance().getShip(n);
  if (!ship) Dev::Log::E("ShipShow " + gameObject().name() + ": no fleet ship " + std::to_string(n));
  Write("_SpecularZ", x);
  Write("_have", ship ? static_cast<float>(ship->have) : 0.f);
  if (auto capsule = GetComponent<engine::CapsuleCollider>()) l = capsule->height();
}

void ShipShow::Write(const char* name, float value) {
  for (auto& mat : m)
    if (mat) mat->SetFloat(name, value);
}

void ShipShow::add_ship(const std::string& key) {
  // Only a preview that is visible on the Shop_2 page reacts.
  if (destroying() || key == "ship_ca_01" || !gameObject().activeInHierarchy()) return;
  if (!ui || ui->now != MainUIStatus::Shop_2) return;
  // Starts at half the capsule's height: with l = 4 the sweep runs from 2 to -10 at 20 units a
  // second, about 0.6 s.
  x = l * 0.5f;
  Write("_SpecularZ", x);
  tp = true;
}

void ShipShow::Update() {
  if (!tp) return;
  if (x > -10.f) {
    x -= 20.f * engine::Time::deltaTime();
    Write("_SpecularZ", x);
  } else {
    tp = false;
    // Written last, so the earlier look stays until the sweep is over.
    Write("_have", 1.f);
  }
}

void ShipShow::OnDestroy() {
  if (enabled_once_) net::Event::deregisterOut(this);
}
