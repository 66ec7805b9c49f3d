#pragma once
// The hangar's ship buttons (NGUIShipItem, one per owned ship in the menu's ship lists) and the
// selected ship's name and class icon on the main page (NGUIShipInfo). Both follow the player
// state's ship selection.
#include <cstdint>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/callback.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Korvel::Constant {
class MyEnvironment;
}
namespace Korvel::Info {
class ShipInfo;
}

class NGUIShipItem : public engine::Component {
 public:
  NGUIShipItem() = default;
  NGUIShipItem(const NGUIShipItem& other);

  int num = 0;  // ship number 1..16; 0 or less: not yet assigned
  engine::Ref<engine::GameObject> chosed, always_show, upgrade;
  Korvel::Constant::MyEnvironment* environment = nullptr;
  engine::Ref<ui::Sprite> icon;
  Korvel::Info::ShipInfo* sh = nullptr;

  void Awake() override;
  void OnEnable() override { Redraw(); }
  void OnDestroy() override;
  // Selects the item's ship.
  void Click();
  void shipChange(int n);
  // The enable step (the menu also runs it right after setting num).
  void Redraw();

 private:
  ui::NotCopied<std::uint64_t> token_;
};

class NGUIShipInfo : public engine::Component {
 public:
  NGUIShipInfo() = default;
  NGUIShipInfo(const NGUIShipInfo& other) : engine::Component(other), dd(other.dd), bb(other.bb), ca(other.ca), id(other.id) {}

  engine::Ref<engine::GameObject> dd, bb, ca;
  engine::Ref<ui::Label> id;
  Korvel::Constant::MyEnvironment* en = nullptr;

  void Awake() override;
  void OnEnable() override { Redraw(); }
  void OnDestroy() override;
  void shipChange(int) { Redraw(); }
  void Redraw();

 private:
  ui::NotCopied<std::uint64_t> token_;
};
