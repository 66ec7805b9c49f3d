/*
 * Turns touches on the battle widgets into ship and camera commands, and copies ship state back to
 * two bars and a gear marker every frame. The press and drag handlers choose their action by words
 * in the widget's name; scroll state is shared with DragCamera and tp with the ship controls. A
 * ship link may be empty, so each use checks it first.
 */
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
  // Handled before the ship check, so releasing the scroll area ends a camera drag even when no
  // ship is linked.
  if (!isPressed && Has(name, "scroll")) {
    last_scroll_time = 0.f;
    scroll = false;
  }
  if (!ship) return;
  // A release always goes through so nothing stays held once the ship sank.
  if (isPressed && ship->hp <= 0.f) return;
  battle::ApplyControl(*ship, name, isPressed, tp, false);
}

// Unlike onPress, this does not test hit points, so the camera can still be turned after the ship
// sank.
void NGUIPlayingLow::onDrag(engine::GameObject& t, engine::Vector2 p) {
  if (!ship) return;
  const std::string& name = t.name();
  if (Has(name, "scroll"))
    battle::DragCamera(ca.get(), p, last_scroll_time, scroll);
  else if (Has(name, "up") || Has(name, "down"))
    battle::DragGearLever(*ship, t, p.y, tp);
}

void NGUIPlayingLow::Update() {
  if (ship && xuetiao) xuetiao->fillAmount(Fraction(*ship));
  if (ship_2 && xuetiao_2) xuetiao_2->fillAmount(Fraction(*ship_2));
  // A dang outside the table leaves the marker where it was; the sign is tested before the cast,
  // which would turn -1 into a huge index.
  if (ship && gear && ship->dang >= 0 && static_cast<std::size_t>(ship->dang) < gears.size())
    gear->relativeOffset = engine::Vector2(gear->relativeOffset.x, gears[static_cast<std::size_t>(ship->dang)]);
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
    Korvel::Scenes::SceneManager::GetInstance().SetSceneParams(
        "Loading", engine::Value(engine::ValueMap{{"Scene", engine::Value("low_main")}}));
    engine::SceneManager::LoadScene("Loading");
  }
}
