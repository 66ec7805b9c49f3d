// The menu's ship lists (one per ship class behind four tabs), their cache in the preference
// store, the adding of a bought ship, the tab switch and the cache of 3D ship previews.
#include <string>
#include <vector>

#include "content/my_environment.h"
#include "core/dev.h"
#include "core/file_utils.h"
#include "core/flurry_logger.h"
#include "core/game_object_extension.h"
#include "core/singleton.h"
#include "engine/engine.h"
#include "lobby/hangar_camera.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "lobby/ship_items.h"
#include "lobby/ship_show.h"
#include "lobby/ui_table.h"
#include "ui/panel.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

using Korvel::Constant::MyEnvironment;

namespace {

// A list button's copy for one of the class lists: shown with its children, at the list's
// origin, finding the scroll view of its own list.
engine::Ref<engine::GameObject> CopyInto(const engine::Ref<engine::GameObject>& original, const engine::Ref<UITable>& list,
                                         bool activate, bool keep_drag_target) {
  // The source may itself be a copy, so callers can chain from list to list. The name is passed on
  // by hand, and position and scale are reset after the new parent is set, because they are
  // relative to it.
  engine::Ref<engine::GameObject> copy = engine::Instantiate(*original);
  copy->name(original->name());
  if (activate) GameObjectExtension::SetActiveRecursive(copy, true);
  // The callers in this file pass false for keep_drag_target, so the reference taken over from the
  // source is dropped.
  if (!keep_drag_target)
    if (auto drag = copy->GetComponent<ui::DragScrollView>()) drag->scrollView = nullptr;
  copy->transform().SetParent(&list->transform(), false);
  copy->transform().localPosition(engine::Vector3(0.f));
  copy->transform().localScale(engine::Vector3(1.f));
  return copy;
}

void Redraw(const engine::Ref<engine::GameObject>& copy) {
  if (auto item = copy->GetComponent<NGUIShipItem>()) item->Redraw();
}

void SetNum(const engine::Ref<engine::GameObject>& copy, int n) {
  if (auto item = copy->GetComponent<NGUIShipItem>()) item->num = n;
}

void Relayout(const engine::Ref<UITable>& list) {
  if (!list) return;
  list->enabled(true);
  list->repositionNow(true);
}

// Shown with its panel at alpha 0 while it is laid out, so the player does not see the jump.
void InvisibleLayout(MainButton& menu, const engine::Ref<UITable>& list) {
  if (!list) return;
  // The alpha is lowered only for a list that is still hidden; one already on screen would
  // otherwise vanish. The test must come before on(), which shows the list.
  if (!list->gameObject().activeSelf()) {
    if (engine::Transform* parent = list->transform().parent())
      if (auto panel = parent->gameObject().GetComponent<ui::Panel>()) panel->alpha(0.f);
  }
  menu.on(engine::Ref<engine::GameObject>(&list->gameObject()));
}

void ShowTabSprite(const engine::Ref<ui::Button>& tab, const std::string& sprite) {
  if (!tab) return;
  // The button's normal sprite and the sprite on the widget are both set, so the new look does not
  // wait for the next change of button state.
  tab->normalSprite(sprite);
  if (auto s = tab->GetComponent<ui::Sprite>()) s->spriteName(sprite);
}

}  // namespace

void MainButton::init() {
  chuans.clear();
  // Numbers are one-based: ship_names[0] gets 1. refresh and add_ship look keys up in this map, so
  // it must be filled before them, or they skip the ships as unknown.
  for (std::size_t i = 0; i < ship_names.size(); ++i) chuans[ship_names[i]] = static_cast<int>(i) + 1;
}

std::string MainButton::ButtonName(int level, int n) {
  // A one-digit number gets an underscore and a zero, a longer one follows the level directly:
  // level 3 with ship 7 gives "main_ship_3_07_button", with ship 12 "main_ship_312_button".
  return "main_ship_" + std::to_string(level) + (n < 10 ? "_0" + std::to_string(n) : std::to_string(n)) + "_button";
}

