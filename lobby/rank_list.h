#pragma once
// The rank page's rows and the season reward popup: NGUIRankItem, one row of the server's
// ladder, bound to its row number through the events "rankRefresh<n>" and "rankClose<n>"; and
// NGUIRankBonusPanel, which announces the reward of the season that just ended.
#include <array>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/value.h"
#include "ui/label.h"
#include "ui/sprite.h"

class NGUIRankItem : public engine::Component {
 public:
  NGUIRankItem() = default;
  NGUIRankItem(const NGUIRankItem& other);

  engine::Ref<ui::Label> num_text, name_txt, pvp_score_text;
  std::array<engine::Ref<engine::GameObject>, 5> rank_icons;
  engine::Ref<ui::Sprite> flag;
  int num = 0;
  std::string uuid;
  bool shuju = false;
  bool isinit = false;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  // Binds the row to the number in its object's name.
  void init();
  void rankRefresh(const engine::Value& id, const engine::Value& name, const engine::Value& score, const engine::Value& f);
  void rankClose();
  // Asks the server for the shown player's statistics.
  void click();

 private:
  void ShowPlaceMark();
};

// The rank page: builds its 50 rows once, asks the server for the ladder (again when shown more
// than 20 s after the last request), shows the tier badge and reward and the season's time left.
class NGUIRankList : public engine::Component {
 public:
  NGUIRankList() = default;
  NGUIRankList(const NGUIRankList& other);

  int num = 0;
  engine::Ref<engine::GameObject> item;  // the row template, which is also row 1
  std::vector<engine::Ref<engine::GameObject>> items;
  bool init = true;
  bool tp = true;
  engine::Ref<ui::Label> reward_count_txt, rank_time_txt;
  engine::Ref<ui::Sprite> my_rank_icon;
  float time = 0.f;

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void onGetNextTime(int seconds);
  int getNum() { return ++num; }
};

// The player's own row of the rank page.
class NGUIMyRankItem : public engine::Component {
 public:
  engine::Ref<ui::Label> num_txt, name_txt, pvp_score_txt;
  engine::Ref<ui::Sprite> rank_flag_icon;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void MyRank(int rank);
  void init() {}
};

class NGUIRankBonusPanel : public engine::Component {
 public:
  engine::Ref<ui::Sprite> cash_icon;
  engine::Ref<ui::Label> info_txt, cash_txt;
  bool is_init = false;

  void Awake() override;
  // A reward of num coins (num above 0: silver; otherwise -num gold) for the server's rank.
  void On(int num, int rank);

 private:
  void Find();
};

// The text of a value as the panels show it: a text as it is, numbers in decimal.
std::string ValueText(const engine::Value& v);
