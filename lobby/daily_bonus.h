#pragma once
// The daily bonus page: DailyPanel (which day-7 reward shows, a ship or gold, and the copies of
// the account's claim flag and day) and its seven day items NGUIDailyItem (claimed cover, glow
// and the one claim button that takes touches).
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Korvel::Constant {
class MyEnvironment;
}
namespace Korvel::Info {
class DailyReward;
}

class DailyPanel : public engine::Component {
 public:
  Korvel::Constant::MyEnvironment* en = nullptr;
  engine::Ref<engine::GameObject> gold_bonus, ship_bonus;  // scene

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  // The server took today's claim: the account's flag and day into the player state.
  void onGetDaily();
};

class NGUIDailyItem : public engine::Component {
 public:
  engine::Ref<engine::GameObject> zhedang, daily_day1_done, get_daily_bonus, meiritexiao;
  engine::Ref<ui::Label> count_txt;
  engine::Ref<ui::Sprite> item;
  int num = 0;
  Korvel::Constant::MyEnvironment* en = nullptr;
  Korvel::Info::DailyReward* dr = nullptr;
  bool go = false;

  void OnEnable() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void onDaily(int day);
  void onGetDaily();

 private:
  void Claimable();
  void Claimed();
  void Clickable(bool on);
  void Done(bool shown);
  bool bound_ = false;
};
