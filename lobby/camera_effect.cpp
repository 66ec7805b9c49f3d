/*
 * Redirects the main camera into a power-of-two render texture and shows the second camera while
 * the effect is on. On() and Close() switch both together, and an "add_ship" event closes the
 * effect.
 */
#include "lobby/camera_effect.h"

#include <cstdlib>

#include "content/my_environment.h"
#include "core/ui_button_listenner.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "net/event.h"

// Doubles a until it reaches t, then picks the nearer of a and its half. For 1080, a is 2048 and
// half is 1024; the distances 968 and 56 give 1024. For 1536 both are 512 away, so 2048 wins.
int CameraEffect::Linear(int t) {
  long long a = 1;
  while (a < t) a *= 2;
  const long long half = a / 2;
  return static_cast<int>(std::llabs(half - t) < std::llabs(a - t) ? half : a);
}

void CameraEffect::Awake() {
  if (!Korvel::Constant::MyEnvironment::GetInstance().getHigh()) {
    if (cam) engine::Destroy(cam);
    engine::Destroy(this);
    return;
  }
  registered_ = true;
  net::Event::registerOut("add_ship", {this, "CameraEffect"}, "add_ship", [this](const std::string& k) { add_ship(k); });
  texture = std::make_shared<engine::RenderTexture>(Linear(engine::Screen::width()), Linear(engine::Screen::height()), 16);
  texture->name("heibai");
  texture->isPowerOfTwo(true);
  texture->hideFlags(engine::HideFlags::DontSave);
  main = GetComponent<engine::Camera>();
  if (mat) mat->SetTexture("_MainTex", texture);
  UIButtonListenner::off(cam);
}

void CameraEffect::OnDestroy() {
  if (texture) texture->Release();
  // The low tier leaves Awake before registering, so there is nothing to take back.
  if (registered_) net::Event::deregisterOut(this);
}

void CameraEffect::On() {
  if (main) main->targetTexture(texture);
  UIButtonListenner::on(cam);
}

void CameraEffect::Close() {
  if (main) main->targetTexture(nullptr);
  UIButtonListenner::off(cam);
}
