/*
 * Shows the countdowns of the limited offer and of the energy refill, worked out anew each frame
 * from server times on the lobby account. OfferLeft turns two of those times into seconds, and
 * both the button and the page treat less than a minute as run out. The button then hides, while
 * the page goes back if it is the one showing.
 */
#include "lobby/limited_offer.h"

#include <cmath>
#include <cstdio>

#include "content/my_environment.h"
#include "core/flurry_logger.h"
#include "core/singleton.h"
#include "lobby/lobby_link.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "net/event.h"

namespace lobby {
namespace {

std::string Pair(int a, int b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d : %02d", a, b);
  return buf;
}

// Whole seconds between two server times, truncated toward zero; absurd clocks count as long past.
int Since(double from, double to) {
  // The range is checked before the cast, since converting NaN or an oversized double to int is
  // undefined. The 1e9 limit also leaves room for the later subtraction from 172800 to fit an int.
  const double d = std::trunc(to - from);
  if (!std::isfinite(d) || d > 1e9) return 1'000'000'000;
  if (d < -1e9) return -1'000'000'000;
  return static_cast<int>(d);
}

}  // namespace

// Seconds are dropped, not rounded: 9059 gives 2 and 150 % 60, so "02 : 30".
std::string HoursMinutes(int r) { return r <= 0 ? Pair(0, 0) : Pair(r / 3600, (r / 60) % 60); }
// Minutes do not wrap at 60; 125 gives "02 : 05".
std::string MinutesSeconds(int r) { return r <= 0 ? Pair(0, 0) : Pair(r / 60, r - 60 * (r / 60)); }
// 172800 is 48 hours in seconds; an hour after the start, 169200 are left.
int OfferLeft(double offer, double now) { return 172800 - Since(offer, now); }

}  // namespace lobby

// --- LimitedOfferButton ---

void LimitedOfferButton::Awake() { ui = gameObject().GetComponent<ui::Widget>(); }

void LimitedOfferButton::Hide(bool disable) {
  if (!ui) return;
  if (ui->alpha() != 0.f) ui->alpha(0.f);
  if (disable) ui->enabled(false);
}

void LimitedOfferButton::Update() {
  net::Entity* account = lobby::LobbyAccount();
  if (!account) return Hide(true);
  limited_offer_time = lobby::PropertyDouble(*account, "limited_offer_time");
  now_time = lobby::PropertyDouble(*account, "now_time");
  if (limited_offer_time <= 0.0) return Hide(true);
  const int r = lobby::OfferLeft(limited_offer_time, now_time);
  if (time_txt) time_txt->text(lobby::HoursMinutes(r));
  if (!ui) return;
  // Below 60 seconds the label already reads "00 : 00", so the button goes at the same moment.
  if (r >= 60) {
    // Alpha 0 marks the hidden state, so the widget is switched on only when it reappears.
    if (ui->alpha() == 0.f) {
      ui->alpha(1.f);
      ui->enabled(true);
    }
  } else {
    ui->alpha(0.f);
  }
}

// --- NGUILimitedPanel ---

void NGUILimitedPanel::OnEnable() {
  // Registers once, however often the page is enabled; the handler stays until OnDestroy.
  if (registered_) return;
  registered_ = true;
  ui = MainButton::instance;
  net::Event::registerOut("onLimitedOfferBuy", net::Owner{this, "NGUILimitedPanel"}, "onLimitedOfferBuy",
                          [this](std::int32_t diamond, std::int32_t time) { onLimitedOfferBuy(diamond, time); });
}

void NGUILimitedPanel::Update() {
  net::Entity* account = lobby::LobbyAccount();
  if (!account) return;
  limited_offer_time = lobby::PropertyDouble(*account, "limited_offer_time");
  now_time = lobby::PropertyDouble(*account, "now_time");
  if (limited_offer_time > 0.0) {
    const int r = lobby::OfferLeft(limited_offer_time, now_time);
    Korvel::Constant::MyEnvironment::GetInstance().hour_left = r / 3600;
    if (time_txt) time_txt->text(lobby::HoursMinutes(r));
    if (r >= 60) return;
  }
  // Reached when the offer has run out or has no start time. The status check keeps this from
  // leaving some other page.
  if (ui && ui->now == MainUIStatus::LimitedOffer) ui->back();
}

void NGUILimitedPanel::OnDestroy() { net::Event::deregisterOut(this); }

void NGUILimitedPanel::onLimitedOfferBuy(int diamond, int time) {
  FlurryLogger& flurry = Zb::Qn::Singleton<FlurryLogger>::Instance();
  // The time is logged in whole hours: 7300 becomes 2.
  flurry.LimitedOffer_Purchase(diamond, time / 3600);
  flurry.Ship_Purchase("ship_sp_01_limited");
  if (ui && ui->now == MainUIStatus::LimitedOffer) ui->back();
}

// --- NGUIButSlotPanel ---

void NGUIButSlotPanel::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (!lobby::Has(n, "txt")) return;
    // If several labels match, the last one visited is kept.
    if (lobby::Has(n, "price_txt")) price_txt = go.GetComponent<ui::Label>();
    if (lobby::Has(n, "time_txt")) time_txt = go.GetComponent<ui::Label>();
  });
}

void NGUIButSlotPanel::Update() {
  net::Entity* account = lobby::LobbyAccount();
  if (!account) return;
  energy = lobby::PropertyInt(*account, "energy");
  energy_time = lobby::PropertyDouble(*account, "energy_time");
  now_time = lobby::PropertyDouble(*account, "now_time");
  // Ten points is full: nothing to buy and nothing to wait for.
  if (energy > 9) {
    if (price_txt) price_txt->text("0");
    if (time_txt) time_txt->text("");
    return;
  }
  // One unit of price for each missing point: energy 7 shows 3.
  if (price_txt) price_txt->text(std::to_string(10 - energy));
  if (time_txt) {
    int since = 0;
    const double d = std::trunc(now_time - energy_time);
    // Clamped before the cast, as in Since; a clock that is not finite counts as long past, which
    // shows "00 : 00".
    since = std::isfinite(d) ? static_cast<int>(std::fmax(-1e9, std::fmin(1e9, d))) : 1'000'000'000;
    // A point takes 300 seconds: 200 seconds after energy_time the label shows "01 : 40".
    time_txt->text(lobby::MinutesSeconds(300 - since));
  }
}
