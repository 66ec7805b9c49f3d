#pragma once
// MainButton: the screen controller of the main-menu scenes "test" and "low_main".
//
// Full mode (high tier): a state machine over MainUIStatus with a back stack, the panels of every
// state and which of them close when a state opens, the start sequence one second after the
// scene loads (the main page, or a battle result handed to its result page), the popups that
// open by themselves, the spin of the 3D ship preview, Escape, the online start, the click
// dispatch by widget name (main_button_click.cpp) and the ship lists and previews
// (main_button_ships.cpp). Low mode (low tier): a quit panel, a full-screen ad and a few buttons.
//
// One controller per menu scene, in `instance`; a second copy destroys itself at creation.
// Guard refusals of clicks and Escape are written to the log channel "menu".
#include <map>
#include <string>
#include <vector>

#include "core/ui_button_listenner.h"
#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"
#include "engine/value.h"
#include "lobby/main_ui_status.h"
#include "lobby/ship_names.h"
#include "ui/button.h"
#include "ui/callback.h"

namespace Korvel::Constant {
class MyEnvironment;
}
class NGUIFlagInfoPanel;
class NGUIResourcesTitle;
class NGUIStatementPanel;
class PopText;
class UITable;
class UpgradeCm;
class gangkaichuan;

class MainButton : public UIButtonListenner, public lobby::ShipTable {
 public:
  MainButton() = default;
  MainButton(const MainButton& other);

  // --- State machine ---
  std::vector<MainUIStatus> stack;
  engine::Ref<engine::GameObject> juhua;  // busy spinner; scene
  MainUIStatus now = MainUIStatus::Start;
  MainUIStatus last = MainUIStatus::Start;

  // --- Panels (scene) ---
  engine::Ref<engine::GameObject> video_reward_panel, pvp_unlock_panel, quit_panel, loading_panel, main_panel,
      daily_panel, shop_1_panel, shop_2_panel, settings_panel, upgrade_panel, statement_panel, limited_panel,
      slot_panel, recharge_1_panel, recharge_2_panel, info_panel, rank_panel, others_info_panel, rank_dialog_1,
      rank_dialog_2, register_panel, level_panel, rank_bonus_panel, alone_panel, level_choose_panel,
      ship_info_panel;
  engine::Ref<NGUIFlagInfoPanel> flag_info_panel;
  Korvel::Constant::MyEnvironment* environment = nullptr;
  engine::Ref<NGUIResourcesTitle> resource;  // title bar; scene
  engine::Ref<engine::Transform> cm;        // pivot of the hangar camera; scene
  engine::Vector3 velocity{0.f};            // preview spin: x pitch, y yaw
  engine::Ref<engine::GameObject> ship;     // preview of the selected ship
  engine::Ref<engine::GameObject> shop_ship;  // preview of the shop's detail page
  engine::Ref<UITable> ship_list_all, ship_list_ca, ship_list_dd, ship_list_bb, level_ship_list;  // scene
  engine::Ref<engine::GameObject> button;   // template of a ship-list button; scene
  engine::Ref<::PopText> pop_text;          // scene
  engine::Ref<ui::Button> list_bu, list_all_bu;  // selected tab, "all" tab; scene
  std::map<std::string, int> chuans;        // ship key to ship number
  engine::Color arrow = engine::Color::white;  // colour of an owned ship's shop arrows; scene
  bool quanjing = false;                    // the shop's panorama view
  engine::Ref<gangkaichuan> cc;             // hangar camera distance; scene
  engine::Ref<NGUIStatementPanel> state;    // online result page
  static engine::Ref<MainButton> instance;
  float button_click_time = 0.f;
  std::map<int, engine::Ref<engine::GameObject>> shop_ships;  // previews by ship number
  int ship_num = -1;
  engine::Ref<UpgradeCm> cm2;               // upgrade-page camera; scene
  bool low = false;
  float start_time = 0.f;
  float wait_time = 0.f;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // --- State machine ---
  // Switches to state u.
  void Change(MainUIStatus u);
  // Applies the current state.
  void Change();
  void back();
  void lowBack();
  // Shows a panel (UIButtonListenner::on); the main page also restores the selected tab's list.
  void on(engine::Ref<engine::GameObject> g);
  using UIButtonListenner::off;
  void CloseOther();
  // The online start.
  void pvp();

  // --- Short messages and named-event handlers ---
  void PopText(const std::string& s);   // 1.1 s
  void PopText2(const std::string& s);  // 5 s
  void OnVideoReward(int type);
  void onBuySlot();
  void OthersInfo(const engine::ValueMap& infos);
  void onRegister();
  void onGetRankBonus(int num, int rank);
  static bool getBool(const engine::Value& t);
  static float tonghao(float a, float b);

  // --- Click dispatch (main_button_click.cpp) ---
  bool ButtonClick(zB::UI::UIEvent& button) override;

  // --- Ship lists and previews (main_button_ships.cpp) ---
  void init();
  void refresh(const std::vector<std::string>& keys);
  void add_ship(const std::string& key);
  engine::Ref<engine::GameObject> getShip(int num);
  void ShipChange(int num);
  void PanelOn(const engine::Ref<UITable>& t);
  void PanelOff(const engine::Ref<UITable>& t);
  // A click on a tab "main_filter_<ending>".
  void ChangeTab(engine::GameObject& tab);
  // Shows the list of the tab ending, hides the other three.
  void ShowList(std::string_view ending);
  // The name of a list button of ship number n: "main_ship_" + level + ("_0" + n | n) + "_button".
  static std::string ButtonName(int level, int n);

  // Told of every state change (old, new), after the new state applied; for the host's transcript.
  ui::Callback<MainUIStatus, MainUIStatus> onChange;

 private:
  void StartSequence();
  void AfterStart();
  void Spin();
  void LowUpdate();
  // Ignored click or Escape, with the reason, on the log channel "menu".
  static void Refused(const std::string& what, const std::string& why);
  void LoadScene(const std::string& scene);
  void StopSpin() { velocity = engine::Vector3(0.f); }
  void ApplyState();
  // Step 7 of the dispatch: the rules of the current state.
  bool ByState(engine::GameObject& widget);

  bool duplicate_ = false;
  ui::NotCopied<std::uint64_t> ship_token_;
};
