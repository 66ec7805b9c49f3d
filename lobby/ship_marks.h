#pragma once
// What several panels show of a ship: its name, its class icon ("ship_type_ca", "_bb", "_dd")
// and its level mark ("ship_lv_<n>", n 0 to 6), bound by those names; and the icon name of a
// ship number ("ship0" + n below 10, "ship" + n from 10 on).
#include <array>
#include <string>

#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/label.h"

namespace Korvel::Info {
class ShipInfo;
}

namespace lobby {

std::string ShipIcon(int n);

struct ShipMarks {
  std::array<engine::Ref<engine::GameObject>, 7> lvs;
  engine::Ref<engine::GameObject> ship_type_ca, ship_type_bb, ship_type_dd;
  engine::Ref<ui::Label> ship_name;

  // Binds the marks of one object; true when the name was one of them.
  bool Bind(engine::GameObject& go);
  // Shows the class icon whose code ("dd", "ca", "bb", each tested on its own) occurs in `code`
  // and the level mark; with `hide_others` the other icons and level marks 1 to 6 are hidden.
  void ShowClass(const std::string& code, bool hide_others) const;
  void ShowLevel(int level, bool hide_others) const;
  // Only hides: the icons whose codes do not occur in `code`, the level marks 1 to 6 but `level`.
  void HideClassesBut(const std::string& code) const;
  void HideLevelsBut(int level) const;
};

}  // namespace lobby
