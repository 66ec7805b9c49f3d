/*
 * Draws the upgrade page from MyEnvironment and keeps it current through two announcements:
 * onsystemchange with the chosen system, and the OnShipUpgrade event. Tabs, system panel and stat
 * bars find their parts by object name in Awake and then subscribe through Listen. A click on a
 * tab only hands its number to ChosedSystem; the drawing happens in the onsystemchange handlers.
 * Redraws read the grade again from the selected ship, with systems numbered 0 to 3. The left
 * panel reads the ship when it is enabled, and the main-page hints stand apart, deciding at each
 * enable whether they stay.
 */
#include "lobby/upgrade_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/upgrade.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "net/event.h"
#include "ui/button.h"

using Korvel::Constant::MyEnvironment;
using Korvel::Info::ShipInfo;
using lobby::Has;

namespace {

// The selected ship's grade in a system; none (logged) when there is no such ship or system.
std::optional<int> Grade(MyEnvironment& env, int system) {
  ShipInfo* s = env.getShip();
  // The range is tested before the cast below, because a system of -1 would turn into a huge
  // index.
  if (!s || system < 0 || system > 3) {
    Dev::Log::E("upgrade page: no grade of system " + std::to_string(system) + " for ship " + std::to_string(env.Ship()));
    return std::nullopt;
  }
  return s->ship_level[static_cast<std::size_t>(system)];
}

}  // namespace

// --- UpgradeListener ---

void UpgradeListener::Listen(bool system, const char* owner) {
  // en is null until this runs from Awake, so the handlers test it first. The copy constructor
  // leaves out en and token_, so a copied component needs its own Listen.
  en = &MyEnvironment::GetInstance();
  if (system) {
    engine::Ref<UpgradeListener> self(this);
    // The lambda holds a Ref and tests it at each announcement, so a component that is gone is
    // passed over. The token is what OnDestroy needs to end this subscription.
    token_.value = en->onsystemchange.add([self](int n) {
      if (self) self->onsystemchange(n);
    });
  }
  net::Event::registerOut("OnShipUpgrade", {this, owner}, "OnShipUpgrade", [this] { OnShipUpgrade(); });
}

void UpgradeListener::OnDestroy() {
  if (en) en->onsystemchange.remove(token_.value);
  net::Event::deregisterOut(this);
}

// --- NGUIUpgradeItem ---

void NGUIUpgradeItem::Awake() {
  // The walk starts at the parent, so the marks may be siblings of the tab as well as its
  // children. If several names match, the one visited last is kept.
  engine::Transform* parent = transform().parent();
  lobby::Walk(parent ? parent->gameObject() : gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    if (Has(go.name(), "max")) max = lobby::Self(go);
    if (Has(go.name(), "chosed")) chosed = lobby::Self(go);
    if (Has(go.name(), "arrow")) arrow = lobby::Self(go);
  });
  Listen(true, "NGUIUpgradeItem");
}

bool NGUIUpgradeItem::OnMessage(std::string_view method, const engine::Value&) {
  if (method != "OnClick") return false;
  OnClick();
  return true;
}

void NGUIUpgradeItem::OnClick() {
  if (en) en->ChosedSystem(num);
}

void NGUIUpgradeItem::onsystemchange(int n) { lobby::SetActive(chosed, n == num); }

// The grade is stored even while the tab is inactive, but the marks are touched only when it is
// active; OnEnable calls this again to catch up.
void NGUIUpgradeItem::OnShipUpgrade() {
  if (destroying() || !en) return;
  const std::optional<int> g = Grade(*en, num);
  if (!g) return;
  grade = *g;
  if (!gameObject().activeInHierarchy()) return;
  onsystemchange(en->ChosedSystem());
  // The two tests are complementary: grade 3 still shows the arrow, grade 4 shows max instead.
  lobby::SetActive(max, grade > 3);
  lobby::SetActive(arrow, grade < 4);
}

// --- NGUIUpgradeLeftPanel ---

void NGUIUpgradeLeftPanel::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) { marks.Bind(go); });
  // No system subscription, since this panel shows only the ship's name, class and level; the call
  // is still needed because it sets en for OnEnable.
  Listen(false, "NGUIUpgradeLeftPanel");
}

void NGUIUpgradeLeftPanel::OnEnable() {
  ship = en ? en->getShip() : nullptr;
  if (!ship) return;
  if (marks.ship_name) marks.ship_name->text(ship->name);
  marks.ShowClass(ship->key, false);
  marks.ShowLevel(ship->level, false);
}

// --- NGUIUpgradeRightPanel ---

void NGUIUpgradeRightPanel::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (n == "on") {
      engine::Transform* parent = go.transform().parent();
      // The pip objects share the name "on", so the number in the parent's name tells them apart:
      // 3 fills upgrade_stats[2]. Without a parent the number is 0, which is logged and leaves the
      // array alone.
      const int p = parent ? Korvel::Constant::MyUtil::getNum(parent->gameObject().name()) : 0;
      if (p >= 1 && p <= static_cast<int>(upgrade_stats.size()))
        upgrade_stats[static_cast<std::size_t>(p - 1)] = lobby::Self(go);
      else
        Dev::Log::E("NGUIUpgradeRightPanel: the pip under " + (parent ? parent->gameObject().name() : n) + " has no number 1 to 5");
    }
    if (n == "upgrade_button") upgrade_button = go.GetComponent<ui::Sprite>();
    if (Has(n, "upgrade_info_txt")) upgrade_info_txt = go.GetComponent<ui::Label>();
    if (Has(n, "upgrade_type_txt")) upgrade_type_txt = go.GetComponent<ui::Label>();
    if (Has(n, "upgrade_money_txt")) upgrade_money_txt = go.GetComponent<ui::Label>();
  });
  Listen(true, "NGUIUpgradeRightPanel");
  if (upgrade_button)
    if (auto b = upgrade_button->GetComponent<ui::Button>()) b->disabledColor = engine::Color(0.f, 0.f, 0.f, 1.f);
}

