/*
 * Keeps the menu's title bar in step with the player state. The first enable draws the values and
 * subscribes to changes; callbacks then update single widgets, while Update polls the connection
 * delay and starts the rolling of the balances. The widget references come from a search by name,
 * which runs once, from whichever of Awake and Change comes first. A previous balance of 0 or more
 * means that a roll is pending, and -1 means none. OnDestroy ends the subscriptions.
 */
#include "lobby/title_bar.h"

#include <algorithm>

#include "content/my_environment.h"
#include "content/my_util.h"
#include "core/file_utils.h"
#include "core/ui_button_listenner.h"
#include "lobby/flag_info_panel.h"
#include "lobby/lobby_link.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "net/event.h"

using Korvel::Constant::MyEnvironment;
using Korvel::Constant::MyUtil;

// Leaves environment, file, the first-enable flag and the token at their defaults. A copy
// therefore subscribes for itself on its own first enable and does not hold the token of its
// source.
NGUIResourcesTitle::NGUIResourcesTitle(const NGUIResourcesTitle& other)
    : engine::Component(other),
      name(other.name),
      money_1(other.money_1),
      money_2(other.money_2),
      energy_count(other.energy_count),
      rank_icon(other.rank_icon),
      flag_icon(other.flag_icon),
      signal_icon(other.signal_icon),
      back(other.back),
      setings(other.setings),
      main_id_info(other.main_id_info),
      found(other.found) {}

std::string NGUIResourcesTitle::RankIcon(std::int32_t score) { return "bg_rank_icon0" + std::to_string(MyUtil::fenji(score)); }

std::int32_t NGUIResourcesTitle::StoredScore() { return lobby::StoredInt("pvp_score", 1000); }

void NGUIResourcesTitle::find() {
  // The flag reads the other way round from its name: true means that the search is still to be
  // done.
  found = false;
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    using lobby::Has;
    if (Has(n, "main_id_info")) main_id_info = lobby::Self(go);
    if (Has(n, "money1_txt")) money_1 = go.GetComponent<NumScroll>();
    if (Has(n, "money2_txt")) money_2 = go.GetComponent<NumScroll>();
    if (Has(n, "name")) name = go.GetComponent<ui::Label>();
    if (Has(n, "back_button")) back = lobby::Self(go);
    if (Has(n, "setting")) setings = lobby::Self(go);
    if (Has(n, "energy_count")) energy_count = go.GetComponent<ui::Sprite>();
    if (Has(n, "rank_icon")) rank_icon = go.GetComponent<ui::Sprite>();
    if (Has(n, "flag_icon")) flag_icon = go.GetComponent<ui::Sprite>();
    if (Has(n, "signal_icon")) signal_icon = go.GetComponent<ui::Sprite>();
  });
}

void NGUIResourcesTitle::Awake() {
  if (found) find();
  file = &FileUtils::getInstance();
}

void NGUIResourcesTitle::OnEnable() {
  // Stands before the guard so that the rank icon follows the stored score on every enable, while
  // the rest below is done once.
  if (rank_icon) rank_icon->spriteName(RankIcon(StoredScore()));
  if (enabled_once_) return;
  enabled_once_ = true;
  environment = &MyEnvironment::GetInstance();
  MyEnvironment& env = *environment;
  engine::Ref<NGUIResourcesTitle> self(this);
  // The token is kept because OnDestroy needs it to remove this callback.
  token_.value = env.onResourcesChange.add([self] {
    if (self) self->refresh();
  });
  // Starts from the previous balance when one is pending, so that Update has a distance to roll.
  // With 500 pending and 300 owned it shows 500 first and rolls to 300 later; with -1 it shows 300
  // at once.
  if (money_1) money_1->setNum(env.last_cash1 >= 0 ? env.last_cash1 : env.Cash_1());
  if (money_2) money_2->setNum(env.last_cash2 >= 0 ? env.last_cash2 : env.Cash_2());
  // An energy of 10 fills the gauge, so 7 gives 0.7.
  if (energy_count) energy_count->fillAmount(static_cast<float>(env.Energy()) / 10.f);
  if (flag_icon) flag_icon->spriteName(NGUIFlagInfoPanel::FlagName(env.Flag()));
  if (name) name->text(env.Name());
  const net::Owner owner{this, "NGUIResourcesTitle"};
  // These handlers capture a bare this, so they must not outlive the component; the owner is what
  // OnDestroy deregisters them by.
  net::Event::registerOut("ChangeName", owner, "ChangeName", [this](const std::string& s) { ChangeName(s); });
  net::Event::registerOut("ChangeFlag", owner, "ChangeFlag", [this](int s) { ChangeFlag(s); });
  net::Event::registerOut("PvpScore", owner, "PvpScore", [this](int s) { PvpScore(s); });
}

