/*
 * Keeps the mission page in step with the mission and chapter held in MyEnvironment, the state its
 * panels share. The items, the chapter arrows and the detail panel subscribe to onLevelChange and
 * redraw from MyEnvironment in the handler; a click on an item only sets the level there and
 * leaves the drawing to the handlers. Each subscription lasts from its panel's setup to OnDestroy,
 * so a hidden panel stays subscribed. The online lock and the tutorial hint subscribe to nothing
 * and read the player state when they are asked.
 */
#include "lobby/mission_choice.h"

#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/task_info.h"
#include "core/dev.h"
#include "core/game_object_extension.h"
#include "engine/engine.h"
#include "lobby/name_walk.h"

using Korvel::Constant::MyEnvironment;
using Korvel::Info::LevelInfo;
using lobby::Has;

// --- NGUILevelItem ---

NGUILevelItem::NGUILevelItem(const NGUILevelItem& other)
    : engine::Component(other), num(other.num), level(other.level), level_button(other.level_button),
      lock_panel(other.lock_panel), level_star1_on(other.level_star1_on), level_star2_on(other.level_star2_on),
      level_star3_on(other.level_star3_on), level_chosen(other.level_chosen), level_id(other.level_id) {}

// Children are visited before the item itself, so if the item's own name also matches a text, its
// own widget replaces the one found below. "lock_panel" must be the whole name; the other texts
// may be any part of it.
void NGUILevelItem::Awake() {
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (n == "lock_panel") lock_panel = lobby::Self(go);
    if (Has(n, "level_star1_on")) level_star1_on = lobby::Self(go);
    if (Has(n, "level_star2_on")) level_star2_on = lobby::Self(go);
    if (Has(n, "level_star3_on")) level_star3_on = lobby::Self(go);
    if (Has(n, "level_chosen")) level_chosen = lobby::Self(go);
    if (Has(n, "level_id")) level_id = go.GetComponent<ui::Label>();
    if (Has(n, "level_button")) level_button = go.GetComponent<ui::Sprite>();
  });
  num = Korvel::Constant::MyUtil::getNum(gameObject().name());
  en = &MyEnvironment::GetInstance();
  // The handler holds a Ref instead of the bare pointer, so a call that arrives after the item is
  // gone does nothing.
  engine::Ref<NGUILevelItem> self(this);
  token_.value = en->onLevelChange.add([self](int ll) {
    if (self) self->onLevelChange(ll);
  });
}

// en is set in Awake; an item destroyed before that has no subscription to remove.
void NGUILevelItem::OnDestroy() {
  if (en) en->onLevelChange.remove(token_.value);
}

// Awake subscribes but draws nothing, so this is what fills the item when it is first shown.
void NGUILevelItem::OnEnable() {
  if (en) onLevelChange(en->Level());
}

// Redraws for the chapter in en->scene; ll, the current mission, serves only to light the chosen
// mark.
void NGUILevelItem::onLevelChange(int ll) {
  // Chapters count from 0 and items from 1: item 3 of chapter 2 shows mission 3 + 4 * 2 = 11,
  // labelled "MISSION 3 - 3".
  level = num + 4 * en->scene;
  // A failed lookup also clears info, which makes click() do nothing until a later redraw finds a
  // mission.
  info = en->getLevel(level);
  if (!info) {
    Dev::Log::E("NGUILevelItem " + gameObject().name() + ": there is no mission " + std::to_string(level));
    return;
  }
  GameObjectExtension::SetActiveRecursive(lock_panel, info->have == 0);
  // stars is a count, so the marks fill from the left: 2 lights the first two, whichever tasks
  // earned them. The detail panel shows each task's own flag instead.
  lobby::SetActive(level_star1_on, info->stars > 0);
  lobby::SetActive(level_star2_on, info->stars > 1);
  lobby::SetActive(level_star3_on, info->stars > 2);
  if (level_id) level_id->text("MISSION " + std::to_string(en->scene + 1) + " - " + std::to_string(num));
  lobby::SetActive(level_chosen, ll == level);
  if (level_button) level_button->spriteName("mission_panel_0" + info->changjing);
}