void NGUIUpgradeRightPanel::OnShipUpgrade() {
  if (gameObject().activeInHierarchy() && en) Redraw(en->ChosedSystem());
}

void NGUIUpgradeRightPanel::Redraw(int n) {
  engine::Log::Debug("lobby", "upgrade page: system " + std::to_string(n));
  if (!en) return;
  const std::optional<int> g = Grade(*en, n);
  if (!g) return;
  grade = *g;
  // Not null here, because Grade has already returned nothing for a missing ship.
  ShipInfo* s = en->getShip();
  // The comparison includes the grade itself, so grade 0 lights one pip and grade 4 lights all
  // five.
  for (int i = 0; i < static_cast<int>(upgrade_stats.size()); ++i) lobby::SetActive(upgrade_stats[static_cast<std::size_t>(i)], i <= grade);
  auto button = upgrade_button ? upgrade_button->GetComponent<ui::Button>() : engine::Ref<ui::Button>();
  if (grade < 4) {
    if (button) button->isEnabled(true);
    // The entry at index grade is the price of the next step, so grade 2 shows up_price_list[2]. A
    // list too short for the grade gives an empty text instead of a read past its end.
    const bool priced = grade >= 0 && static_cast<std::size_t>(grade) < s->up_price_list.size();
    if (upgrade_money_txt) upgrade_money_txt->text(priced ? std::to_string(s->up_price_list[static_cast<std::size_t>(grade)]) : "");
  } else {
    if (button) button->isEnabled(false);
    if (upgrade_money_txt) upgrade_money_txt->text("Max");
  }
  if (Korvel::Info::Upgrade* u = en->getUpgrade()) {
    if (upgrade_type_txt) upgrade_type_txt->text(u->upgrade_name);
    if (upgrade_info_txt) upgrade_info_txt->text(u->upgrade_info);
  }
  if (n >= 0 && n <= 3) {
    // The order of this array is the system numbering: 0 weapon, 1 armor, 2 engine, 3 fire.
    // Reordering it would show the wrong picture.
    const engine::Ref<engine::GameObject>* pictures[] = {&weapon, &armor, &engine, &fire};
    for (int i = 0; i < 4; ++i) lobby::SetActive(*pictures[i], i == n);
  }
}

// --- NGUIUpgradePogressBar ---

void NGUIUpgradePogressBar::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "progress_2")) ps2 = go.GetComponent<ui::Stretch>();
    if (Has(n, "progress_1")) ps1 = go.GetComponent<ui::Stretch>();
    if (n == "shengji") shengji = lobby::Self(go);
    if (Has(n, "num_txt")) num_text = go.GetComponent<ui::Label>();
    if (Has(n, "zengfu_txt")) zengfu_txt = go.GetComponent<ui::Label>();
  });
  Listen(true, "NGUIUpgradePogressBar");
}

void NGUIUpgradePogressBar::OnShipUpgrade() {
  if (gameObject().activeInHierarchy() && en) change(en->ChosedSystem());
}

void NGUIUpgradePogressBar::change(int n) {
  if (!en) return;
  ship = en->getShip();
  // A negative result means the stat belongs to no system; both percentages then stay 0 and the
  // bar is drawn empty.
  const int system = StatSystem(type);
  float a = 0.f, b = 0.f;
  if (ship && system >= 0) {
    const int g = ship->ship_level[static_cast<std::size_t>(system)];
    a = StatPercent(*ship, type, g);
    // Only bars of the chosen system get a preview, and only up to grade 3, as there is no grade 5
    // to look up. A b of 0 means no preview.
    if (n == system && g <= 3) b = StatPercent(*ship, type, g + 1);
  }
  if (num_text) num_text->text(std::to_string(static_cast<long long>(std::floor(a))));
  SetRelativeWidth(ps1, a / 100.f);
  if (b > 0.f) {
    UIButtonListenner::on(shengji);
    // With a = 40.7 and b = 45.2 the label num_text shows 40, the gain shows 4 and the bars are
    // 0.407 and 0.452 wide. A gain below one percent, such as 0.4, shows as 1 rather than 0.
    if (zengfu_txt) zengfu_txt->text(std::to_string(std::max(1LL, static_cast<long long>(std::floor(b - a)))));
    SetRelativeWidth(ps2, b / 100.f);
  } else {
    UIButtonListenner::off(shengji);
  }
}

// --- Main-page hints ---

void MainPageHint::OnEnable() {
  en = &MyEnvironment::GetInstance();
  // Tested at each enable, before the one-time setup, because the answer can change while the page
  // is away. en has to be set first, since Due may read it.
  if (!Due()) {
    engine::Destroy(gameObject());
    return;
  }
  if (enabled_once_) return;
  enabled_once_ = true;
  ui = MainButton::instance;
  sp = GetComponent<ui::Widget>();
}

void MainPageHint::Update() {
  if (!sp || !ui) return;
  // Alpha hides the hint instead of deactivating it, so Update keeps running and can show it
  // again.
  const float want = ui->now == MainUIStatus::MainPage ? 1.f : 0.f;
  if (sp->alpha() != want) sp->alpha(want);
}

bool NGUIFreshmanUpgrade::Due() const { return !en->Freshman() && en->upgrade; }
