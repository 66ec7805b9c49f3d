#pragma once
// The upgrade page: four system tabs (NGUIUpgradeItem), the ship panel, the system panel (grade
// pips, price, texts, picture), stat bars with a preview of the next grade; and the main page's
// hint that points at the upgrade button until the page has been visited once. The page is drawn
// by the chosen system's announcement (onsystemchange), which the menu makes on entering it.
#include <array>
#include <cstdint>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "lobby/ship_marks.h"
#include "lobby/ship_shop.h"
#include "ui/anchor.h"
#include "ui/callback.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace Korvel::Constant {
class MyEnvironment;
}
class MainButton;

// Subscriptions that end with the component: onsystemchange and "OnShipUpgrade".
class UpgradeListener : public engine::Component {
 public:
  UpgradeListener() = default;
  UpgradeListener(const UpgradeListener& other) : engine::Component(other) {}

  Korvel::Constant::MyEnvironment* en = nullptr;

  void OnDestroy() override;

 protected:
  void Listen(bool system, const char* owner);
  virtual void onsystemchange(int) {}
  virtual void OnShipUpgrade() {}

 private:
  ui::NotCopied<std::uint64_t> token_;
};

class NGUIUpgradeItem : public UpgradeListener {
 public:
  int num = 0;  // the tab's system; scene
  int grade = 0;
  engine::Ref<engine::GameObject> max, chosed, arrow;

  void Awake() override;
  void OnEnable() override { OnShipUpgrade(); }
  bool OnMessage(std::string_view method, const engine::Value& arg) override;
  void OnClick();
  void onsystemchange(int n) override;
  void OnShipUpgrade() override;
};

class NGUIUpgradeLeftPanel : public UpgradeListener {
 public:
  lobby::ShipMarks marks;
  Korvel::Info::ShipInfo* ship = nullptr;

  void Awake() override;
  void OnEnable() override;
};

class NGUIUpgradeRightPanel : public UpgradeListener {
 public:
  std::array<engine::Ref<engine::GameObject>, 5> upgrade_stats;
  engine::Ref<ui::Label> upgrade_info_txt, upgrade_type_txt, upgrade_money_txt;
  engine::Ref<ui::Sprite> upgrade_button;
  engine::Ref<engine::GameObject> armor, engine, fire, weapon;  // scene
  int grade = 0;

  void Awake() override;
  void onsystemchange(int n) override { Redraw(n); }
  void OnShipUpgrade() override;
  void Redraw(int n);
};

class NGUIUpgradePogressBar : public UpgradeListener {
 public:
  static constexpr float Guns = 1300.f, Torpedo = 2500.f, HP = 25000.f, Accuracy = 0.05f, Reload = 1.f,
                         FireRange = 14.f, Speed = 0.3f, Steering = 16.f;

  PogressType type = PogressType::Guns;  // scene
  engine::Ref<ui::Stretch> ps1, ps2;
  engine::Ref<engine::GameObject> shengji;
  engine::Ref<ui::Label> num_text, zengfu_txt;
  Korvel::Info::ShipInfo* ship = nullptr;

  void Awake() override;
  void onsystemchange(int n) override { change(n); }
  void OnShipUpgrade() override;
  void change(int n);
};

// An empty marker of the page's right half.
class NGUIUpgradePanelRight : public engine::Component {};

// A main-page hint: visible on the main page only, gone for good once it is no longer due.
class MainPageHint : public engine::Component {
 public:
  Korvel::Constant::MyEnvironment* en = nullptr;
  engine::Ref<ui::Widget> sp;
  engine::Ref<MainButton> ui;

  void OnEnable() override;
  void Update() override;

 protected:
  virtual bool Due() const = 0;

 private:
  bool enabled_once_ = false;
};

// Points at the upgrade button until the upgrade page was visited; never while the tutorial is due.
class NGUIFreshmanUpgrade : public MainPageHint {
 protected:
  bool Due() const override;
};
