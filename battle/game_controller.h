#pragma once
// The battle controller: one per battle scene, reached as GameController::instance. It makes the
// battle's pools at creation and, in a single-player mission, the map, the player ship, the
// teammate, every wave and crate group (inactive until released) and the tasks. Each frame it
// runs the mission (clock, crate groups and waves, the win and the loss, the result) or the
// tutorial script. The ships, weapons and effects come back to it for slots, lists, pooled
// objects and sinkings.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/link.h"
#include "battle/object_pool.h"
#include "battle/ship_item.h"
#include "battle/task.h"
#include "content/level_info.h"
#include "content/task_info.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/value.h"
#include "ui/label.h"
#include "ui/widget.h"

namespace Korvel::Constant {
class MyEnvironment;
}

class CamFreshman;
class CameraController;
class Changjing;
class PlayingButton;
class Avatar;
class ShipController;
class YuleiMianpian;

// One queued shell-impact report of an online battle.
class boomCall {
 public:
  boomCall(int a_, float b_, int c_) : a(a_), b(b_), c(c_) {}
  int a;    // the shell's server entity id
  float b;  // flight time at the impact, seconds
  int c;    // server entity id of the hit object, -1 without one
};

class GameController : public engine::Component {
 public:
  static constexpr int kShipSlots = 10;
  static constexpr int kShellPool = 200;
  static constexpr int kLowShellPool = 10;
  static constexpr int kTorpedoPool = 100;
  static constexpr int kEffectPool = 200;
  // Explosions and splashes closer than this to one shown in the current half second are refused.
  static constexpr float kEffectSpacing = 5.f;
  // Anchor draws give up after this many tries (at least; 16 per anchor on big maps) and take the
  // best anchor seen.
  static constexpr int kAnchorDraws = 200;
  // Tutorial steps run from 0 to kLastStep; Next does nothing past it.
  static constexpr int kLastStep = 11;
  // End timeline of a mission: the win banner after kWinBannerDelay, the battle left after
  // kWinLeaveDelay on a win or kLossLeaveDelay on a loss; the rating panel kRateDelay after the
  // tutorial's last step.
  static constexpr float kWinBannerDelay = 3.f;
  static constexpr float kWinLeaveDelay = 7.f;
  static constexpr float kLossLeaveDelay = 4.f;
  static constexpr float kRateDelay = 2.f;

  // The controller of the current battle scene; reads as none once its scene is gone.
  static engine::Ref<GameController> instance;

  std::shared_ptr<ShipList> enemy_ships;
  std::shared_ptr<ShipList> ally_ships;
  battle::Link<Changjing> changjing;
  battle::Link<PlayingButton> ui;  // scene
  engine::Ref<engine::GameObject> ship_foward, ship_back, ship_boom, paokoupenhuo;
  std::array<engine::Ref<engine::GameObject>, 5> box;  // crate templates by type 1..4
  engine::Ref<engine::GameObject> paodan, yulei, baozha_1, shuihua;
  battle::Link<CameraController> ca;  // scene
  float time = 0.f;
  Korvel::Constant::MyEnvironment* environment = nullptr;
  bool ai = false;        // scene: fought on the device
  bool freshman = false;  // scene: the tutorial
  int s1 = 0, s2 = 0;
  bool quit = false;
  battle::Link<YuleiMianpian> yl_pian;
  battle::Link<ShipController> ship;
  battle::Link<ShipController> teammate;
  int ship_count = 0;
  std::array<std::shared_ptr<ShipItem>, kShipSlots> ships{};
  std::vector<boomCall> booms;
  battle::ObjectPool paodans, yuleis, baozhas, shuihuas;
  std::vector<std::vector<std::string>> diren, daoju;
  std::deque<std::vector<engine::Ref<engine::GameObject>>> dr, dj;
  std::vector<engine::Ref<engine::GameObject>> daojus;
  Korvel::Info::TaskInfo* task1 = nullptr;
  Korvel::Info::TaskInfo* task2 = nullptr;
  Korvel::Info::TaskInfo* task3 = nullptr;
  Task task;
  std::vector<std::string> targets;
  // Tutorial (scene): step 0 to 11, the hint objects, the practice target, the pointer widget
  // and the guidance line. The tutorial script drives them.
  int fresh_step = 0;
  engine::Ref<engine::GameObject> speed_p, zhuanwan_p, miaozhun_p, shoot_p, p1, p2, skip;
  battle::Link<ShipController> sp1;
  engine::Ref<ui::Widget> laaa;
  engine::Ref<ui::Label> txt;
  battle::Link<CamFreshman> cf;  // scene, tutorial: the opening camera flight
  float six_time = 0.f;
  std::array<engine::Ref<engine::GameObject>, 7> tu{};
  // The battle result, none until the battle flow builds it.
  engine::Value jieguo;
  std::vector<engine::Vector3> baozha_ing, shuihua_ing;
  int tar = 0, tar_num = 0;
  int sum = 0;
  Korvel::Info::LevelInfo* level = nullptr;
  float Boom_time = 0.f;
  int team = 0;
  float wait = 0.f;
  bool paidui = false;
  // Online: the player's battle avatar, and the entities whose turret fire this device reports
  // with their pending fire masks (bit n: turret n + 1 fired). Held by id: gone ones drop out.
  engine::EntityId av;
  std::vector<engine::EntityId> entities;
  std::map<std::int32_t, std::int32_t> dc;
  float refresh_time = 0.f;
  int ob = 0;
  int diren_num = 0;
  bool start = true;
  float wait_time = 1.f;
  float shuaxin_x = 100.f;
  float clear_time = 0.f;
  bool low = false;

