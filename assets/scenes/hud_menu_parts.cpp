/*
 * Adds the lobby-side contents to a battle HUD that has already been built. It fills the mission
 * panel with labels and pictures and links the settings panel back to its PlayingButton, skipping
 * either panel when its field is unset.
 */
#include "assets/scenes/hud_menu_parts.h"

#include <string>

#include "assets/scenes/menu_parts.h"
#include "battle/playing_button.h"
#include "lobby/lobby_widgets.h"
#include "lobby/mission_result.h"

namespace assets {

void AddHudMenuParts(PlayingButton& ui) {
  using namespace menu;
  if (ui.mission_info) {
    engine::GameObject& info = *ui.mission_info;
    Text(info, "level_num_txt", {}, 640.f, 560.f);
    Text(info, "level_info_txt", {}, 640.f, 480.f);
    Text(info, "match_5_name_txt", {}, 900.f, 400.f);
    Picture(info, "ship_icon", "ship01", 900.f, 330.f, 120, 60);
    // The three class pictures share one spot, as do the seven level pictures below.
    for (const char* code : {"ca", "bb", "dd"}) Picture(info, std::string("ship_type_") + code, std::string("type_") + code, 800.f, 400.f);
    for (int lv = 0; lv <= 6; ++lv) Picture(info, "ship_lv_" + std::to_string(lv), "lv" + std::to_string(lv), 1000.f, 400.f);
    info.AddComponent<NGUIMissionInfo>();
  }
  if (ui.setting_panel) ui.setting_panel->AddComponent<SettingPanel>()->ui = engine::Ref<PlayingButton>(&ui);
}

}  // namespace assets
