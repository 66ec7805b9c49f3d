#pragma once
// The mission page: one chapter of four missions at a time (NGUILevelItem), the chapter arrows
// (NGUILevelPanel) and the current mission's detail panel (NGUILevelRightPanel); and two marks of
// the main page: the lock over the online button (PVPLock) and the tutorial hint on the battle
// button (NGUIFreshmanBattle).
#include <cstdint>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "lobby/upgrade_screen.h"
#include "ui/button.h"
#include "ui/callback.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Korvel::Constant {
class MyEnvironment;
}
namespace Korvel::Info {
class LevelInfo;
}

class NGUILevelItem : public engine::Component {
 public:
  NGUILevelItem() = default;
  NGUILevelItem(const NGUILevelItem& other);

  int num = 0;    // 1..4, the digits of the object's name
  int level = 0;  // the mission it shows
  Korvel::Info::LevelInfo* info = nullptr;
  engine::Ref<ui::Sprite> level_button;
  engine::Ref<engine::GameObject> lock_panel, level_star1_on, level_star2_on, level_star3_on, level_chosen;
  engine::Ref<ui::Label> level_id;
  Korvel::Constant::MyEnvironment* en = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void click();
  void onLevelChange(int ll);

 private:
  ui::NotCopied<std::uint64_t> token_;
};

class NGUILevelPanel : public engine::Component {
 public:
  engine::Ref<ui::Button> left, right;  // scene
  Korvel::Constant::MyEnvironment* en = nullptr;
  int scene = 0;

  void OnEnable() override;
  void OnDestroy() override;
  void onLevelChange(int ll);

 private:
  bool enabled_once_ = false;
  ui::NotCopied<std::uint64_t> token_;
};

class NGUILevelRightPanel : public engine::Component {
 public:
  NGUILevelRightPanel() = default;
  NGUILevelRightPanel(const NGUILevelRightPanel& other);

  int level = 0;  // never set: every announced mission is drawn
  Korvel::Info::LevelInfo* info = nullptr;
  engine::Ref<ui::Label> mission_info_txt, shipinfo_title_txt, task1_txt, task2_txt, task3_txt, money1_txt, money2_txt;
  engine::Ref<ui::Sprite> mission_ship_info, mission_start_button;
  engine::Ref<engine::GameObject> level_star1_on, level_star2_on, level_star3_on, change_ship;
  Korvel::Constant::MyEnvironment* en = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void onLevelChange(int l);
  void OnShipChange(int num);

 private:
  ui::NotCopied<std::uint64_t> level_token_, ship_token_;
};

// The lock over the online button; gone once mission 4 is won.
class PVPLock : public engine::Component {
 public:
  void OnEnable() override;
};

// Points at the battle button while the tutorial is due.
class NGUIFreshmanBattle : public MainPageHint {
 protected:
  bool Due() const override;
};
