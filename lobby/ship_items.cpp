/*
 * Keeps the hangar's ship buttons and the selected ship's name and class icon in step with the
 * player state. Both components find their parts by object name in Awake and subscribe there to
 * onshipchange; OnDestroy removes the subscription by its token. A click only writes the
 * selection, while the highlight is set in shipChange and Redraw.
 */
#include "lobby/ship_items.h"

#include <algorithm>

#include "content/my_environment.h"
#include "core/dev.h"
#include "core/game_object_extension.h"
#include "lobby/name_walk.h"
#include "lobby/ship_marks.h"
#include "lobby/ship_names.h"

using Korvel::Constant::MyEnvironment;

// Environment, sh and the token are left out: a copy has no subscription until its own Awake adds
// one, and Redraw returns early while environment is null.
NGUIShipItem::NGUIShipItem(const NGUIShipItem& other)
    : engine::Component(other), num(other.num), chosed(other.chosed), always_show(other.always_show),
      upgrade(other.upgrade), icon(other.icon) {}

void NGUIShipItem::Awake() {
  environment = &MyEnvironment::GetInstance();
  engine::Ref<NGUIShipItem> self(this);
  // The callback tests this Ref before calling into the item, rather than relying on a bare
  // pointer.
  token_.value = environment->onshipchange.add([self](int n) {
    if (self) self->shipChange(n);
  });
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (n == "main_chosed_bg") chosed = lobby::Self(go);
    if (n == "always_show") always_show = lobby::Self(go);
    if (n == "main_ship_icon") icon = go.GetComponent<ui::Sprite>();
    // Matched by part of the name. Children are visited before their parent, so an enclosing
    // object that matches replaces a match inside it.
    if (lobby::Has(n, "upgrade")) upgrade = lobby::Self(go);
  });
}

void NGUIShipItem::OnDestroy() {
  if (environment) environment->onshipchange.remove(token_.value);
}

void NGUIShipItem::Click() {
  // Ship numbers start at 1, so an item whose num is still 0 is refused here and the selection
  // stays.
  if (num < 1 || num > static_cast<int>(lobby::ShipTable::ship_names.size())) {
    Dev::Log::E("NGUIShipItem " + gameObject().name() + ": ship " + std::to_string(num) + " is not selectable");
    return;
  }
  environment->Ship(num);
}

void NGUIShipItem::shipChange(int n) { lobby::SetActive(chosed, n == num && gameObject().activeSelf()); }

void NGUIShipItem::Redraw() {
  // Enabling can come before the menu has set num; the menu's own Redraw call afterwards then does
  // the work.
  if (num <= 0 || !environment) return;
  const bool active = gameObject().activeSelf();
  GameObjectExtension::SetActiveRecursive(always_show, active);
  lobby::SetActive(chosed, environment->Ship() == num);
  transform().localPosition(engine::Vector3(transform().localPosition().x, -40.f, 0.f));
  if (icon) icon->spriteName(lobby::ShipIcon(num));
  sh = environment->getShip(num);
  // One system at grade 3 or below is enough: grades 4, 4, 3, 4 show the upgrade mark, four times
  // 4 hides it. Without a ship it is hidden too.
  const bool can_upgrade =
      sh && std::any_of(sh->ship_level.begin(), sh->ship_level.end(), [](int grade) { return grade <= 3; });
  lobby::SetActive(upgrade, active && can_upgrade);
}

void NGUIShipInfo::Awake() {
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (lobby::Has(n, "main_ship_type")) {
      if (lobby::Ends(n, "dd")) dd = lobby::Self(go);
      if (lobby::Ends(n, "bb")) bb = lobby::Self(go);
      if (lobby::Ends(n, "ca")) ca = lobby::Self(go);
    }
    if (n == "main_ship_name_txt") id = go.GetComponent<ui::Label>();
  });
  en = &MyEnvironment::GetInstance();
  engine::Ref<NGUIShipInfo> self(this);
  token_.value = en->onshipchange.add([self](int n) {
    if (self) self->shipChange(n);
  });
}

void NGUIShipInfo::OnDestroy() {
  if (en) en->onshipchange.remove(token_.value);
}

void NGUIShipInfo::Redraw() {
  Korvel::Info::ShipInfo* s = en ? en->getShip() : nullptr;
  if (!s) return;
  if (id) id->text(s->name);
  const bool active = gameObject().activeSelf();
  const std::pair<const char*, engine::Ref<engine::GameObject>*> icons[] = {{"dd", &dd}, {"ca", &ca}, {"bb", &bb}};
  // A matching code shows its own icon and hides the other two; a type with none of the codes
  // leaves all three as they were. While the object is inactive, a match hides all three.
  for (const auto& [code, icon] : icons) {
    if (!lobby::Has(s->type, code)) continue;
    for (const auto& [other_code, other] : icons) lobby::SetActive(*other, other == icon && active);
  }
}
