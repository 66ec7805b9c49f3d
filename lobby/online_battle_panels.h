#pragma once
// NGUIStatementPanel: the lobby's page of an online battle's result: won or lost, the score, the
// silver and gold gained with the MVP bonus apart, damage, kills, hits and deaths, the selected
// ship, and a bar of the score through its tier band.
#include <array>
#include <optional>

#include "core/tween_stretch.h"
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
class ShipInfo;
}

class NGUIStatementPanel : public engine::Component {
 public:
  NGUIStatementPanel() = default;
  NGUIStatementPanel(const NGUIStatementPanel& other) : engine::Component(other) {}

  engine::Ref<ui::Label> cash_count, diamond_count, pvp_count, damage_count, kills_count, hits_count, death_count;
  engine::Ref<ui::Label> honor0, honor1, honor_plus, cash_mvp_txt, diamond_mvp_txt, pvp_mvp_txt;
  Korvel::Constant::MyEnvironment* environment = nullptr;
  bool found = true;
  lobby::ShipMarks marks;  // lvs, the class marks and ship_name
  engine::Ref<engine::GameObject> winlose_logo_lose, winlose_logo_win, mvp_panel, bottomline;
  engine::Ref<TweenStretch> honor_progress_1;
  std::optional<engine::ValueMap> tt;
  engine::Ref<ui::Sprite> honor_rank_0, honor_rank_1;
  Korvel::Info::ShipInfo* s = nullptr;
  bool mvp = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Show(const engine::ValueMap& result);
  void OnDestory() {}

 private:
  void Find();
  void Logos() const;
};
