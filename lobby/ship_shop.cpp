/*
 * Shows the ships for sale and the details of the one picked. A click on a list item stores its
 * ship number in the environment's shop_ship; the detail panels and stat bars read that ship
 * through getShopShip when they are enabled, so the choice has to be made before the detail page
 * opens. While the page is open, the add_ship event turns the bottom panel to its owned look. The
 * bars get their values from StatPercent, which picks a list entry by the grade of the matching
 * upgrade system.
 */
#include "lobby/ship_shop.h"

#include <cmath>

#include "content/my_environment.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "net/event.h"

using Korvel::Constant::MyEnvironment;
using Korvel::Info::ShipInfo;
using lobby::Has;

namespace {

// Writes out only when the grade is in the list, so callers must test the result before they use
// the value.
template <class T>
bool At(const std::vector<T>& list, int grade, T& out) {
  if (grade < 0 || static_cast<std::size_t>(grade) >= list.size()) return false;
  out = list[static_cast<std::size_t>(grade)];
  return true;
}

// NAN stands for "no value" and so stays distinct from a real 0 percent; StatPercent turns it into
// a log line and 0.
float Percent(const ShipInfo& s, PogressType kind, int g) {
  int iv = 0;
  float fv = 0.f;
  switch (kind) {
    // Multiplied by 100 as an integer and divided as a float, so fractions survive: a damage of
    // 650 gives 65000 / 1300 = 50.
    case PogressType::Guns: return At(s.gun_maxdmg_list, g, iv) ? static_cast<float>(iv * 100) / NGUIShopPogressBar::Guns : NAN;
    case PogressType::Torpedo: return At(s.yulei_dmg_list, g, iv) ? static_cast<float>(iv * 100) / NGUIShopPogressBar::Torpedo : NAN;
    case PogressType::HP: return At(s.hp_list, g, iv) ? static_cast<float>(iv * 100) / NGUIShopPogressBar::HP : NAN;
    case PogressType::Accuracy:
      // Smaller is better here, so the value is the divisor: an offset of 0.1 gives 0.05 * 100 /
      // 0.1 = 50, and 0.025 gives 200. The test for above 0 comes first to keep a zero out of the
      // division.
      return At(s.offset_list, g, fv) && fv > 0.f ? NGUIShopPogressBar::Accuracy * 100.f / fv : NAN;
    case PogressType::Reload: return At(s.reload_list, g, fv) && fv > 0.f ? NGUIShopPogressBar::Reload * 100.f / fv : NAN;
    case PogressType::FireRange:
      return At(s.attack_distance_list, g, fv) ? fv * 100.f / NGUIShopPogressBar::FireRange : NAN;
    case PogressType::Speed: return At(s.speed_list, g, fv) ? fv * 100.f / NGUIShopPogressBar::Speed : NAN;
    case PogressType::Steering: return At(s.angle_speed_list, g, fv) ? fv * 100.f / NGUIShopPogressBar::Steering : NAN;
  }
  return 0.f;
}

}  // namespace

// The result is also the index into ship_level, so the numbering must match the order of the
// grades there.
int StatSystem(PogressType kind) {
  switch (kind) {
    case PogressType::Guns:
    case PogressType::Torpedo: return 0;
    case PogressType::HP: return 1;
    case PogressType::Speed:
    case PogressType::Steering: return 2;
    case PogressType::Accuracy:
    case PogressType::Reload:
    case PogressType::FireRange: return 3;
  }
  return -1;
}

float StatPercent(const ShipInfo& ship, PogressType kind, int grade) {
  // An unknown kind leaves here without a log line; only a missing or unusable value is logged
  // below.
  if (StatSystem(kind) < 0) return 0.f;
  const float p = Percent(ship, kind, grade);
  if (std::isnan(p)) {
    Dev::Log::E("stat " + std::to_string(static_cast<int>(kind)) + " of " + ship.key + " has no value at grade " +
                std::to_string(grade));
    return 0.f;
  }
  return p;
}

void SetRelativeWidth(const engine::Ref<ui::Stretch>& stretch, float width) {
  if (!stretch) return;
  stretch->relativeSize.x = width;
  stretch->Apply();
}

