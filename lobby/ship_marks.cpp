/*
 * Finds a ship's name label, class icons and level marks by object name and switches them on or
 * off. A panel passes its objects to Bind first; the show and hide methods then work on whatever
 * was bound.
 */
#include "lobby/ship_marks.h"

#include "content/my_util.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "lobby/name_walk.h"

namespace lobby {

std::string ShipIcon(int n) { return (n < 10 ? "ship0" : "ship") + std::to_string(n); }

bool ShipMarks::Bind(engine::GameObject& go) {
  const std::string& n = go.name();
  if (n == "ship_type_ca") ship_type_ca = Self(go);
  else if (n == "ship_type_bb") ship_type_bb = Self(go);
  else if (n == "ship_type_dd") ship_type_dd = Self(go);
  else if (n == "ship_name") ship_name = go.GetComponent<ui::Label>();
  else if (Has(n, "ship_lv_")) {
    const int i = Korvel::Constant::MyUtil::getNum(n);
    // A number outside the array is logged and not stored, but the name still counts as a mark, so
    // the result is true.
    if (i < 0 || i >= static_cast<int>(lvs.size())) {
      Dev::Log::E("the level mark " + n + " is not one of 0 to 6");
      return true;
    }
    lvs[static_cast<std::size_t>(i)] = Self(go);
  } else {
    return false;
  }
  return true;
}

void ShipMarks::ShowClass(const std::string& code, bool hide_others) const {
  const std::pair<const char*, const engine::Ref<engine::GameObject>*> icons[] = {
      {"dd", &ship_type_dd}, {"ca", &ship_type_ca}, {"bb", &ship_type_bb}};
  // A key such as "ship_ca_01" shows the ca icon; "ship_sp_01" contains no code and shows none.
  for (const auto& [c, icon] : icons) {
    if (Has(code, c))
      UIButtonListenner::on(*icon);
  }
  if (hide_others) HideClassesBut(code);
}

void ShipMarks::HideClassesBut(const std::string& code) const {
  for (const auto& [c, icon] : {std::pair{"dd", &ship_type_dd}, std::pair{"ca", &ship_type_ca}, std::pair{"bb", &ship_type_bb}})
    if (!Has(code, c)) UIButtonListenner::off(*icon);
}

void ShipMarks::HideLevelsBut(int level) const {
  // Starts at 1, so mark 0 is never hidden here: level 2 hides 1, 3, 4, 5 and 6.
  for (int i = 1; i < static_cast<int>(lvs.size()); ++i)
    if (i != level) UIButtonListenner::off(lvs[static_cast<std::size_t>(i)]);
}

void ShipMarks::ShowLevel(int level, bool hide_others) const {
  if (hide_others) HideLevelsBut(level);
  // A level outside 0 to 6 shows nothing, though the hiding above has already run.
  if (level >= 0 && level < static_cast<int>(lvs.size())) UIButtonListenner::on(lvs[static_cast<std::size_t>(level)]);
}

}  // namespace lobby