void NGUILevelItem::click() {
  if (info) en->Level(level);
}

// --- NGUILevelPanel ---

void NGUILevelPanel::OnEnable() {
  // Subscribing on every show would overwrite token_, and OnDestroy could then remove only the
  // last subscription.
  if (enabled_once_) return;
  enabled_once_ = true;
  en = &MyEnvironment::GetInstance();
  // The disabled colour is set before the first isEnabled(false) below, so an arrow switched off
  // at once already has it.
  for (auto* arrow : {&left, &right})
    if (*arrow) (*arrow)->disabledColor = engine::Color(0.f, 0.f, 0.f, 1.f);
  scene = en->scene;
  // Chapters run from 0 to 9; at either end the arrow leading further is off.
  if (scene == 0 && left) left->isEnabled(false);
  if (scene == 9 && right) right->isEnabled(false);
  engine::Ref<NGUILevelPanel> self(this);
  token_.value = en->onLevelChange.add([self](int ll) {
    if (self) self->onLevelChange(ll);
  });
}

void NGUILevelPanel::OnDestroy() {
  if (en) en->onLevelChange.remove(token_.value);
}

// Here scene is still the chapter drawn last and en->scene the new one. Moving from 0 to 1
// switches the left arrow back on; moving from 8 to 9 switches the right one off.
void NGUILevelPanel::onLevelChange(int) {
  // Choosing another mission in the same chapter leaves the arrows alone.
  if (en->scene == scene) return;
  if (scene == 0 && left) left->isEnabled(true);
  if (scene == 9 && right) right->isEnabled(true);
  if (en->scene == 0 && left) left->isEnabled(false);
  if (en->scene == 9 && right) right->isEnabled(false);
  // Stored last, because the tests above compare the old chapter with the new one.
  scene = en->scene;
}

// --- NGUILevelRightPanel ---

NGUILevelRightPanel::NGUILevelRightPanel(const NGUILevelRightPanel& other)
    : engine::Component(other), level(other.level), mission_info_txt(other.mission_info_txt),
      shipinfo_title_txt(other.shipinfo_title_txt), task1_txt(other.task1_txt), task2_txt(other.task2_txt),
      task3_txt(other.task3_txt), money1_txt(other.money1_txt), money2_txt(other.money2_txt),
      mission_ship_info(other.mission_ship_info), mission_start_button(other.mission_start_button),
      level_star1_on(other.level_star1_on), level_star2_on(other.level_star2_on), level_star3_on(other.level_star3_on),
      change_ship(other.change_ship) {}

void NGUILevelRightPanel::Awake() {
  en = &MyEnvironment::GetInstance();
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    const std::pair<const char*, engine::Ref<ui::Label>*> labels[] = {
        {"mission_info_txt", &mission_info_txt}, {"task1_txt", &task1_txt},  {"task2_txt", &task2_txt},
        {"task3_txt", &task3_txt},               {"shipinfo_title_txt", &shipinfo_title_txt},
        {"money1_txt", &money1_txt},             {"money2_txt", &money2_txt}};
    // Each label is tested by part of its name and a match is assigned at once, so an object that
    // matches without having a Label clears an earlier find.
    for (const auto& [part, label] : labels)
      if (Has(n, part)) *label = go.GetComponent<ui::Label>();
    if (Has(n, "mission_ship_info")) mission_ship_info = go.GetComponent<ui::Sprite>();
    if (Has(n, "mission_start_button")) mission_start_button = go.GetComponent<ui::Sprite>();
    if (Has(n, "level_star1_on")) level_star1_on = lobby::Self(go);
    if (Has(n, "level_star2_on")) level_star2_on = lobby::Self(go);
    if (Has(n, "level_star3_on")) level_star3_on = lobby::Self(go);
    if (Has(n, "change_ship")) change_ship = lobby::Self(go);
  });
  engine::Ref<NGUILevelRightPanel> self(this);
  level_token_.value = en->onLevelChange.add([self](int l) {
    if (self) self->onLevelChange(l);
  });
  ship_token_.value = en->onshipchange.add([self](int n) {
    if (self) self->OnShipChange(n);
  });
  // Draws the current mission right away, since a new subscriber has not seen earlier
  // announcements. The widgets must be bound by then.
  onLevelChange(en->Level());
}

