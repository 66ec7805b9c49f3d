#pragma once
// NGUIResourcesTitle: the main menu's title bar: name, flag and rank icon, silver and gold as
// rolling numbers, the energy gauge and the connection's signal strength; the settings and
// identity groups on the main page, the back button on every other page. It only reads the
// player state, except that it clears the pending previous balances once it has rolled them.
#include <cstdint>

#include "core/num_scroll.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/callback.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Korvel::Constant {
class MyEnvironment;
}
class FileUtils;

class NGUIResourcesTitle : public engine::Component {
 public:
  NGUIResourcesTitle() = default;
  NGUIResourcesTitle(const NGUIResourcesTitle& other);

  engine::Ref<ui::Label> name;
  engine::Ref<NumScroll> money_1, money_2;
  engine::Ref<ui::Sprite> energy_count, rank_icon, flag_icon, signal_icon;
  engine::Ref<engine::GameObject> back, setings, main_id_info;
  Korvel::Constant::MyEnvironment* environment = nullptr;
  bool found = true;
  FileUtils* file = nullptr;

  // The rank icon of a score: "bg_rank_icon0" + its tier.
  static std::string RankIcon(std::int32_t score);
  // The stored online score; an absent one reads as the player state's default, 1000.
  static std::int32_t StoredScore();

  void find();
  void Change();
  void refresh();
  void ChangeName(const std::string& s);
  void ChangeFlag(int s);
  void PvpScore(int pvp);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool enabled_once_ = false;
  ui::NotCopied<std::uint64_t> token_;
};
