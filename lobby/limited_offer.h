#pragma once
// The limited offer's main-page button with its 48-hour countdown (LimitedOfferButton), the
// offer page that closes itself when the offer runs out (NGUILimitedPanel), and the energy
// refill page's price and countdown to the next energy point (NGUIButSlotPanel). All read the
// server's clock from the lobby account, taken afresh each frame so that a new login's account
// replaces the old one.
#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "ui/label.h"
#include "ui/widget.h"

class MainButton;

namespace lobby {
// "hh : mm" of the seconds left; nothing left shows "00 : 00".
std::string HoursMinutes(int seconds);
// "mm : ss" of the seconds left; nothing left shows "00 : 00".
std::string MinutesSeconds(int seconds);
// Seconds left of the 48-hour offer window begun at `offer` by the server clock `now`.
int OfferLeft(double offer, double now);
}  // namespace lobby

class LimitedOfferButton : public engine::Component {
 public:
  engine::Ref<ui::Widget> ui;        // the widget on its own object
  engine::Ref<ui::Label> time_txt;   // scene
  double limited_offer_time = 0, now_time = 0;

  void Awake() override;
  void Update() override;

 private:
  void Hide(bool disable);
};

class NGUILimitedPanel : public engine::Component {
 public:
  engine::Ref<MainButton> ui;
  engine::Ref<ui::Label> time_txt;  // scene
  double limited_offer_time = 0, now_time = 0;

  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;
  void onLimitedOfferBuy(int diamond, int time);

 private:
  bool registered_ = false;
};

class NGUIButSlotPanel : public engine::Component {
 public:
  engine::Ref<ui::Label> price_txt, time_txt;
  int energy = 0;
  double energy_time = 0, now_time = 0;

  void Awake() override;
  void Update() override;
};