void NGUIResourcesTitle::OnDestroy() {
  // The environment is null when the component was never enabled, and then there is no callback to
  // remove.
  if (environment) environment->onResourcesChange.remove(token_.value);
  net::Event::deregisterOut(this);
}

void NGUIResourcesTitle::Change() {
  if (found) find();
  engine::Ref<MainButton> menu = MainButton::instance;
  // Without a menu the bar counts as being on another page and shows the back button.
  const bool main_page = menu && lobby::Shown(menu->main_panel);
  if (main_page) {
    UIButtonListenner::on(setings);
    UIButtonListenner::on(main_id_info);
    UIButtonListenner::off(back);
  } else {
    UIButtonListenner::off(setings);
    UIButtonListenner::off(main_id_info);
    UIButtonListenner::on(back);
  }
}

// Leaves the balances alone, since Update rolls them.
void NGUIResourcesTitle::refresh() {
  if (!environment) return;
  if (name) name->text(environment->Name());
  if (energy_count) energy_count->fillAmount(static_cast<float>(environment->Energy()) / 10.f);
}

void NGUIResourcesTitle::ChangeName(const std::string& s) {
  if (name) name->text(s);
}

void NGUIResourcesTitle::ChangeFlag(int s) {
  if (flag_icon) flag_icon->spriteName(NGUIFlagInfoPanel::FlagName(s));
}

void NGUIResourcesTitle::PvpScore(int pvp) {
  if (rank_icon) rank_icon->spriteName(RankIcon(pvp));
}

void NGUIResourcesTitle::Update() {
  engine::Ref<MainButton> menu = MainButton::instance;
  // Until the menu's start_time reaches 1 nothing is polled, and pending balances stay pending.
  if (!menu || menu->start_time < 1.f || !environment) return;
  MyEnvironment& env = *environment;
  if (signal_icon) {
    const int d = env.network_delay;
    // A negative delay empties the gauge and leaves its colour alone. The limits belong to the
    // worse step: 499 is still full and green, 500 is yellow at 0.58, and 800 is red at 0.28.
    if (d < 0) {
      signal_icon->fillAmount(0.f);
    } else if (d < 500) {
      signal_icon->fillAmount(1.f);
      signal_icon->color(engine::Color(0.f, 1.f, 0.f, 1.f));
    } else if (d < 800) {
      signal_icon->fillAmount(0.58f);
      signal_icon->color(engine::Color(1.f, 0.92156863f, 0.015686275f, 1.f));
    } else {
      signal_icon->fillAmount(0.28f);
      signal_icon->color(engine::Color(1.f, 0.f, 0.f, 1.f));
    }
  }
  // Resetting to -1 makes each change start one roll instead of one per frame. It happens even
  // without a number widget, so the change does not stay pending.
  if (env.last_cash1 >= 0) {
    if (money_1) money_1->changeNum(env.Cash_1());
    env.last_cash1 = -1;
  }
  if (env.last_cash2 >= 0) {
    if (money_2) money_2->changeNum(env.Cash_2());
    env.last_cash2 = -1;
  }
}