// --- NGUIShopItem ---

void NGUIShopItem::Awake() {
  // The object's name is the ship key, so renaming the object in the scene cuts the item off from
  // its ship.
  id = gameObject().name();
  en = &MyEnvironment::GetInstance();
  ship = en->getShip(id);
  if (!ship) Dev::Log::E("NGUIShopItem: \"" + id + "\" is not a ship key");
  // dp stays null both without a prerequisite and when its key is not found; Draw tells the two
  // apart by depend_on.
  if (ship && !ship->depend_on.empty()) dp = en->getShip(ship->depend_on);
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    if (Has(go.name(), "arrow"))
      if (auto s = go.GetComponent<ui::Sprite>()) arrow.push_back(s);
    if (Has(go.name(), "owned")) owned = go.GetComponent<ui::Sprite>();
  });
  bg = GetComponent<ui::Sprite>();
  meshs = GetComponentsInChildren<engine::MeshRenderer>(true);
}

void NGUIShopItem::OnEnable() {
  // Draw reads the owned arrow colour from ui, so it runs only once ui has been set further down.
  if (ui) Draw();
  if (enabled_once_) return;
  enabled_once_ = true;
  ui = MainButton::instance;
  if (!ui) return;
  auto it = ui->chuans.find(id);
  if (it != ui->chuans.end() && bg) bg->spriteName(lobby::ShipIcon(it->second));
}

// Three looks follow from ownership: an owned ship gets coloured arrows and its owned sprite; an
// unowned one whose prerequisite is missing gets a black background; an unowned one whose
// prerequisite is owned gets a white background and its meshes. An unowned ship without a
// prerequisite has a white background and no meshes.
void NGUIShopItem::Draw() {
  if (!ship) return;
  const bool have = ship->have == 1;
  for (auto& a : arrow)
    if (a) a->color(have ? ui->arrow : engine::Color::white);
  if (owned) owned->enabled(have);
  const bool prerequisite = !ship->depend_on.empty();
  const bool prerequisite_owned = prerequisite && dp && dp->have == 1;
  if (bg) bg->color(!have && prerequisite && !prerequisite_owned ? engine::Color::black : engine::Color::white);
  for (auto& m : meshs)
    if (m) m->enabled(!have && prerequisite_owned);
}

void NGUIShopItem::click() {
  // Falls back to the menu's instance for an item that has not stored ui yet.
  engine::Ref<MainButton> menu = ui ? ui : MainButton::instance;
  if (!menu) return;
  auto it = menu->chuans.find(id);
  if (it == menu->chuans.end()) {
    Dev::Log::E("NGUIShopItem: \"" + id + "\" is not a ship key; the shop ship stays");
    return;
  }
  // Only the number is stored; no panel is told, they read it when they are next enabled.
  en->shop_ship = it->second;
}

// --- NGUIShopBottomPanel ---

void NGUIShopBottomPanel::Awake() {
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "yinbi_txt")) yinbi_txt = go.GetComponent<ui::Label>();
    if (Has(n, "jinbi_txt")) jinbi_txt = go.GetComponent<ui::Label>();
    if (Has(n, "jinbi_button")) jinbi_button = lobby::Self(go);
    if (Has(n, "yinbi_button")) yinbi_button = lobby::Self(go);
    if (Has(n, "text2")) text2 = lobby::Self(go);
    if (Has(n, "text1")) text1 = lobby::Self(go);
    if (Has(n, "text3")) text3 = lobby::Self(go);
  });
  en = &MyEnvironment::GetInstance();
  // The callback holds a bare this, so OnDestroy has to deregister it under the same owner.
  net::Event::registerOut("add_ship", {this, "NGUIShopBottomPanel"}, "add_ship", [this](const std::string& k) { add_ship(k); });
}

void NGUIShopBottomPanel::OnDestroy() { net::Event::deregisterOut(this); }