void MainButton::refresh(const std::vector<std::string>& keys) {
  // Only the number of keys is compared, so a list of equal length is not rebuilt. The initial -1
  // lets the first non-empty list through, and add_ship leaves ship_num alone, so a longer list
  // after a purchase is built afresh.
  if (ship_num == static_cast<int>(keys.size()) || keys.empty()) return;
  if (!button) {
    Dev::Log::E("MainButton.refresh: the scene gives no ship-list button template");
    return;
  }
  // Stored after the template check, so a call that failed there does not block a later one with
  // the same number of keys.
  ship_num = static_cast<int>(keys.size());
  std::string joined;
  for (const std::string& k : keys) joined += (joined.empty() ? "" : ",") + k;
  FileUtils::getInstance().WriteFile("ship_list", joined);
  for (const auto* list : {&ship_list_all, &ship_list_bb, &ship_list_dd, &ship_list_ca, &level_ship_list}) {
    if (!*list) continue;
    // Children without a ship item stay, so other objects placed under the lists survive a
    // rebuild.
    for (engine::Transform* child : (*list)->transform().children())
      if (child->gameObject().GetComponent<NGUIShipItem>()) engine::Destroy(&child->gameObject());
  }
  MyEnvironment& env = *environment;
  for (const std::string& key : keys) {
    Korvel::Info::ShipInfo* info = env.getShip(key);
    auto number = chuans.find(key);
    if (!info || number == chuans.end()) {
      Dev::Log::E("MainButton.refresh: \"" + key + "\" is not a ship key; it is skipped");
      continue;
    }
    const int n = number->second;
    // The record is saved only when the flag changes, which spares a write for ships already
    // owned.
    if (info->have != 1) {
      info->have = 1;
      info->save();
    }
    engine::Ref<engine::GameObject> copy = engine::Instantiate(*button);
    // The name is set before the class copies are made, since CopyInto takes it from its source.
    copy->name(ButtonName(info->level, n));
    if (ship_list_all) {
      copy->transform().SetParent(&ship_list_all->transform(), false);
      copy->transform().localPosition(engine::Vector3(0.f));
      copy->transform().localScale(engine::Vector3(1.f));
    }
    SetNum(copy, n);
    Redraw(copy);
    engine::Ref<engine::GameObject> last_copy = copy;
    if (level_ship_list) last_copy = CopyInto(copy, level_ship_list, true, false);
    // The next copy is made from the latest one, and the tests below are independent: a key that
    // matches two of them gets a button in both lists.
    auto into = [&](const engine::Ref<UITable>& list) {
      if (list) last_copy = CopyInto(last_copy, list, false, false);
    };
    if (lobby::Has(key, "ca")) into(ship_list_ca);
    if (lobby::Has(key, "dd")) into(ship_list_dd);
    if (lobby::Has(key, "bb") || lobby::Has(key, "sp")) into(ship_list_bb);
    Redraw(last_copy);
  }
  // The layout is requested once per list, after the last key, rather than for each button.
  for (const auto* list : {&ship_list_all, &ship_list_ca, &ship_list_dd, &ship_list_bb, &level_ship_list}) Relayout(*list);
}

// Adds one bought ship without a rebuild: it returns to the "all" tab, extends the stored list,
// makes the ship the current one and puts a button into the lists that fit its key. The key
// ship_names[0] is left out.
void MainButton::add_ship(const std::string& key) {
  if (key == ship_names[0]) return;
  MyEnvironment& env = *environment;
  Korvel::Info::ShipInfo* info = env.getShip(key);
  auto number = chuans.find(key);
  if (!info || number == chuans.end()) {
    Dev::Log::E("MainButton.add_ship: \"" + key + "\" is not a ship key; it is skipped");
    return;
  }
  if (!button) {
    Dev::Log::E("MainButton.add_ship: the scene gives no ship-list button template");
    return;
  }
  // The old tab gets its plain sprite back before list_bu is overwritten; afterwards the reference
  // to it would be gone.
  ShowTabSprite(list_bu, "filter_all");
  list_bu = list_all_bu;
  ShowTabSprite(list_bu, "guangxiao_all");
  // The panels are switched only while the tabs are on screen. Elsewhere the changed list_bu is
  // enough, because on() restores the selected tab's list with the main page.
  if (list_all_bu && list_all_bu->gameObject().activeInHierarchy()) {
    PanelOn(ship_list_all);
    PanelOff(ship_list_ca);
    PanelOff(ship_list_dd);
    PanelOff(ship_list_bb);
  }
  Zb::Qn::Singleton<FlurryLogger>::Instance().Ship_Purchase(key);
  engine::Ref<engine::GameObject> copy = engine::Instantiate(*button);
  copy->SetActive(true);
  FileUtils& file = FileUtils::getInstance();
  const std::optional<std::string> stored = file.ReadFile("ship_list");
  if (info->have != 1) {
    info->have = 1;
    info->save();
  }
  // A stored "a,b" with key "c" becomes "a,b,c"; a missing or empty entry becomes just "c",
  // without a leading comma. The separator must match the one refresh writes.
  file.WriteFile("ship_list", stored && !stored->empty() ? *stored + "," + key : key);
  const int n = number->second;
  copy->name(ButtonName(info->level, n));
  env.Ship(n);
  SetNum(copy, n);
  if (ship_list_all) {
    copy->transform().SetParent(&ship_list_all->transform(), false);
    copy->transform().localScale(engine::Vector3(1.f));
    copy->transform().localPosition(engine::Vector3(0.f));
    Relayout(ship_list_all);
  }
  Redraw(copy);
  if (ship_list_all) {
    if (now == MainUIStatus::MainPage)
      ship_list_all->gameObject().SetActive(true);
    else
      copy->SetActive(false);
  }
  InvisibleLayout(*this, ship_list_all);
  engine::Ref<engine::GameObject> last_copy = copy;
  if (level_ship_list) {
    // The source may have been switched off just above when the menu is not on the main page, so
    // the copy is activated again with its children.
    last_copy = CopyInto(last_copy, level_ship_list, true, false);
    Relayout(level_ship_list);
    InvisibleLayout(*this, level_ship_list);
    last_copy->transform().localPosition(engine::Vector3(0.f));
  }
  if (ship_list_ca && lobby::Has(key, "ca")) {
    // The hidden state is tested before on() shows the list, for the same reason as in
    // InvisibleLayout.
    if (!ship_list_ca->gameObject().activeSelf()) {
      if (engine::Transform* parent = ship_list_ca->transform().parent())
        if (auto panel = parent->gameObject().GetComponent<ui::Panel>()) panel->alpha(0.f);
    }
    last_copy = CopyInto(last_copy, ship_list_ca, true, false);
    on(engine::Ref<engine::GameObject>(&ship_list_ca->gameObject()));
    Relayout(ship_list_ca);
    last_copy->transform().localPosition(engine::Vector3(0.f));
  }
  // The "bb" list also takes the "sp" keys, the same grouping as in refresh.
  for (const auto& [list, match] : {std::pair{ship_list_dd, lobby::Has(key, "dd")},
                                    std::pair{ship_list_bb, lobby::Has(key, "bb") || lobby::Has(key, "sp")}}) {
    if (!list || !match) continue;
    on(engine::Ref<engine::GameObject>(&list->gameObject()));
    last_copy = CopyInto(last_copy, list, true, false);
    Relayout(list);
    last_copy->transform().localPosition(engine::Vector3(0.f));
  }
}