  // Set-up of the scene's battle (see the file comment).
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  // "Next" (sent by the tutorial's camera flight) advances the tutorial.
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

  // Makes one ship: a ShipAlone unit by key, or the player's selected ship for the empty key.
  // None (logged) when its record or template is missing.
  engine::Ref<engine::GameObject> setShip(const std::string& key);
  // Makes one crate of type `key` and keeps it in daojus. None (logged) without its template.
  engine::Ref<engine::GameObject> setBox(const std::string& key);
  // The next ship slot: returns ship_count, then raises it.
  int getShipId();

  // Pools. Takes give none when the pool is empty; adds ignore none and an object already pooled.
  engine::Ref<engine::GameObject> getPaodan(const engine::Vector3& position);
  void addPaodan(const engine::Ref<engine::GameObject>& g);
  engine::Ref<engine::GameObject> getYulei(const engine::Vector3& position);
  void addYule(const engine::Ref<engine::GameObject>& g);
  // Shows an explosion or a splash unless one was shown within kEffectSpacing in the current half
  // second, or on the low tier: none then.
  engine::Ref<engine::GameObject> getbaozha(const engine::Vector3& position);
  engine::Ref<engine::GameObject> getShuihua(const engine::Vector3& position);
  void addBaozha(const engine::Ref<engine::GameObject>& g);
  void addShuihua(const engine::Ref<engine::GameObject>& g);

  // Every registered ship picks its opposing list.
  void FindTargets();
  // A ship has sunk (single-player and the tutorial): counters, targets, the win and the loss.
  // Once the result exists a sinking changes nothing.
  void die(ShipController& sh);
  // The battle result, built once: {"1", "2", "3": the three tasks complete, "alone": marker}.
  // A loss (friendly ship sunk, clock at zero) builds it at once, so it is never a win.
  engine::Value over();
  // True once the result is built (a win or a loss is settled).
  bool Finished() const { return !jieguo.IsNone(); }

  // Tutorial: advances one step (nothing past the last step, nor within a second of real time
  // of a freeze at steps 5 and 8), and logs the step events from the current step to the last
  // one when the tutorial is skipped.
  void Next();
  void Skip();

  // Mission placement: releases the next wave around a drawn centre, and places the next crate
  // group. False when nothing was left to release.
  bool ReleaseWave();
  bool PlaceCrateGroup();
  // Anchor tests of the mission placement; true rejects the anchor.
  bool isNear(const engine::Vector3& t) const;
  bool isNear2(const engine::Vector3& t) const;
  bool isNear3(const engine::Vector3& t) const;
  // Draws children of `parent` uniformly until `rejected` passes; after the bounded tries takes
  // the drawn anchor that `badness` scores lowest. None when the parent has no children.
  engine::Ref<engine::Transform> DrawAnchor(const engine::Transform* parent,
                                            const std::function<bool(const engine::Vector3&)>& rejected,
                                            const std::function<float(const engine::Vector3&)>& badness) const;

  // --- Online battle ---
  // Reports sent per report tick (every kReportInterval seconds).
  static constexpr float kReportInterval = 0.1f;
  static constexpr int kFireReports = 2;
  static constexpr int kBoomReports = 10;
  static constexpr float kQueueInterval = 5.f;

  // Makes the player's ship from template "Ship/Ship_" + num; the camera follows it and it is
  // bound to the HUD one frame later. None (logged) without that template.
  engine::Ref<engine::GameObject> PlayerIn(int num);
  // The server has queued the player.
  void onPaidui() { paidui = true; }
  // Lists the entity for fire reports with an empty mask; a listed one is left as it is.
  void addEntity(engine::EntityId en);
  // Turret p + 1 of the entity has fired.
  void addFire(engine::EntityId en, int p);
  void addBoom(const boomCall& bm) { booms.push_back(bm); }
  // The batched reports: at most kFireReports "Fire" and kBoomReports "PaodanBoom" per call.
  void callFire();
  void callBoom();
  // The player's battle avatar; re-taken from the client when the one held is gone (a
  // re-login brings a new one). Nullptr while the player entity is not an avatar.
  Avatar* Av();

 private:
  void MakePools();
  void MakeMission();
  void PlaceTeammate();
  engine::Coroutine WaitandDo(battle::Link<ShipController> s);
  engine::Coroutine WaitandText(float t);
  engine::Coroutine WaitandOver(float t);
  engine::Coroutine WaitandRate(float t);
  void MissionStep();
  void OnlineStep();
  void TimeOut();
  void FriendlyLoss();
  void ShowBanner(const engine::Ref<engine::GameObject>& banner, bool tween);
  void TutorialStep();
  void EnterStep(int step);
  void ShowHint(int i, bool show);
  std::string Guidance(int step) const;
  void AloneTitle(const std::string& text);
  void AloneTxt(const std::string& text);
  engine::Ref<engine::GameObject> ShowEffect(battle::ObjectPool& pool, std::vector<engine::Vector3>& recent,
                                             const engine::Vector3& p, bool explosion);
};
