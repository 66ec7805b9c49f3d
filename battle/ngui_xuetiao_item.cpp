/*
 * Keeps one health bar in step with one ship. setShip binds the ship, its name and its type icon;
 * after that LateUpdate does the work each frame: place the bar on screen, decide its visibility,
 * advance the fill, then tint it by team. Visibility is expressed through alpha alone, so the
 * object stays active and can reappear on a later frame.
 */
#include "battle/ngui_xuetiao_item.h"

#include "battle/camera_controller.h"
#include "battle/game_controller.h"
#include "battle/ship_controller.h"
#include "core/game_object_extension.h"
#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "ui/panel.h"
#include "ui/widget.h"

namespace {

// Children first, then the object itself.
engine::GameObject* FindNamed(engine::Transform& t, const std::string& name) {
  // Depth first, in child order: a match among the descendants wins over the object itself, and
  // the first branch with a match ends the search.
  for (std::size_t i = 0; i < t.childCount(); ++i)
    if (auto* found = FindNamed(t.GetChild(i), name)) return found;
  return t.gameObject().name() == name ? &t.gameObject() : nullptr;
}

}  // namespace

void NGUIXuetiaoItem::Awake() {
  ca = engine::Camera::main();
  if (auto* n = FindNamed(transform(), "name")) id = n->GetComponent<ui::Label>();
  if (auto* x = FindNamed(transform(), "xuetiao")) xuetiao = x->GetComponent<ui::Sprite>();
}

void NGUIXuetiaoItem::setShip(ShipController& s, const std::string& name) {
  ship = s;
  if (id) id->text(name);
  GameObjectExtension::SetActiveRecursive(engine::Ref<engine::GameObject>(gameObject()), true);
  // The recursive activation above also switches the mission mark on, so a ship that is no target
  // has it destroyed here. The reference is then cleared, so a later call skips this step.
  if (!s.is_target && target) {
    engine::Destroy(target);
    target = {};
  }
  if (!type) return;
  // The first match wins, and a type that matches none keeps the sprite it had. The turret icon is
  // switched off here, which must come after the recursive activation or it would be shown again.
  if (s.type.find("dd") != std::string::npos) {
    type->spriteName("tubiao_quzhu");
  } else if (s.type.find("turrets") != std::string::npos) {
    type->spriteName("tubiao_paota");
    type->gameObject().SetActive(false);
  } else if (s.type.find("ca") != std::string::npos) {
    type->spriteName("tubiao_xunyang");
  } else if (s.type.find("bb") != std::string::npos) {
    type->spriteName("tubiao_zhanlie");
  }
}

void NGUIXuetiaoItem::SetAlpha(float a) {
  // Asked every frame: the object's first widget is kept while it lives, as components are only
  // ever appended and it stays the first.
  ui::Widget* w = alpha_widget_.get();
  if (!w || w->destroying() || &w->gameObject() != &gameObject()) {
    alpha_widget_ = GetComponent<ui::Widget>();
    w = alpha_widget_.get();
  }
  // The widget is preferred, then the panel; the bar sprite alone is faded when the object has
  // neither.
  if (w) {
    w->alpha(a);
  } else if (auto p = GetComponent<ui::Panel>()) {
    p->alpha(a);
  } else if (xuetiao) {
    xuetiao->alpha(a);
  }
}

void NGUIXuetiaoItem::LateUpdate() {
  ShipController* const shown = ship.get();
  if (!shown) {
    SetAlpha(0.01f);
    return;
  }
  const ShipController& s = *shown;
  GameController* const game = GameController::instance.get();
  if (!cac && game) cac = game->ca;
  if (!ca) ca = engine::Camera::main();
  const engine::Vector3 anchor_point = s.hp_position ? s.hp_position->position() : s.transform().position();
  // The default depth of 1 counts as in front of the camera, so with no camera the bar is not
  // hidden for that reason.
  engine::Vector3 screen(0.f, 0.f, 1.f);
  if (const engine::Camera* camera = ca.get()) {
    screen = camera->WorldToScreenPoint(anchor_point);
    const engine::Vector3 flat(screen.x, screen.y, 0.f);
    engine::Transform& t = transform();
    t.position(uc ? uc->ScreenToWorldPoint(flat) : flat);
    const float scale = camera->fieldOfView() == 10.f ? 1.5f : 1.f;
    t.localScale(engine::Vector3(scale));
  }
  bool hidden = screen.z < 0.f || s.hp <= 0.f || (!s.detected && !s.friend_);
  // The line test against islands runs only for a bar that would otherwise show, which spares a
  // physics query for the rest.
  if (!hidden)
    if (const CameraController* view = cac.get(); view && view->cm)
      hidden = engine::Physics::Linecast(view->cm->position(), anchor_point, engine::LayerBit(engine::Layers::shan));
  SetAlpha(hidden ? 0.01f : 1.f);

  const float f = s.max_hp > 0.f ? s.hp / s.max_hp : 0.f;
  // A changed ratio starts a one second roll from the value now shown. For a drop from 1 to 0.5,
  // after 0.25 s change_time is 0.75 and the fill is Lerp(1, 0.5, 0.25) = 0.875; a further hit
  // then starts its roll at 0.875, so the bar does not jump. A refill from empty to full is the
  // exception and is shown at once.
  if (f != mubiao_xue) {
    if (f == 1.f && xue == 0.f) {
      xue = mubiao_xue = now_xue = 1.f;
      change_time = 0.f;
    } else {
      change_time = 1.f;
      mubiao_xue = f;
      xue = now_xue;
    }
  }
  if (change_time > 0.f) {
    change_time -= engine::Time::deltaTime();
    // Setting the exact target ends the roll without a rounding remainder, and makes xue 0 after a
    // roll down to nothing, which the refill case above tests for.
    if (change_time <= 0.f) {
      xue = now_xue = mubiao_xue;
    } else {
      now_xue = engine::Mathf::Lerp(xue, mubiao_xue, 1.f - change_time);
    }
  }
  const ShipController* const player = game ? game->ship.get() : nullptr;
  const bool own = player && s.team == player->team;
  const engine::Color colour = own ? engine::Color(0.f, 1.f, 0.f, 1.f) : engine::Color(1.f, 0.f, 0.f, 1.f);
  // Each tint keeps the element's current alpha, since SetAlpha may have faded that very sprite.
  // With no player ship known, own is false and the colour is red.
  if (ui::Sprite* bar = xuetiao.get()) {
    bar->fillAmount(now_xue);
    bar->color(engine::Color(colour.r, colour.g, colour.b, bar->alpha()));
  }
  if (ui::Label* name = id.get()) name->color(engine::Color(colour.r, colour.g, colour.b, name->alpha()));
  if (ui::Sprite* mark = type.get()) mark->color(engine::Color(colour.r, colour.g, colour.b, mark->alpha()));
}