// Chooses between three states: owned shows text3 alone; a ship with no prerequisite, or an owned
// one, shows text2 and the buy buttons; a missing prerequisite shows text1 and jinbi_button.
void NGUIShopBottomPanel::OnEnable() {
  ShipInfo* s = en ? en->getShopShip() : nullptr;
  if (!s) return;
  if (s->have == 1) {
    UIButtonListenner::on(text3);
    return;
  }
  UIButtonListenner::off(text3);
  if (jinbi_txt) jinbi_txt->text(std::to_string(s->cost_diamond));
  if (yinbi_txt) yinbi_txt->text(std::to_string(s->cost_cash));
  ShipInfo* dp = s->depend_on.empty() ? nullptr : en->getShip(s->depend_on);
  if (s->depend_on.empty() || (dp && dp->have == 1)) {
    UIButtonListenner::on(text2);
    UIButtonListenner::on(jinbi_button);
    // A cost_cash of exactly 999999 keeps yinbi_button from being switched on, although its label
    // was filled above.
    if (s->cost_cash != 999999) UIButtonListenner::on(yinbi_button);
  } else {
    UIButtonListenner::on(text1);
    UIButtonListenner::on(jinbi_button);
  }
}

// Reacts only when the added ship is the one on display. It hides whatever OnEnable may have shown
// for an unowned ship and ends with text3, as OnEnable does for an owned one.
void NGUIShopBottomPanel::add_ship(const std::string& name) {
  ShipInfo* s = en ? en->getShopShip() : nullptr;
  if (!s || name != s->key) return;
  for (auto* g : {&text1, &text2, &jinbi_button, &yinbi_button}) UIButtonListenner::off(*g);
  UIButtonListenner::on(text3);
}

// --- NGUIShopLeftPanel, NGUIShipRightPanel ---

void NGUIShopLeftPanel::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) { marks.Bind(go); });
  en = &MyEnvironment::GetInstance();
  token_.value = en->onshipchange.add([](int) {});
  net::Event::registerOut("OnShipUpgrade", {this, "NGUIShopLeftPanel"}, "OnShipUpgrade", [] {});
}

void NGUIShopLeftPanel::OnDestroy() {
  if (en) en->onshipchange.remove(token_.value);
  net::Event::deregisterOut(this);
}

void NGUIShopLeftPanel::OnEnable() {
  ShipInfo* s = en ? en->getShopShip() : nullptr;
  if (!s) return;
  // The class is read from the key, not from the ship's type: "ship_bb_02" shows the bb icon.
  marks.ShowClass(s->key, false);
  marks.ShowLevel(s->level, false);
  if (marks.ship_name) marks.ship_name->text(s->name);
}

void NGUIShipRightPanel::Awake() {
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    if (go.name() == "shipinfo_info_txt") shipinfo_info_txt = go.GetComponent<ui::Label>();
  });
  en = &MyEnvironment::GetInstance();
}

void NGUIShipRightPanel::OnEnable() {
  ShipInfo* s = en ? en->getShopShip() : nullptr;
  if (s && shipinfo_info_txt) shipinfo_info_txt->text(s->ship_info);
}

// --- NGUIShopPogressBar ---

void NGUIShopPogressBar::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    if (Has(go.name(), "progress_1")) ps1 = go.GetComponent<ui::Stretch>();
    if (Has(go.name(), "num_txt")) num_text = go.GetComponent<ui::Label>();
  });
}

void NGUIShopPogressBar::change() {
  // Awake does not set en, so it is fetched here on first use, whichever caller comes first.
  if (!en) en = &MyEnvironment::GetInstance();
  ship = en->getShopShip();
  float c = 0.f;
  const int system = StatSystem(type);
  // Without a shop ship c stays 0, which gives an empty bar and the text "0".
  if (ship && system >= 0) c = StatPercent(*ship, type, ship->ship_level[static_cast<std::size_t>(system)]);
  // The number is rounded down but the bar is not: 66.7 reads "66" at a width of 0.667. Nothing
  // clamps c, so a value above 100 makes the bar wider than 1.
  if (num_text) num_text->text(std::to_string(static_cast<long long>(std::floor(c))));
  SetRelativeWidth(ps1, c / 100.f);
}
