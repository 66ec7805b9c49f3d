#include "battle/ngui_playing_low.h"

#include <cmath>
#include <string>

#include "battle/camera_controller.h"
#include "battle/drag_and_press.h"
#include "battle/hud_controls.h"
#include "battle/pao.h"
#include "battle/ship_controller.h"
#include "content/scene_manager.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "ui/event_listener.h"

namespace {

// Whether a widget name holds a control word.
const auto Has = &battle::NameHas;

float Fraction(const ShipController& s) { return s.max_hp > 0.f ? s.hp / s.max_hp : 0.f; }

}  // namespace

void NGUIPlayingLow::Awake() {
  UIButtonListenner::Awake();
  battle::BindTouchControls(*this);
}

bool NGUIPlayingLow::ButtonClick(zB::UI::UIEvent&) { return true; }

void NGUIPlayingLow::onPress(engine::GameObject& t, bool isPressed) {
  const std::string& name = t.name();
  if (!isPressed && Has(name, "scroll")) {
    last_scroll_time = 0.f;
    scroll = false;
  }
  if (!ship) return;
  // A release always goes through so nothing stays held once the ship sank.
  if (isPressed && ship->hp <= 0.f) return;
  battle::ApplyControl(*ship, name, isPressed, tp, false);
}

void NGUIPlayingLow::onDrag(engine::GameObject& t, engine::Vector2 p) {
  if (!ship) return;
  const std::string& name = t.name();
  if (Has(name, "scroll")) {
    if (!ca) return;
    if (scroll) {
      ca->move = p;
    } else {
      ca->move = p / 3.f;
      const float now = engine::Time::time();
      if (last_scroll_time == 0.f) last_scroll_time = now;
      if (now > last_scroll_time) scroll = true;
    }
  } else if ((Has(name, "up") || Has(name, "down")) && ship->hp > 0.f) {
    tp += p.y;
    auto box = t.GetComponent<engine::BoxCollider>();
    if (std::abs(tp) > (box ? box->size().y : 0.f)) {
      ship->move.y = tp > 0.f ? 1.f : -1.f;
      tp = 0.f;
      ship->huandang_time = 0.f;
    }
  }
}

void NGUIPlayingLow::Update() {
  if (ship && xuetiao) xuetiao->fillAmount(Fraction(*ship));
  if (ship_2 && xuetiao_2) xuetiao_2->fillAmount(Fraction(*ship_2));
  if (ship && gear && ship->dang >= 0 && static_cast<std::size_t>(ship->dang) < gears.size())
    gear->relativeOffset = engine::Vector2(gear->relativeOffset.x, gears[static_cast<std::size_t>(ship->dang)]);
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
    Korvel::Scenes::SceneManager::GetInstance().SetSceneParams(
        "Loading", engine::Value(engine::ValueMap{{"Scene", engine::Value("low_main")}}));
    engine::SceneManager::LoadScene("Loading");
  }
}
