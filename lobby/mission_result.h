#pragma once
// NGUIAlonePanel: the mission result page (menu state AloneEnd). The menu hands it the battle's
// result ({"1", "2", "3": the three tasks' outcomes, "1" being the mission; "alone"}) while it
// is hidden; it records a win in the player state, shows the stars, the first win's rewards and a
// button that starts the next mission or replays the lost one. NGUIMissionInfo is the battle
// HUD's mission panel: the mission's name and briefing and the ship the player sails.
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/value.h"
#include "lobby/ship_marks.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Korvel::Constant {
class MyEnvironment;
}
namespace Korvel::Info {
class LevelInfo;
class TaskInfo;
}  // namespace Korvel::Info

class NGUIAlonePanel : public engine::Component {
 public:
  NGUIAlonePanel() = default;
  NGUIAlonePanel(const NGUIAlonePanel& other);

  std::optional<engine::ValueMap> info;
  bool isinit = true;
  Korvel::Constant::MyEnvironment* environment = nullptr;
  engine::Ref<ui::Label> cash_count_txt, level_name, task1_txt, task2_txt, task3_txt, diiamond_count_txt;
  engine::Ref<engine::GameObject> level_star1_on, level_star2_on, level_star3_on, winlose_logo_lose, winlose_logo_win;
  Korvel::Info::LevelInfo* level = nullptr;
  Korvel::Info::TaskInfo *ts1 = nullptr, *ts2 = nullptr, *ts3 = nullptr;
  engine::Ref<ui::Label> txt;                      // the battle button's text; scene
  std::vector<engine::Ref<ui::Sprite>> zhaxingxing;  // star bursts; scene
  engine::Ref<engine::GameObject> bottomline;
  int star = 0;
  bool zha = false;
  int p = 0;
  float time = 0.f;

  void setInfo(const engine::ValueMap& result);
  void nextBattle();
  // A result value as a boolean: true only for a boolean true (anything else is logged).
  static bool getBool(const engine::Value* value);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Bind();
  bool Won() const;
  bool Task(const char* key) const;
};

class NGUIMissionInfo : public engine::Component {
 public:
  engine::Ref<ui::Label> level_num_txt, level_info_txt, match_5_name_txt;
  engine::Ref<ui::Sprite> ship_icon;
  lobby::ShipMarks marks;

  void OnEnable() override;

 private:
  bool enabled_once_ = false;
};
