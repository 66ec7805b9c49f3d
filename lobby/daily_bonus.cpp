/*
 * Copies the account's claim flag and day into the player state and draws the daily page from it.
 * The panel picks the day 7 reward when it is enabled, while each item finds its children once and
 * then redraws after every enable. Drawing waits for LateUpdate, and the "onDaily" and
 * "onGetDaily" events redraw active items directly in between.
 */
#include "lobby/daily_bonus.h"

#include <string>

#include "content/daily_reward.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "core/ui_button_listenner.h"
#include "engine/physics.h"
#include "lobby/lobby_link.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "online/online_link.h"
#include "net/event.h"

using Korvel::Constant::MyEnvironment;
using lobby::Has;

namespace {

// The account's claim flag and day into the player state, when the account is there.
void CopyDaily(MyEnvironment& env) {
  net::Entity* account = lobby::LobbyAccount();
  // Without an account the player state keeps its previous values.
  if (!account) return;
  env.daily = lobby::AccountDaily(*account);
  env.daily_day = lobby::AccountDailyDay(*account);
}

}  // namespace

// --- DailyPanel ---

void DailyPanel::Awake() {
  en = &MyEnvironment::GetInstance();
  net::Event::registerOut("onGetDaily", net::Owner{this, "DailyPanel"}, "onGetDaily", [this] { onGetDaily(); });
}

void DailyPanel::OnEnable() {
  UIButtonListenner::off(gold_bonus);
  UIButtonListenner::off(ship_bonus);
  MainButton* menu = MainButton::instance.get();
  // Both rewards were switched off above, so leaving here shows neither.
  if (!menu || menu->start_time < 1.f || !en) return;
  CopyDaily(*en);
  if (en->daily_day != 7) en->GetDailyBonus_Ship(false);
  Korvel::Info::ShipInfo* ship = en->getShip("ship_dd_01");
  // A ship that is not found counts as not owned and shows the ship reward. An owned ship gives
  // way to gold unless GetDailyBonus_Ship() still answers true.
  const bool owned = ship && ship->have == 1;
  UIButtonListenner::on(!owned || en->GetDailyBonus_Ship() ? ship_bonus : gold_bonus);
}

void DailyPanel::OnDestroy() { net::Event::deregisterOut(this); }

void DailyPanel::onGetDaily() {
  if (en) CopyDaily(*en);
}

// --- NGUIDailyItem ---

void NGUIDailyItem::OnEnable() {
  // OnEnable runs each time the page opens; the guard keeps the events from being registered
  // again.
  if (!bound_) {
    bound_ = true;
    // The checks are independent, so one object may fill several fields, and a later match
    // replaces an earlier one.
    lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& g) {
      const std::string& n = g.name();
      if (Has(n, "get_daily_bonus")) get_daily_bonus = lobby::Self(g);
      if (Has(n, "zhedang")) zhedang = lobby::Self(g);
      if (Has(n, "meiritexiao")) meiritexiao = lobby::Self(g);
      if (Has(n, "item")) item = g.GetComponent<ui::Sprite>();
      if (Has(n, "done")) daily_day1_done = lobby::Self(g);
      if (Has(n, "count_txt")) count_txt = g.GetComponent<ui::Label>();
    });
    // The day comes from the object's name: "bonus_day_3" is day 3.
    num = Korvel::Constant::MyUtil::getNum(gameObject().name());
    en = &MyEnvironment::GetInstance();
    const net::Owner owner{this, "NGUIDailyItem"};
    net::Event::registerOut("onGetDaily", owner, "onGetDaily", [this] { onGetDaily(); });
    net::Event::registerOut("onDaily", owner, "onDaily", [this](std::int32_t day) { onDaily(day); });
    dr = en->getDailyReward(num);
    if (dr && count_txt) count_txt->text(std::to_string(dr->buck != 0 ? dr->buck : dr->cash));
  }
  go = true;
}

void NGUIDailyItem::LateUpdate() {
  if (!go || !en) return;
  // Cleared at once so that one enable causes one redraw.
  go = false;
  if (en->daily) {
    Claimable();
    return;
  }
  Clickable(false);
  // With day 4 next, items 1 to 3 are covered. Day 1 with nothing to claim means the week has just
  // been completed, and since no number is below 1 it needs its own test to cover all items.
  if (num < en->daily_day || en->daily_day == 1) {
    Done(true);
    UIButtonListenner::off(meiritexiao);
  }
}

void NGUIDailyItem::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIDailyItem::onDaily(int) {
  // An inactive item can skip the event because enabling it redraws it from the player state.
  if (gameObject().activeInHierarchy()) Claimable();
}

void NGUIDailyItem::onGetDaily() {
  if (gameObject().activeInHierarchy()) Claimed();
}

// With daily_day 3, item 2 is covered, item 3 glows and takes touches, and item 4 has neither glow
// nor cover.
void NGUIDailyItem::Claimable() {
  if (!en) return;
  const int d = en->daily_day;
  const bool today = num == d;
  Clickable(today);
  if (today) UIButtonListenner::on(meiritexiao);
  else UIButtonListenner::off(meiritexiao);
  Done(num < d);
}

void NGUIDailyItem::Claimed() {
  if (!en) return;
  Clickable(false);
  UIButtonListenner::off(meiritexiao);
  const int d = en->daily_day;
  if (num < d || d == 1) Done(true);
}

// Only the collider is switched, so the button stays visible but receives no touches.
void NGUIDailyItem::Clickable(bool on) {
  if (!get_daily_bonus) return;
  if (auto c = get_daily_bonus->GetComponent<engine::Collider>()) c->enabled(on);
}

void NGUIDailyItem::Done(bool shown) {
  if (shown) {
    UIButtonListenner::on(zhedang);
    UIButtonListenner::on(daily_day1_done);
  } else {
    UIButtonListenner::off(zhedang);
    UIButtonListenner::off(daily_day1_done);
  }
}
