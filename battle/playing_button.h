#pragma once
// PlayingButton: the HUD of the high-tier battle scenes (mission, tutorial, online). It shows the
// player ship's state, the clock, the scores, the minimap and the health bars and damage numbers
// of the other ships; it turns the touches on its marked controls into ship, gun and camera
// commands, runs the click commands by widget name, and leads out of the battle scene.
// Scene fields (widgets, panels, templates, colours) may be left empty: every use tests them.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "battle/hud_text.h"
#include "battle/hud_widgets.h"
#include "battle/link.h"
#include "core/num_scroll.h"
#include "core/sprite_scroll.h"
#include "core/ui_button_listenner.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/value.h"
#include "ui/anchor.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/tweens.h"

class CameraController;
class GameController;
class ShipController;
class ShipItem;

class PlayingButton : public UIButtonListenner {
 public:
  static constexpr int kShipIcons = 15;
  static constexpr int kBoxIcons = 10;
  static constexpr int kOnlineBars = 5;
  static constexpr float kDamageGather = 0.25f;

  battle::Link<GameController> game;
  engine::Ref<DestroyIcon> destroy_icon;
  engine::Ref<ui::Label> hp, speed, time;
  engine::Ref<ui::Label> tem1, tem2;
  engine::Ref<ui::Label> alone_title, alone_txt;
  engine::Ref<NumScroll> kills_txt, damage_txt;
  engine::Ref<ui::TweenAlpha> been_attacked;
  engine::Ref<ui::Sprite> zhunxing, dian, xuetiao, ditu;
  engine::Ref<SpriteScroll> xuetiao_scroll;
  battle::Link<CameraController> ca;
  engine::Ref<engine::GameObject> aim_panel, playerInfo, alone_target, matching, info_button;
  engine::Ref<engine::GameObject> setting_panel, quit_panel, rate_panel, help_panel;
  engine::Ref<engine::GameObject> info_help, yulei_help;
  engine::Ref<engine::GameObject> top, die;
  engine::Ref<ui::Anchor> gear, cam;
  std::vector<float> gears;
  battle::Link<ShipController> ship;
  std::vector<engine::Ref<Condition>> conditions;
  engine::Ref<Condition> yulei;
  engine::Ref<engine::GameObject> yulei_button;
  engine::Ref<engine::GameObject> shoot_ship, box_icon;
  engine::Ref<engine::GameObject> hp_text;
  engine::Ref<engine::GameObject> xuetiao_item, danji_xuetiao;
  std::map<int, int> sh_text;
  engine::Ref<engine::GameObject> info_panel, mission_info;
  engine::Color a{0.f, 1.f, 0.f, 1.f}, b{1.f, 1.f, 0.f, 1.f}, c{1.f, 0.f, 0.f, 1.f};
  engine::Color d{0.f, 1.f, 0.f, 1.f}, e{1.f, 0.f, 0.f, 1.f};
  bool over = false;
  // Scoreboard rows, 0 to 2 own side, 3 to 5 the other; each row's object gets "setEntity".
  std::vector<engine::Ref<engine::GameObject>> players;
  engine::Ref<Buff> gongji, sudu;
  int t1 = 0, t2 = 0;
  engine::Ref<engine::GameObject> Mission_complete, Mission_failed;
  engine::Ref<engine::GameObject> all;
  engine::Ref<TimeToClose> border_alarm;
  engine::Color tiandan{1.f, 1.f, 1.f, 1.f};
  engine::Ref<ui::Label> killed_by_txt;
  std::vector<engine::Ref<engine::GameObject>> xuetiaos;
  std::deque<engine::Ref<engine::GameObject>> shoot_ships, box_icons;
  std::vector<engine::Ref<ui::Panel>> panel;
  float last_scroll_time = 0.f;
  bool scroll = false;
  float tp = 0.f;
  int xuetiao_sum = 0;
  engine::Ref<ui::Sprite> dang_icon;
  bool start = false;
  float xue = 0.f;
  float shan = 0.f;
  int tx = 1;

  // --- Set-up and read-outs ---
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void GameStart();
  void setShip(ShipController& s);
  // A health bar for an ally or enemy; nothing once the pool is used up.
  void addXuetiao(ShipController& s, const std::string& name);
  // A minimap ship icon (the ship keeps it as ShipItem.icon); none once the pool is dry (logged).
  engine::Ref<engine::GameObject> new_icon(int team, const std::string& type);
  // A minimap crate icon placed at the crate; none once the pool is dry (logged).
  engine::Ref<engine::GameObject> new_Box(int type, const engine::Ref<engine::GameObject>& crate);
  void ShipDestory(const engine::Ref<engine::GameObject>& icon);
  void BoxDestory(const engine::Ref<engine::GameObject>& icon);
  void xiaoditu(ShipItem& s, bool duiyou);
  // Damage numbers: hits on one ship within 0.25 s of the first show as one sum.
  void addHPAI(ShipController& s, int hp);
  void addHP(engine::EntityId en, int hp);
  void addPlayer(engine::EntityId en, bool team);
  void onKilled(int id, int tar_id);
  void KilledBy(const std::string& name);
  void Die(bool t);
  void aimShow(bool show);

  // --- Input, clicks and exits ---
  void onPress(engine::GameObject& t, bool isPressed);
  void onDrag(engine::GameObject& t, engine::Vector2 p);
  bool ButtonClick(zB::UI::UIEvent& button) override;
  void back();
  void quit();
  void ChangeSetting();
  void rate();
  void onGameOver(const engine::ValueMap& info);
  void onBackToAccount(engine::EntityId en);

  // The minimap offset of a world position on a map of half-size `map_size`.
  static engine::Vector2 MapOffset(const engine::Vector3& position, float map_size);
  // The clock text of a battle time: |floor(time)| as "mm:ss". Valid until the next call.
  static const std::string& ClockText(float time);

 private:
  bool SinglePlayer() const;
  bool Tutorial() const;
  int TutorialStep() const;
  void BindControls();
  engine::Coroutine ShowDamage(int key, battle::Link<ShipController> target, engine::EntityId entity);
  bool MissionClick(const std::string& name);
  void TutorialClick(const std::string& name);
  void LoadingWith(engine::Value data);
  void LateReadOut();
  void ReadOutPlayerShip(ShipController& s);

  // Minimap ship icons of the pool with their anchor, and the turn each was last given. Turning
  // an icon costs arc tangents, sines and cosines, and most frames a ship holds its heading: the
  // turn is skipped while the ship's rotation is the one it was made from and the icon still
  // holds what it gave.
  struct MapIcon {
    engine::Handle icon;
    engine::Ref<ui::Anchor> anchor;
    bool turned = false;
    engine::Quaternion heading{1.f, 0.f, 0.f, 0.f};  // the rotation the turn was made from
    engine::Quaternion gave{1.f, 0.f, 0.f, 0.f};     // the icon's local rotation it gave
  };
  MapIcon* MapIconOf(const engine::Ref<engine::GameObject>& icon);
  // Turns a minimap mark against `heading`'s yaw, unless `kept` shows it holds that turn.
  static void TurnIcon(engine::Transform& t, const engine::Quaternion& heading, MapIcon& kept);
  std::vector<MapIcon> map_icons_;
  MapIcon cam_turn_;

  // Read-out texts, built again only when a number they show changes.
  battle::NumberText hp_text_, tem1_text_, tem2_text_;
  int gear_shown_ = 0;
  std::string gear_sprite_;  // empty until chosen
};