void NGUILevelRightPanel::OnDestroy() {
  if (!en) return;
  en->onLevelChange.remove(level_token_.value);
  en->onshipchange.remove(ship_token_.value);
}

void NGUILevelRightPanel::onLevelChange(int l) {
  if (l == level) return;
  // The mission is read from MyEnvironment, not looked up by l.
  info = en->getLevel();
  if (!info) {
    Dev::Log::E("NGUILevelRightPanel: there is no mission " + std::to_string(en->Level()));
    return;
  }
  if (money1_txt) money1_txt->text("X" + std::to_string(info->cash));
  if (money2_txt) money2_txt->text("X1");
  if (mission_info_txt) mission_info_txt->text(info->info);
  if (shipinfo_title_txt) shipinfo_title_txt->text(info->title);
  // An empty ship name means the mission is sailed with the player's own ship, so the change
  // button is offered. A named ship is fixed by the mission and the button is hidden.
  if (info->ship.empty()) {
    if (Korvel::Info::ShipInfo* s = en->getShip(); s && mission_ship_info) mission_ship_info->spriteName(s->icon);
    lobby::SetActive(change_ship, true);
  } else {
    if (Korvel::Info::ShipAlone* a = en->getAloneShip(info->ship); a && mission_ship_info)
      mission_ship_info->spriteName(a->icon);
    lobby::SetActive(change_ship, false);
  }
  // The binding holds the object's Sprite; the Button is fetched from the same object, and start
  // is enabled only for a mission with have equal to 1.
  if (mission_start_button)
    if (auto b = mission_start_button->GetComponent<ui::Button>()) b->isEnabled(info->have == 1);
  lobby::SetActive(level_star1_on, info->star_1 == 1);
  lobby::SetActive(level_star2_on, info->star_2 == 1);
  lobby::SetActive(level_star3_on, info->star_3 == 1);
  const std::pair<const std::string*, engine::Ref<ui::Label>*> tasks[] = {
      {&info->task_1, &task1_txt}, {&info->task_2, &task2_txt}, {&info->task_3, &task3_txt}};
  // A task key that is not found leaves the label's previous text.
  for (const auto& [key, label] : tasks)
    if (*label)
      if (Korvel::Info::TaskInfo* t = en->getTask(*key)) (*label)->text(t->description);
}

// Reads the star flags again on each show, as a battle may have changed them since the last draw.
// Texts and icon are left to the event handlers.
void NGUILevelRightPanel::OnEnable() {
  if (!info) return;
  lobby::SetActive(change_ship, info->ship.empty());
  lobby::SetActive(level_star1_on, info->star_1 == 1);
  lobby::SetActive(level_star2_on, info->star_2 == 1);
  lobby::SetActive(level_star3_on, info->star_3 == 1);
}

// Only a mission without a fixed ship follows the player's choice; otherwise the icon keeps
// showing the mission's ship.
void NGUILevelRightPanel::OnShipChange(int) {
  if (!info || !info->ship.empty() || !mission_ship_info) return;
  if (Korvel::Info::ShipInfo* s = en->getShip()) mission_ship_info->spriteName(s->icon);
}

// --- PVPLock, NGUIFreshmanBattle ---

void PVPLock::OnEnable() {
  // Checked on each enable, so a lock already on screen stays until it is next enabled. Destroying
  // the object removes the lock with everything below it.
  LevelInfo* four = Korvel::Constant::MyEnvironment::GetInstance().getLevel(4);
  if (four && four->complete == 1) engine::Destroy(gameObject());
}

bool NGUIFreshmanBattle::Due() const { return en->Freshman(); }
