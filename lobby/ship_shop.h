#pragma once
// The ship shop: the list page (an NGUIShopItem per ship) and the detail page of the shop ship
// (MyEnvironment.shop_ship): name, class icon and level mark, description, prices and buy buttons,
// and one stat bar per shown stat. The buy buttons are the menu's click dispatch; these only show.
#include <memory>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/render.h"
#include "lobby/ship_marks.h"
#include "ui/anchor.h"
#include "ui/callback.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Korvel::Constant {
class MyEnvironment;
}
namespace Korvel::Info {
class ShipInfo;
}
class MainButton;

// The eight stat kinds of the shop's and the upgrade page's bars.
enum class PogressType : int { Guns = 0, Torpedo = 1, HP = 2, Accuracy = 3, Reload = 4, FireRange = 5, Speed = 6, Steering = 7 };

// The upgrade system (0 weapons, 1 armor, 2 engine, 3 fire control) whose grade indexes the
// kind's list; -1 for a kind outside 0..7.
int StatSystem(PogressType kind);
// The kind's value of the ship at `grade` as a percentage of its fixed maximum (Accuracy and
// Reload inverse); not clamped. 0 for a kind outside 0..7, a grade the list does not hold or an
// inverse value that is not above 0 (logged).
float StatPercent(const Korvel::Info::ShipInfo& ship, PogressType kind, int grade);

class NGUIShopItem : public engine::Component {
 public:
  std::string id;
  Korvel::Info::ShipInfo* ship = nullptr;
  Korvel::Info::ShipInfo* dp = nullptr;
  Korvel::Constant::MyEnvironment* en = nullptr;
  std::vector<engine::Ref<ui::Sprite>> arrow;
  engine::Ref<ui::Sprite> owned, bg;
  engine::Ref<MainButton> ui;
  std::vector<engine::Ref<engine::MeshRenderer>> meshs;

  void Awake() override;
  void OnEnable() override;
  // The list item was clicked: its ship becomes the shop ship.
  void click();

 private:
  void Draw();
  bool enabled_once_ = false;
};

class NGUIShopBottomPanel : public engine::Component {
 public:
  engine::Ref<engine::GameObject> text1, text2, jinbi_button, yinbi_button, text3;
  engine::Ref<ui::Label> yinbi_txt, jinbi_txt;
  Korvel::Constant::MyEnvironment* en = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void add_ship(const std::string& name);
};

class NGUIShopLeftPanel : public engine::Component {
 public:
  Korvel::Constant::MyEnvironment* en = nullptr;
  lobby::ShipMarks marks;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  ui::NotCopied<std::uint64_t> token_;
};

class NGUIShipRightPanel : public engine::Component {
 public:
  engine::Ref<ui::Label> shipinfo_info_txt;
  Korvel::Constant::MyEnvironment* en = nullptr;

  void Awake() override;
  void OnEnable() override;
};

class NGUIShopPogressBar : public engine::Component {
 public:
  static constexpr float Guns = 1300.f, Torpedo = 2500.f, HP = 25000.f, Accuracy = 0.05f, Reload = 1.f,
                         FireRange = 14.f, Speed = 0.3f, Steering = 16.f;

  PogressType type = PogressType::Guns;  // scene
  engine::Ref<ui::Stretch> ps1;
  engine::Ref<ui::Label> num_text;
  Korvel::Constant::MyEnvironment* en = nullptr;
  Korvel::Info::ShipInfo* ship = nullptr;

  void Awake() override;
  void OnEnable() override { change(); }
  void change();
};

// Sets a stretch widget's relative width (its relative height kept) and sizes it again.
void SetRelativeWidth(const engine::Ref<ui::Stretch>& stretch, float width);
