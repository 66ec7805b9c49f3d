#pragma once
// The battle HUD as far as the ships, weapons and the battle controller reach into it. A minimal
// first cut: the fields and calls the battle's simulation uses, with only the bookkeeping those
// calls need. The HUD itself (widgets, input, exits) completes these classes.
#include <map>
#include <string>

#include "battle/link.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/sprite.h"

class ShipController;
class paota;
class torpedoController;

// A buff icon (damage or speed bonus) with its countdown.
class Buff : public engine::Component {
 public:
  float time = 0.f;  // full duration
  float t = 0.f;     // time left

  // Runs the icon for tt seconds (an active icon restarts).
  void on(int tt);
  // Hides the icon at once.
  void die();
};

// A short timed notice ("Border", "Collision").
class TimeToClose : public engine::Component {
 public:
  float time = 1.f;  // how long it shows
  float t = 0.f;     // time left
  std::string text;  // the text shown; the HUD moves it onto its label

  void On(const std::string& s);
};

// A reload gauge: of one turret, or of the torpedo launcher.
class Condition : public engine::Component {
 public:
  battle::Link<paota> p;
  battle::Link<torpedoController> tor;
};

class PlayingButton : public engine::Component {
 public:
  // The battle has started (GameStart ran); ships, crates and clicks wait for it.
  bool start = false;
  // The player ship, set by setShip.
  battle::Link<ShipController> ship;
  engine::Ref<Condition> yulei;  // torpedo reload gauge
  engine::Ref<engine::GameObject> yulei_button;
  engine::Ref<engine::GameObject> matching;  // online waiting panel
  engine::Ref<engine::GameObject> mission_info;
  engine::Ref<engine::GameObject> Mission_complete, Mission_failed;
  engine::Ref<Buff> gongji, sudu;  // damage and speed buff icons
  engine::Ref<TimeToClose> border_alarm;
  engine::Ref<ui::Sprite> ditu;  // minimap picture
  // Pending damage numbers: ship id to the damage summed so far.
  std::map<int, int> sh_text;
  int xuetiao_sum = 0;  // health bars handed out

  void GameStart();
  void setShip(ShipController& s);
  // A health bar for an ally or enemy.
  void addXuetiao(ShipController& s, const std::string& name);
  // A minimap ship icon; the ship keeps it as ShipItem.icon. None in this first cut.
  engine::Ref<engine::GameObject> new_icon(int team, const std::string& type);
  void ShipDestory(const engine::Ref<engine::GameObject>& icon);
  // A minimap crate icon for a crate of that type; none in this first cut.
  engine::Ref<engine::GameObject> new_Box(int type, const engine::Ref<engine::GameObject>& crate);
  void BoxDestory(const engine::Ref<engine::GameObject>& icon);
  // Adds hp to the ship's pending damage number.
  void addHPAI(ShipController& s, int hp);
  // The death overlay of the player ship.
  void Die(bool t);
  // The scope overlay.
  void aimShow(bool show);
};