engine::Ref<engine::GameObject> MainButton::getShip(int num) {
  auto it = shop_ships.find(num);
  // An entry whose reference has become empty counts as missing and is loaded again;
  // insert_or_assign below then replaces it, where a plain insert would keep the empty one.
  if (it == shop_ships.end() || !it->second) {
    engine::Ref<engine::GameObject> tpl = engine::Resources::Load("Ship_Show/" + std::to_string(num));
    if (!tpl) {
      Dev::Log::E("MainButton.getShip: there is no preview \"Ship_Show/" + std::to_string(num) + "\"");
      return {};
    }
    it = shop_ships.insert_or_assign(num, engine::Instantiate(*tpl)).first;
  }
  // ShipChange switches the previous preview off but leaves it in the cache, so a cached one may
  // come back hidden.
  if (!it->second->activeSelf()) GameObjectExtension::SetActiveRecursive(it->second, true);
  return it->second;
}

// The argument is not used: the number comes from the environment, which must hold the new ship
// before the call. The old preview goes off first, so choosing the same ship again hides it and
// getShip shows it once more; the other order would leave it hidden.
void MainButton::ShipChange(int) {
  if (ship) off(ship);
  ship = getShip(environment->Ship());
  if (!ship || !cm2) return;
  if (auto show = ship->GetComponent<ShipShow>()) cm2->cams = show->cams;
}

// The list's parent is switched, not the list itself, so the list keeps its own active flag. A
// missing list or one without a parent is passed over.
void MainButton::PanelOn(const engine::Ref<UITable>& t) {
  if (t && t->transform().parent()) on(engine::Ref<engine::GameObject>(&t->transform().parent()->gameObject()));
}

void MainButton::PanelOff(const engine::Ref<UITable>& t) {
  if (t && t->transform().parent()) off(engine::Ref<engine::GameObject>(&t->transform().parent()->gameObject()));
}

void MainButton::ChangeTab(engine::GameObject& tab) {
  auto clicked = tab.GetComponent<ui::Button>();
  // A click on the selected tab changes nothing, and neither does a widget without a button.
  if (!clicked || clicked == list_bu) return;
  ShowTabSprite(list_bu, "filter_all");
  list_bu = clicked;
  ShowTabSprite(list_bu, "guangxiao_all");
  ShowList(tab.name());
}

// The ending of the name picks the list: "main_filter_ca" hides the panels of "all", "bb" and "dd"
// and then shows that of "ca". A name with none of the four endings leaves the panels as they are.
void MainButton::ShowList(std::string_view name) {
  const std::pair<const char*, engine::Ref<UITable>*> lists[] = {
      {"ca", &ship_list_ca}, {"all", &ship_list_all}, {"bb", &ship_list_bb}, {"dd", &ship_list_dd}};
  for (const auto& [ending, list] : lists) {
    if (!lobby::Ends(name, ending)) continue;
    for (const auto& [other, other_list] : lists)
      if (other_list != list) PanelOff(*other_list);
    PanelOn(*list);
    return;
  }
}
