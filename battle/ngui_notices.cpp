/*
 * Turns battle events into label text that fades through an alpha tween. Start registers the
 * handlers under the component itself, and OnDestroy removes them by that same key, so no event
 * can reach a destroyed component through its captured this. A handler rewinds the tween and sets
 * the text, so a new event during a fade starts the notice over.
 */
#include "battle/ngui_notices.h"

#include "battle/game_controller.h"
#include "content/item.h"
#include "content/my_environment.h"
#include "engine/log.h"
#include "net/event.h"
#include "online/online_link.h"

namespace {

void Restart(const engine::Ref<ui::TweenAlpha>& ta) {
  if (!ta) return;
  ta->ResetToBeginning();
  ta->PlayForward();
}

}  // namespace

void NGUIDaoju::Start() {
  net::Event::registerOut("onBoxEat", net::Owner{this, "NGUIDaoju"}, "onBoxEat",
                          [this](int type, int tar_id) { onBoxEat(type, tar_id); });
  ta = GetComponent<ui::TweenAlpha>();
  ul = GetComponent<ui::Label>();
  if (transform().childCount() > 0) icon = transform().GetChild(0).gameObject().GetComponent<ui::Sprite>();
  // Zero alpha keeps the label hidden until the first event restarts the tween.
  if (ul) ul->alpha(0.f);
  if (ta) {
    ta->duration = 0.7f;
    ta->delay = 2.f;
  }
  en = &Korvel::Constant::MyEnvironment::GetInstance();
}

void NGUIDaoju::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIDaoju::onBoxEat(int type, int tar_id) {
  // With the controller's ai flag set, pick-ups are shown whatever tar_id is; otherwise only those
  // of the local player pass.
  const bool single = GameController::instance && GameController::instance->ai;
  if (!single && tar_id != online::PlayerId()) return;
  Korvel::Info::Item* item = en ? en->getItem(type) : nullptr;
  if (!item) {
    engine::Log::Warning("battle", "onBoxEat: no pick-up record of type " + std::to_string(type));
    return;
  }
  Restart(ta);
  if (ul) ul->text(item->item_info);
  // The icon belongs to type 4 alone, and any other pick-up hides it again.
  if (icon) icon->gameObject().SetActive(type == 4);
}

void NGUIReload::Start() {
  net::Event::registerOut("Reload", net::Owner{this, "NGUIReload"}, "Reload", [this] { Reload(); });
  net::Event::registerOut("Steering", net::Owner{this, "NGUIReload"}, "Steering", [this] { Steering(); });
  ta = GetComponent<ui::TweenAlpha>();
  ul = GetComponent<ui::Label>();
  if (ul) ul->alpha(0.f);
  // Unlike the pick-up notice, the delay is not set here, so the tween keeps its own.
  if (ta) ta->duration = 0.7f;
}

void NGUIReload::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIReload::Reload() { Show("Reloading..."); }
void NGUIReload::Steering() { Show("Turret steering"); }

void NGUIReload::Show(const char* text) {
  Restart(ta);
  if (ul) ul->text(text);
}
