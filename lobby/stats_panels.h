#pragma once
// The online statistics panels: the player's own record (NGUIInfoPanel, read from the account
// while connected and cached in the preference store for offline showings) and another
// player's record (NGUIOthersInfoPanel, from the server's reply to a rank row's request).
#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/value.h"
#include "ui/anchor.h"
#include "ui/label.h"
#include "ui/sprite.h"

struct OnlineStats {
  std::int32_t season = 0, win_season = 0, death = 0, max_damage = 0, mvp_time = 0, pvp_score = 1000, kills = 0,
               hit_time = 0, shoot_time = 0, damage = 0;
  float accuracy = 0.f, average_damage = 0.f, average_kill = 0.f;
  std::string name, last_ship;

  // The three quotients, from the integers.
  void Quotients();
  // "ship0" + n (or "ship" + n from 10) of the ship key; an unknown key shows "ship01".
  static std::string ShipPicture(const std::string& key);
};

class NGUIStatsPanel : public engine::Component {
 public:
  engine::Ref<ui::Label> season_txt, win_season_txt, average_kill_txt, max_damage_txt, mvp_time_txt, pvp_score_txt,
      average_damage_txt, kills_txt, accuracy_txt, name_txt, badge_txt;
  engine::Ref<ui::Sprite> badge_icon, honor_rank_0, honor_rank_1, ship_icon, flag_icon;
  engine::Ref<ui::Stretch> honor_progress_1;
  OnlineStats stats;

  void Awake() override;
  // A float shows as its floor, anything else as its text.
  static std::string ToString(float v);
  static std::string ToString(std::int32_t v) { return std::to_string(v); }

 protected:
  void Display(int flag);
};

class NGUIInfoPanel : public NGUIStatsPanel {
 public:
  void OnEnable() override;
};

class NGUIOthersInfoPanel : public NGUIStatsPanel {
 public:
  int flag = 0;
  engine::ValueMap tt;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  // Stores the reply; redraws at once when the panel shows already.
  void OthersInfo(const engine::ValueMap& infos);
};
