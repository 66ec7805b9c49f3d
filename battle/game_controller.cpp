/*
 * Runs a battle from set-up to result, in one of four modes chosen in Awake: a reduced low tier,
 * the tutorial, an offline mission or an online battle. A mission builds its ships and crates up
 * front, hidden, in the queues dr and dj; the frame step releases them whenever the field is
 * empty, and sinkings come back through die, which counts them and may end the battle. Online, the
 * frame step joins the queue and copies the avatar's clock and scores, while fire and explosions
 * gather in dc and booms until LateUpdate reports them. The result in jieguo is settled once by
 * over, and later steps check Finished before acting.
 */
#include "battle/game_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/battle_sound.h"
#include "battle/box.h"
#include "battle/camera_controller.h"
#include "battle/changjing.h"
#include "battle/pao.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "battle/torpedo_controller.h"
#include "battle/yulei_mianpian.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "core/audio_manager.h"
#include "core/file_utils.h"
#include "core/flurry_logger.h"
#include "core/game_object_extension.h"
#include "core/singleton.h"
#include "core/ui_button_listenner.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "net/event.h"
#include "online/avatar.h"
#include "online/game_entity.h"
#include "online/online_link.h"
#include "ui/tweens.h"

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using Korvel::Constant::MyEnvironment;

// Set by the first controller to wake; a second one destroys itself and leaves this reference
// alone.
engine::Ref<GameController> GameController::instance;

namespace {

engine::StaticResetter reset_instance("GameController::instance", [] { GameController::instance = nullptr; });

void Fault(const std::string& what) { engine::Log::Error("battle", what); }

Ref<GameObject> Hide(Ref<GameObject> g) { return GameObjectExtension::SetActiveRecursive(std::move(g), false); }

// Entry i of a per-grade list; the nearest entry when a stored grade lies outside the list.
template <class T>
float Graded(const std::vector<T>& list, int i) {
  // An empty list gives 0, which is meaningful for the torpedo reload time: MakeMission reads 0
  // there as a ship without torpedoes.
  if (list.empty()) return 0.f;
  const int last = static_cast<int>(list.size()) - 1;
  // With five entries, grade 7 reads entry 4 and grade -1 reads entry 0.
  return static_cast<float>(list[static_cast<std::size_t>(std::clamp(i, 0, last))]);
}

bool Contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// Fills a pool from the template at `path` under a new parent object; gives the template.
Ref<GameObject> FillPool(battle::ObjectPool& pool, const char* parent_name, const char* path, int count,
                         const std::function<std::string(int)>& name) {
  // A template that is not registered leaves the pool empty and gives a null reference, so Take
  // callers must cope with getting nothing.
  Ref<GameObject> tpl = engine::Resources::Load(path);
  if (!tpl) {
    Fault(std::string("Pool template \"") + path + "\" is not registered; the pool stays empty.");
    return tpl;
  }
  Ref<GameObject> parent = GameObject::Create(parent_name);
  for (int i = 0; i < count; ++i) {
    Ref<GameObject> g = engine::Instantiate(*tpl, &parent->transform());
    // A copy that could not be made is passed over, so the pool may hold fewer than count objects.
    if (!g) continue;
    g->name(name(i));
    pool.Give(g);
  }
  return tpl;
}

}  // namespace

// The order matters: the instance and environment come first, then the lists and pools that ships
// and effects rely on, and the mode's own set-up last. The low tier and the tutorial return early
// and load no mission record.
void GameController::Awake() {
  if (instance && instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  instance = this;
  environment = &MyEnvironment::GetInstance();
  low = !environment->getHigh();

  // The low tier gets a 20 s clock and a pool of shells and nothing else. The ship lists and
  // effect pools are not made here, which is why Update, ShowEffect and die test low before going
  // on.
  if (low) {
    time = 20.f;
    paodan = FillPool(paodans, "Paodans", "Bullet/paodan_low", kLowShellPool,
                      [](int i) { return "paodan" + std::to_string(i); });
    return;
  }

  // The lists must exist before a ship is initialised, since ships are entered in them then.
  enemy_ships = std::make_shared<ShipList>();
  ally_ships = std::make_shared<ShipList>();
  booms.clear();
  for (int i = 1; i <= 4; ++i)
    box[static_cast<std::size_t>(i)] = engine::Resources::Load("Box/Box" + std::to_string(i));
  MakePools();

  ship_boom = engine::Resources::Load("Texiao/ship_boom ");
  ship_foward = engine::Resources::Load("Texiao/ship_foward_effect");
  ship_back = engine::Resources::Load("Texiao/ship_back_effect");
  paokoupenhuo = engine::Resources::Load("Texiao/paokoupenhuo");

  if (Ref<GameObject> tpl = engine::Resources::Load("mianpian/yuleifanwei")) {
    Ref<GameObject> overlay = engine::Instantiate(*tpl);
    if (overlay) yl_pian = overlay->GetComponent<YuleiMianpian>();
  }

  if (freshman) {
    // The rest of the tutorial is its script's.
    if (ca) ca->calc();
    // The tutorial's ship is already in the scene, so it goes straight to the delayed Init that
    // mission ships get too.
    if (ship) StartCoroutine(WaitandDo(ship), "WaitandDo");
    if (laaa) laaa->alpha(0.01f);
    for (const auto& hint : tu)
      if (hint) UIButtonListenner::off(hint);
    return;
  }

  level = environment->getLevel();
  if (ai) {
    environment->FirstBattle(false);
    if (level) {
      FileUtils& store = FileUtils::getInstance();
      auto& logger = Zb::Qn::Singleton<FlurryLogger>::Instance();
      // The file named after the mission key marks that the mission has been entered before. When
      // it reads back as nothing, it is written and a first play is logged; after that the entry
      // counts as a replay.
      if (!store.ReadFile(level->key + "jinru")) {
        store.WriteFile(level->key + "jinru", 11);
        logger.Level_Play_First(environment->Level());
      } else {
        logger.Level_Play_Replay(environment->Level());
      }
      if (Ref<GameObject> map_tpl = engine::Resources::Load("Changjing/" + level->changjing)) {
        if (Ref<GameObject> map = engine::Instantiate(*map_tpl)) changjing = map->GetComponent<Changjing>();
      } else {
        Fault("Map \"Changjing/" + level->changjing + "\" of " + level->key + " is not registered.");
      }
    }
  } else {
    // Online the server names the map, so it is built when this message arrives. The handler
    // captures this and is registered under it as owner, which lets OnDestroy remove it before the
    // pointer goes stale.
    net::Event::registerOut("onLoadChangejing", net::Owner{this, "GameController"}, "onLoadChangejing", [this](int id) {
      // A repeated message must not build a second map: the first would stay in the scene while
      // changjing pointed to the new one.
      if (changjing) {
        engine::Log::Warning("battle", "onLoadChangejing: map " + std::to_string(id) + " named again; the map stays");
        return;
      }
      Ref<GameObject> tpl = engine::Resources::Load("Changjing/" + std::to_string(id));
      if (!tpl) {
        engine::Log::Error("battle", "onLoadChangejing: the server names map " + std::to_string(id) +
                                         ", which has no template; no map is built");
        return;
      }
      if (Ref<GameObject> map = engine::Instantiate(*tpl)) changjing = map->GetComponent<Changjing>();
    });
  }

  if (ai) {
    if (!level) {
      Fault("No mission record for mission " + std::to_string(environment->Level()) +
            "; the battle is set up without ships.");
      return;
    }
    MakeMission();
  } else {
    // A starting value for the online clock; once the player is in a battle, OnlineStep overwrites
    // it with the avatar's time.
    time = -10.f;
  }
}

// Keeps the templates beside the pools filled from them. It depends on ai and freshman being set
// already, because these decide whether the pooled shells and torpedoes get a GameEntity.
void GameController::MakePools() {
  paodan =
      FillPool(paodans, "Paodans", "Bullet/paodan", kShellPool, [](int i) { return "paodan" + std::to_string(i); });
  yulei = FillPool(yuleis, "Yuleis", "Bullet/torpedo", kTorpedoPool, [](int i) { return "yulei" + std::to_string(i); });
  baozha_1 =
      FillPool(baozhas, "baozhas", "Texiao/paodan_explosion", kEffectPool, [](int) { return std::string("baozha"); });
  shuihua = FillPool(shuihuas, "shuihuas", "texiao/shuihua", kEffectPool, [](int) { return std::string("shuihua"); });
  // Online, the server's shells and torpedoes are shown on pooled objects through their mirrors.
  if (ai || freshman) return;
  // A template may carry a GameEntity of its own, so it is added just to objects that have none.
  for (battle::ObjectPool* pool : {&paodans, &yuleis})
    for (const Ref<GameObject>& g : pool->list())
      if (g && !g->GetComponent<GameEntity>()) g->AddComponent<GameEntity>()->isPaodan = true;
}

// Builds the mission in a fixed order: the player's ship, the teammate placed beside it, then the
// hidden waves and crates. Nothing further is set up if the player's ship cannot be made.
void GameController::MakeMission() {
  // The member ship must still be empty here: setShip puts a ship on the map's start position as
  // long as it is. Assigning it just below keeps the teammate and the enemies off that spot.
  Ref<GameObject> player = setShip(level->ship);
  if (!player) {
    Fault("The player ship of " + level->key + " could not be made; the battle is set up without ships.");
    return;
  }
  ship = player->GetComponent<ShipController>();
  if (ca) {
    ca->ship = Ref<engine::Transform>(&player->transform());
    ca->calc();
  }
  if (ship) {
    ship->ai = false;
    ship->isPlayer = true;
    StartCoroutine(WaitandDo(ship), "WaitandDo");

    if (ui) {
      // A reload time of 0 stands for no torpedoes, and then the torpedo control and its button
      // are switched off.
      const bool torpedoes = ship->yulei_reload_time != 0.f;
      if (ui->yulei) {
        if (torpedoes) ui->yulei->tor = player->GetComponentInChildren<torpedoController>(true);
        GameObjectExtension::SetActiveRecursive(Ref<GameObject>(ui->yulei->gameObject()), torpedoes);
      }
      if (ui->yulei_button) ui->yulei_button->SetActive(torpedoes);
    }
    if (yl_pian) yl_pian->init(*ship);
  }

  if (!level->teammate.empty()) {
    // The teammate is placed now but stays without ai and Init until the start delay ends in
    // MissionStep.
    if (Ref<GameObject> mate = setShip(level->teammate)) {
      teammate = mate->GetComponent<ShipController>();
      PlaceTeammate();
    }
  }

  time = static_cast<float>(level->time);

  diren = level->enemy_info;
  // The total is kept apart because dr shrinks as waves are released; the title needs both
  // numbers, as in "Wave 2/5".
  diren_num = static_cast<int>(diren.size());
  targets = level->target;
  for (const auto& wave : diren) {
    std::vector<Ref<GameObject>> units(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) {
      Ref<GameObject> unit = setShip(wave[i]);
      if (!unit) continue;
      // Targets are matched by unit key, so each unit of the waves whose key is listed gets the
      // mark.
      if (Contains(targets, wave[i]))
        if (auto sc = unit->GetComponent<ShipController>()) sc->is_target = true;
      units[i] = unit;
      // Units are built ahead of time and hidden; ReleaseWave positions them, switches them on and
      // calls Init.
      Hide(unit);
    }
    dr.push_back(std::move(units));
  }

  daoju = level->daoju;
  for (const auto& group : daoju) {
    std::vector<Ref<GameObject>> crates(group.size());
    std::size_t next = 0;
    for (const auto& key : group) {
      // Blank keys and failed crates leave no gap: the made crates are packed to the front and the
      // rest of the slots stay null. Keys "", "2", "3" give the crates 2 and 3, then one null.
      if (key.empty()) continue;
      Ref<GameObject> crate = setBox(key);
      if (!crate) continue;
      Hide(crate);
      crates[next++] = crate;
    }
    dj.push_back(std::move(crates));
  }

  // A null task record is accepted here; over logs it and counts that task as not complete.
  task1 = environment->getTask(level->task_1);
  task2 = environment->getTask(level->task_2);
  task3 = environment->getTask(level->task_3);

  if (ui && ui->matching) Hide(ui->matching);
}

void GameController::PlaceTeammate() {
  if (!teammate || !ship) return;
  // The integer Range leaves out its upper end, so f runs from -5 to 4 and w is 5 or 6. With w =
  // 6, u = 0.8 and f = 3 the teammate stands 6 units to the left of the player and 3 ahead, on the
  // same heading.
  const int f = engine::Random::Range(-5, 5);
  const int w = engine::Random::Range(5, 7);
  const float u = engine::Random::value();
  const float s = static_cast<float>(u > 0.5f ? -w : w);
  const engine::Transform& p = ship->transform();
  engine::Transform& t = teammate->transform();
  t.position(p.position() + p.right() * s + p.forward() * static_cast<float>(f));
  t.eulerAngles(p.eulerAngles());
}

// Puts off a ship's Init by one frame. The ship may be destroyed meanwhile, so the link is tested
// again after the wait, and the HUD is given the ship before Init(0) runs.
engine::Coroutine GameController::WaitandDo(battle::Link<ShipController> s) {
  co_yield engine::NextFrame{};
  if (!s) co_return;
  if (ui) ui->setShip(*s);
  s->Init(0);
}

void GameController::Update() {
  if (low) return;
  clear_time += engine::Time::deltaTime();
  // Forgetting the recent positions about twice a second lets effects show again at the same spot;
  // between clears ShowEffect suppresses those too close together.
  if (clear_time > 0.5f) {
    clear_time = 0.f;
    baozha_ing.clear();
    shuihua_ing.clear();
  }
  if (freshman) {
    TutorialStep();
    return;
  }
  // Once quit is set, neither the mission nor the online step runs; the tutorial branch above does
  // not look at it.
  if (quit) return;
  if (!ai) {
    OnlineStep();
    return;
  }
  MissionStep();
}

// --- Online battle ------------------------------------------------------------------------------

Avatar* GameController::Av() {
  // The avatar is held by id and looked up on each call, because the entity can vanish between
  // frames. A held entity that is no longer the player's is given up as well.
  if (auto* held = dynamic_cast<Avatar*>(EGameObject::Find(av)); held && held->isPlayer()) return held;
  // Gone, or replaced after a re-login: the player's avatar now, whose fire is reported too.
  auto* player = dynamic_cast<Avatar*>(online::Player());
  av = player ? player->ref() : engine::EntityId{};
  if (player != nullptr && paidui) addEntity(av);
  return player;
}

void GameController::OnlineStep() {
  const float dt = engine::Time::deltaTime();
  // The start delay does not return here, unlike in a mission, so queueing and score updates go on
  // while it runs.
  if (wait_time > 0.f) {
    wait_time -= dt;
    if (wait_time <= 0.f && ui && !ui->start) ui->GameStart();
  }
  if (paidui) {
    Avatar* me = Av();
    if (me == nullptr) return;
    team = me->team;
    time = static_cast<float>(me->getTime());
    // For example, with scores 3 and 5 a player of team 0 gets s1 = 3 and s2 = 5, while a player
    // of the other team gets s1 = 5 and s2 = 3.
    const int score0 = me->getScore0(), score1 = me->getScore1();
    // s1 is always the player's side.
    s1 = team != 0 ? score1 : score0;
    s2 = team != 0 ? score0 : score1;
    return;
  }
  // Until paidui is set, the request to queue is repeated at this interval. The wait is restarted
  // even when there is no avatar yet, so the next try comes one interval later.
  if (wait > 0.f) {
    wait -= dt;
    return;
  }
  wait = kQueueInterval;
  if (Avatar* me = Av()) {
    me->paidui();
    addEntity(me->ref());
  }
}

// Makes the player's ship for an online battle and hands it to the camera. A model without a
// ShipController is still returned, but ship is then null and no Init follows.
Ref<GameObject> GameController::PlayerIn(int num) {
  Ref<GameObject> tpl = engine::Resources::Load("Ship/Ship_" + std::to_string(num));
  if (!tpl) {
    Fault("The online ship model " + std::to_string(num) + " has no template \"Ship/Ship_" + std::to_string(num) +
          "\".");
    return {};
  }
  Ref<GameObject> obj = engine::Instantiate(*tpl);
  ship = obj ? obj->GetComponent<ShipController>() : Ref<ShipController>();
  if (!ship) return obj;
  if (ca) ca->ship = Ref<engine::Transform>(&obj->transform());
  ship->ai = false;
  StartCoroutine(WaitandDo(ship), "WaitandDo");
  return obj;
}

void GameController::addEntity(engine::EntityId en) {
  // An entity already listed keeps its pending fire bits; adding it again would reset them to 0.
  if (en.IsNone() || std::find(entities.begin(), entities.end(), en) != entities.end()) return;
  entities.push_back(en);
  dc[en.id] = 0;
}

void GameController::addFire(engine::EntityId en, int p) {
  if (en.IsNone()) return;
  // The double remainder brings any number, negative ones included, into 0 to 31: 33 becomes 1 and
  // -3 becomes 29. Repeated shots on one bit before the next report merge into one.
  const int bit = ((p % 32) + 32) % 32;
  dc[en.id] |= static_cast<std::int32_t>(1u << bit);
}

void GameController::LateUpdate() {
  if (low || ai) return;
  Boom_time += engine::Time::deltaTime();
  if (Boom_time <= kReportInterval) return;
  // The timer restarts from 0 after a report, so fire bits and explosions gather for a full
  // interval before they go out together.
  Boom_time = 0.f;
  callFire();
  callBoom();
}

// Sends the gathered fire bits of each listed entity with its aim point. Entities that no longer
// exist are dropped on the way, together with their masks.
void GameController::callFire() {
  int reported = 0;
  for (auto it = entities.begin(); it != entities.end();) {
    EGameObject* e = EGameObject::Find(*it);
    if (e == nullptr) {
      dc.erase(it->id);
      it = entities.erase(it);
      continue;
    }
    std::int32_t& mask = dc[it->id];
    // The iterator moves on here because the branches below continue or break; the mask reference
    // belongs to dc and is not affected.
    ++it;
    if (mask <= 0) continue;
    // Beyond the limit the remaining entities keep their bits for a later call.
    if (reported == kFireReports) break;
    ShipController* sc = e->ship.get();
    if (sc == nullptr || !sc->paokong) {
      engine::Log::Warning("battle", "Fire of entity " + std::to_string(e->id()) + " has no ship to aim from; dropped");
      mask = 0;
      continue;
    }
    const Vector3 aim = sc->paokong->dajidian;
    // The aim height travels in tenths above the mask, with negative heights taken as 0. A height
    // of 2.34 rounds to 23, and with bits 0 and 2 set (mask 5) the value sent is 230005.
    const int h = static_cast<int>(engine::Mathf::RoundToEven(std::max(0.f, aim.y * 10.f)));
    e->cellCall("Fire", {engine::Value(mask + 10000 * h),
                         engine::Value(Korvel::Constant::MyUtil::PositionToInt(aim))});
    mask = 0;
    ++reported;
  }
}

void GameController::callBoom() {
  net::Entity* player = online::Player();
  if (player == nullptr) return;
  // Explosions go out oldest first, a limited number per call, and the others wait. The entry is
  // copied before the erase, which would invalidate a reference to it. Without a player nothing is
  // removed.
  for (int sent = 0; sent < kBoomReports && !booms.empty(); ++sent) {
    const boomCall bm = booms.front();
    booms.erase(booms.begin());
    player->cellCall("PaodanBoom", {engine::Value(bm.a), engine::Value(bm.b), engine::Value(bm.c)});
  }
}

// One frame of an offline mission: first the start delay, then the clock, the release of crates
// and waves, and last the time limit.
void GameController::MissionStep() {
  const float dt = engine::Time::deltaTime();
  if (wait_time > 0.f) {
    wait_time -= dt;
    if (wait_time <= 0.f) {
      // Once only: a second start would pause the battle on the briefing again.
      if (ui && !ui->start) ui->GameStart();
      if (teammate) {
        teammate->ai = true;
        teammate->Init(1);
      }
    }
    // Returning during the delay keeps the mission clock and the first wave from starting early.
    return;
  }

  if (!Finished()) time -= dt;

  const bool briefing_open = ui && ui->mission_info && ui->mission_info->activeSelf();
  // Release works in two stages. On the first frame with an empty field the time is noted and a
  // crate group placed; over 2 s later the next wave comes. A field cleared at 40 s gets its
  // crates then and its wave on the first frame past 42 s.
  if (enemy_ships && enemy_ships->empty() && !briefing_open) {
    const float now = engine::Time::time();
    const bool running = engine::Time::timeScale() > 0.f;
    // A refresh_time of 0 means that no pause is being counted. Both stages also wait while the
    // time scale is 0.
    if (refresh_time == 0.f && running) {
      refresh_time = now;
      PlaceCrateGroup();
    }
    if (now - refresh_time > 2.f && running) {
      // The start sound plays once, with the first release; the flag is cleared before it.
      if (start) {
        start = false;
        AudioManager::Instance()->GameStart();
      }
      refresh_time = 0.f;
      ReleaseWave();
    }
  }

  if (time <= 0.f && !Finished()) TimeOut();
}

// Ends the mission as a loss on time. The call to over makes Finished true, which keeps
// MissionStep from coming back here on the next frame.
void GameController::TimeOut() {
  StartCoroutine(WaitandOver(kLossLeaveDelay), "WaitandOver");
  AudioManager::Instance()->Fail();
  time = 0.f;
  ShowBanner(ui ? ui->Mission_failed : Ref<GameObject>{}, false);
  over();
}

void GameController::FriendlyLoss() {
  StartCoroutine(WaitandOver(kLossLeaveDelay), "WaitandOver");
  ShowBanner(ui ? ui->Mission_failed : Ref<GameObject>{}, true);
  AudioManager::Instance()->Fail();
  // Settled now: a last target sunk before the battle is left must not turn the loss into a win.
  over();
}

void GameController::ShowBanner(const Ref<GameObject>& banner, bool tween) {
  if (!banner) return;
  if (tween)
    if (auto fade = banner->GetComponent<ui::TweenAlpha>()) fade->enabled(true);
  GameObjectExtension::SetActiveRecursive(banner, true);
}

engine::Coroutine GameController::WaitandText(float t) {
  co_yield engine::WaitForSeconds{t};
  AudioManager::Instance()->MissionComplete();
  ShowBanner(ui ? ui->Mission_complete : Ref<GameObject>{}, true);
}

engine::Coroutine GameController::WaitandOver(float t) {
  co_yield engine::WaitForSeconds{t};
  // The HUD is tested after the wait, since it may be gone by then.
  if (ui) ui->quit();
}

engine::Coroutine GameController::WaitandRate(float t) {
  co_yield engine::WaitForSeconds{t};
  if (ui) ui->rate();
}

void GameController::AloneTitle(const std::string& text) {
  if (ui && ui->alone_title) ui->alone_title->text(text);
}

void GameController::AloneTxt(const std::string& text) {
  if (ui && ui->alone_txt) ui->alone_txt->text(text);
}

// Settles the result on the first call and returns the stored one on later calls, so a loss cannot
// become a win or the reverse.
engine::Value GameController::over() {
  if (Finished()) return jieguo;
  // Clearing everything counts only with no enemy left on the field and no wave still queued. For
  // this die takes the sunk ship out of enemy_ships before it calls over.
  if (enemy_ships && enemy_ships->empty() && dr.empty()) task.KillAll();
  // The share of hit points left, 0.25 for 250 of 1000, has to be set before getInfo, because the
  // tasks are judged on what that returns. No ship, or a maximum of 0, gives 0.
  task.setHpLeft(ship && ship->max_hp > 0.f ? ship->hp / ship->max_hp : 0.f);
  const engine::Value info = task.getInfo();
  auto complete = [&info, this](const Korvel::Info::TaskInfo* t, const char* which) {
    if (!t) {
      Fault(std::string("The mission has no record for its task ") + which + "; it counts as not complete.");
      return false;
    }
    return t->Complete(info);
  };
  const bool t1 = complete(task1, "1"), t2 = complete(task2, "2"), t3 = complete(task3, "3");
  // Only the first task decides whether a failed play is logged; the other two just enter the
  // result.
  if (!t1) Zb::Qn::Singleton<FlurryLogger>::Instance().Level_Play_Failed(environment ? environment->Level() : 0);
  // The lobby looks for the "alone" key only; a map cannot hold itself, so it holds a marker.
  jieguo = engine::Value::MapOf({{"1", engine::Value(t1)},
                                 {"2", engine::Value(t2)},
                                 {"3", engine::Value(t3)},
                                 {"alone", engine::Value(true)}});
  return jieguo;
}

void GameController::OnDestroy() { net::Event::deregisterOut(this); }

// An empty key makes the player's selected ship, with values looked up by its grades; any other
// key makes the unit of that record. The result is null without a record or template, and an
// object without a ShipController comes back with no values set.
Ref<GameObject> GameController::setShip(const std::string& key) {
  sum += 1;
  Ref<GameObject> obj;
  ShipController* sc = nullptr;
  std::string name;
  if (key.empty()) {
    const int number = environment->Ship();
    Korvel::Info::ShipInfo* info = environment->getShip();
    Ref<GameObject> tpl = engine::Resources::Load("Ship/Ship_" + std::to_string(number));
    if (!info || !tpl) {
      Fault("The selected ship " + std::to_string(number) + " has no record or no template \"Ship/Ship_" +
            std::to_string(number) + "\".");
      return {};
    }
    obj = engine::Instantiate(*tpl);
    if (!obj || !(sc = obj->GetComponent<ShipController>().get())) {
      Fault("Template \"Ship/Ship_" + std::to_string(number) + "\" has no ShipController.");
      return obj;
    }
    name = info->name;
    // g[1] selects the hit points, g[0] the damage, g[2] speed and turning, and g[3] range, reload
    // times and offset.
    const auto& g = info->ship_level;
    sc->max_hp = sc->hp = Graded(info->hp_list, g[1]);
    // Distances and speed are stored in tens of world units: a record value of 6 becomes 60.
    sc->detected_distance = info->detected_distance * 10.f;
    sc->be_detected_distance = info->be_detected_distance * 10.f;
    sc->baojilv = info->gun_cri;
    sc->paodan_time = info->paodan_time;
    sc->max_attack_distance = Graded(info->attack_distance_list, g[3]) * 10.f;
    sc->max_angle_speed = Graded(info->angle_speed_list, g[2]);
    sc->max_dam = Graded(info->gun_maxdmg_list, g[0]);
    sc->min_dam = Graded(info->gun_mindmg_list, g[0]);
    sc->yulei_dam = Graded(info->yulei_dmg_list, g[0]);
    sc->yulei_reload_time = Graded(info->yulei_reload_list, g[3]);
    sc->reload_time = Graded(info->reload_list, g[3]);
    sc->yulei_num = info->yulei_num;
    sc->offset = Graded(info->offset_list, g[3]);
    sc->max_speed = Graded(info->speed_list, g[2]) * 10.f;
    sc->yulei_fudong = info->dmg_range2;
    sc->yulei_dispear_time = info->yulei_dispear_time;
  } else {
    Korvel::Info::ShipAlone* unit = environment->getAloneShip(key);
    if (!unit) {
      Fault("No unit record \"" + key + "\".");
      return {};
    }
    Ref<GameObject> tpl = engine::Resources::Load("Ship/" + unit->modelID);
    if (!tpl) {
      Fault("Unit \"" + key + "\" names template \"Ship/" + unit->modelID + "\", which is not registered.");
      return {};
    }
    obj = engine::Instantiate(*tpl);
    if (!obj || !(sc = obj->GetComponent<ShipController>().get())) {
      Fault("Template \"Ship/" + unit->modelID + "\" has no ShipController.");
      return obj;
    }
    // The record's scale multiplies the template's own scale and does not replace it.
    obj->transform().localScale(obj->transform().localScale() * unit->scale);
    name = unit->name;
    sc->max_hp = sc->hp = static_cast<float>(unit->hp);
    sc->detected_distance = unit->detected_distance * 10.f;
    sc->be_detected_distance = unit->be_detected_distance * 10.f;
    sc->baojilv = unit->gun_cri;
    sc->paodan_time = unit->paodan_time;
    sc->max_attack_distance = unit->attack_distance * 10.f;
    sc->max_angle_speed = unit->angle_speed;
    sc->max_dam = static_cast<float>(unit->gun_maxdmg);
    sc->min_dam = static_cast<float>(unit->gun_mindmg);
    sc->yulei_dam = static_cast<float>(unit->yulei_dmg);
    sc->yulei_reload_time = unit->yulei_reload;
    sc->reload_time = unit->reload;
    sc->yulei_num = unit->yulei_num;
    sc->offset = unit->offset;
    sc->max_speed = unit->speed * 10.f;
    sc->yulei_fudong = unit->dmg_range2;
    sc->yulei_dispear_time = unit->yulei_dispear_time;
    // Set for recorded units and not for the player's selected ship: 70 % of the full range, so a
    // record value of 8 gives a maximum of 80 and an attack distance of 56.
    sc->attack_distance = sc->max_attack_distance * 0.7f;
  }
  // Holds just for the first ship, because MakeMission fills ship right after it is made. Without
  // a map the object stays where its template puts it.
  if (!ship && changjing && changjing->ship_position) {
    obj->transform().position(changjing->ship_position->position());
    obj->transform().eulerAngles(changjing->ship_position->eulerAngles());
  }
  obj->name(name);
  // die looks this key up in targets to tell whether a mission target was sunk.
  sc->alone_id = key;
  return obj;
}

Ref<GameObject> GameController::setBox(const std::string& key) {
  Ref<GameObject> tpl = engine::Resources::Load("Box/Box" + key);
  if (!tpl) {
    Fault("Crate template \"Box/Box" + key + "\" is not registered.");
    return {};
  }
  Ref<GameObject> crate = engine::Instantiate(*tpl);
  // The crate is listed from set-up on, so the spacing test in isNear3 covers crates of later
  // groups too.
  if (crate) daojus.push_back(crate);
  return crate;
}

int GameController::getShipId() { return ship_count++; }

Ref<GameObject> GameController::getPaodan(const Vector3& position) { return paodans.Take(position); }
void GameController::addPaodan(const Ref<GameObject>& g) { paodans.Give(g); }
Ref<GameObject> GameController::getYulei(const Vector3& position) { return yuleis.Take(position); }
void GameController::addYule(const Ref<GameObject>& g) { yuleis.Give(g); }
void GameController::addBaozha(const Ref<GameObject>& g) { baozhas.Give(g); }
void GameController::addShuihua(const Ref<GameObject>& g) { shuihuas.Give(g); }

Ref<GameObject> GameController::getbaozha(const Vector3& position) {
  return ShowEffect(baozhas, baozha_ing, position, true);
}

Ref<GameObject> GameController::getShuihua(const Vector3& position) {
  return ShowEffect(shuihuas, shuihua_ing, position, false);
}

// Shows a pooled effect and plays its sound unless another of the same kind was shown close by
// since the last clear. Several hits at one place thus use one object and one sound.
Ref<GameObject> GameController::ShowEffect(battle::ObjectPool& pool, std::vector<Vector3>& recent, const Vector3& p,
                                           bool explosion) {
  if (low) return {};
  for (const Vector3& q : recent)
    if (engine::Distance(q, p) < kEffectSpacing) return {};
  Ref<GameObject> g = pool.Take(p);
  // An effect that could not be taken from the pool is not noted as recent, so it does not block
  // the next one nearby.
  if (!g) return {};
  recent.push_back(p);
  // Without a ship to listen from, the sound gets an infinite distance.
  const float distance = ship ? engine::Distance(p, ship->transform().position()) : engine::Mathf::Infinity;
  if (explosion)
    battle::Sound::Baozha(distance);
  else
    battle::Sound::Water(distance);
  return g;
}

void GameController::FindTargets() {
  if (ui && ui->matching && ui->matching->activeSelf()) {
    AudioManager::Instance()->MathingOver();
    Hide(ui->matching);
  }
  // The count is capped at the number of slots so that the index stays inside ships.
  const int n = std::min(ship_count, kShipSlots);
  for (int i = 0; i < n; ++i) {
    const auto& entry = ships[static_cast<std::size_t>(i)];
    if (entry && entry->ship) entry->ship->findTarget();
  }
}

// Handles a sinking: the tutorial takes it as its next step, a finished battle and the low tier
// ignore it, and otherwise it goes to the loss check, the counters, the tasks and the win check,
// in that order.
void GameController::die(ShipController& sh) {
  if (freshman) {
    Next();
    return;
  }
  if (Finished()) return;
  // The low tier has no mission, tasks or result: the sunk ship's own step leaves the battle.
  if (low) return;
  ship_count -= 1;
  // Losing a friendly ship ends the battle here, before the sinking can count as a target, a kill
  // or a task.
  if (sh.friend_) {
    FriendlyLoss();
    return;
  }
  if (auto it = std::find(targets.begin(), targets.end(), sh.alone_id); it != targets.end()) {
    // One entry goes per sinking, so a key listed twice takes two sinkings.
    targets.erase(it);
    if (dr.empty()) {
      tar += 1;
      AloneTxt("Target Destoryed: " + std::to_string(tar) + "/" + std::to_string(tar_num));
    }
  }
  // While waves remain queued the counter shows units of the current wave; during the last wave it
  // shows mission targets. ReleaseWave sets the matching total.
  if (!dr.empty()) {
    tar += 1;
    AloneTxt("Units Destoryed: " + std::to_string(tar) + "/" + std::to_string(tar_num));
  }
  s1 += 1;
  // The class is searched for inside the type text, so a longer type containing "dd" counts too.
  if (sh.type.find("dd") != std::string::npos) task.Killdd();
  if (sh.type.find("bb") != std::string::npos) task.Killbb();
  if (sh.type.find("ca") != std::string::npos) task.Killca();
  if (sh.type.find("turrets") != std::string::npos) task.KillTureets();
  if (sh.item && enemy_ships)
    enemy_ships->erase(std::remove(enemy_ships->begin(), enemy_ships->end(), sh.item), enemy_ships->end());
  // The win is recorded before over reads the tasks. The result is fixed at once, while the banner
  // and the leaving follow after their own delays.
  if (targets.empty()) {
    task.Win();
    StartCoroutine(WaitandText(kWinBannerDelay), "WaitandText");
    over();
    StartCoroutine(WaitandOver(kWinLeaveDelay), "WaitandOver");
  }
  if (ui && ui->destroy_icon) ui->destroy_icon->go();
  if (ui && ui->ship)
    ui->ship->kills += 1;
  else if (ship)
    ship->kills += 1;
}

// --- Mission placement --------------------------------------------------------------------------

bool GameController::isNear(const Vector3& t) const {
  // Enemy ships keep 40 units from the player, 20 from the teammate and 8 from enemies already on
  // the field.
  if (ship && engine::Distance(t, ship->transform().position()) < 40.f) return true;
  if (teammate && engine::Distance(t, teammate->transform().position()) < 20.f) return true;
  if (enemy_ships)
    for (const auto& e : *enemy_ships)
      if (e && e->ship && engine::Distance(t, e->ship->transform().position()) < 8.f) return true;
  return false;
}

bool GameController::isNear2(const Vector3& t) const {
  if (ship && engine::Distance(t, ship->transform().position()) < 40.f) return true;
  if (teammate && engine::Distance(t, teammate->transform().position()) < 20.f) return true;
  // The limits for turrets differ from isNear in this one: 10 units between enemies, not 8.
  if (enemy_ships)
    for (const auto& e : *enemy_ships)
      if (e && e->ship && engine::Distance(t, e->ship->transform().position()) < 10.f) return true;
  return false;
}

bool GameController::isNear3(const Vector3& t) const {
  if (ship) {
    // Crates belong in a ring of 10 to 60 units around the player, at least 5 units from other
    // crates.
    const float d = engine::Distance(t, ship->transform().position());
    if (d > 60.f || d < 10.f) return true;
  }
  for (const auto& c : daojus)
    if (c && engine::Distance(t, c->transform().position()) < 5.f) return true;
  return false;
}

// Draws children of parent at random and returns the first that passes, or else the drawn one with
// the lowest badness. Null comes back only for an absent or childless parent, and the callers then
// leave the object where it is.
Ref<engine::Transform> GameController::DrawAnchor(const engine::Transform* parent,
                                                  const std::function<bool(const Vector3&)>& rejected,
                                                  const std::function<float(const Vector3&)>& badness) const {
  if (!parent || parent->childCount() == 0) return {};
  const int n = static_cast<int>(parent->childCount());
  engine::Transform* best = nullptr;
  float best_score = engine::Mathf::Infinity;
  // Enough draws that an anchor passing the tests is all but certain to be found when one exists.
  const int draws = std::max(kAnchorDraws, 16 * n);
  // Draws may repeat an anchor. With 10 anchors there are at least 160 draws, and the chance of
  // missing a particular one is 0.9 to the power 160, about 5 in 100 million.
  for (int attempt = 0; attempt < draws; ++attempt) {
    engine::Transform& a = parent->GetChild(static_cast<std::size_t>(engine::Random::Range(0, n)));
    if (!rejected(a.position())) return Ref<engine::Transform>(&a);
    const float score = badness(a.position());
    // Testing best as well keeps the first rejected anchor whatever its score, so the fallback is
    // not null.
    if (!best || score < best_score) {
      best = &a;
      best_score = score;
    }
  }
  engine::Log::Warning("battle", "No anchor under \"" + parent->gameObject().name() +
                                     "\" passed the placement tests in " + std::to_string(draws) +
                                     " draws; the closest fit is used. The map needs more anchors.");
  return Ref<engine::Transform>(best);
}

// Takes the next wave from the queue, picks a centre for it and places its units on anchors around
// that point. With no wave left or no map it returns false and changes nothing.
bool GameController::ReleaseWave() {
  if (dr.empty() || !changjing) return false;
  ob += 1;
  AloneTitle("Wave " + std::to_string(ob) + "/" + std::to_string(diren_num));
  std::vector<Ref<GameObject>> wave = std::move(dr.front());
  // The wave leaves the queue before the label is chosen, so an empty dr means that this is the
  // last wave; die reads it the same way.
  dr.pop_front();
  tar = 0;
  tar_num = static_cast<int>(wave.size());
  if (!dr.empty()) {
    AloneTxt("Units Destoryed: 0/" + std::to_string(tar_num));
  } else {
    tar_num = static_cast<int>(targets.size());
    AloneTxt("Target Destoryed: 0/" + std::to_string(tar_num));
  }

  const Vector3 player = ship ? ship->transform().position() : Vector3(0.f);
  auto draw_centre = [this] {
    const float x = engine::Random::Range(-shuaxin_x, shuaxin_x);
    const float z = engine::Random::Range(-shuaxin_x, shuaxin_x);
    return Vector3(x, 0.f, z);
  };
  Vector3 c = draw_centre();
  if (ob == 1) {
    // The first wave comes 50 units straight ahead of the player; later ones get a random centre
    // 40 to 72 units away.
    if (ship) c = player + ship->transform().forward() * 50.f;
  } else {
    auto off_band = [&](const Vector3& v) {
      const float d = engine::Distance(v, player);
      return d < 40.f || d > 72.f;
    };
    Vector3 best = c;
    float best_miss = engine::Mathf::Infinity;
    bool found = false;
    for (int attempt = 0; attempt < kAnchorDraws; ++attempt) {
      if (attempt > 0) c = draw_centre();
      if (!off_band(c)) {
        found = true;
        break;
      }
      // 56 is the middle of the band from 40 to 72. If no draw falls inside, the nearest to it
      // wins: a centre at distance 80 misses by 24 and beats one at 30, which misses by 26.
      const float miss = std::fabs(engine::Distance(c, player) - 56.f);
      if (miss < best_miss) {
        best_miss = miss;
        best = c;
      }
    }
    if (!found) c = best;
  }

  for (const Ref<GameObject>& unit : wave) {
    if (!unit) continue;
    Ref<ShipController> sc = unit->GetComponent<ShipController>();
    if (!sc) continue;
    const bool turret = sc->type == "turrets";
    const engine::Transform* parent = (turret ? changjing->paota_position : changjing->enemy_position).get();
    // An anchor must lie within 30 units of the wave's centre and keep its distance from ships
    // already there.
    auto rejected = [&](const Vector3& t) {
      return engine::Distance(t, c) > 30.f || (turret ? isNear2(t) : isNear(t));
    };
    auto badness = [&](const Vector3& t) {
      // Crowding weighs far more than distance: an anchor 42 units from the centre scores 12, one
      // in range but too near a ship scores 1000.
      return std::max(0.f, engine::Distance(t, c) - 30.f) + ((turret ? isNear2(t) : isNear(t)) ? 1000.f : 0.f);
    };
    Ref<engine::Transform> anchor = DrawAnchor(parent, rejected, badness);
    if (ship) sc->target = Ref<engine::Transform>(&ship->transform());
    if (anchor) unit->transform().position(anchor->position());
    // The bow points at a spot up to 3 units off the player along each axis, so the units do not
    // share one exact heading.
    const float x = engine::Random::Range(-3.f, 3.f);
    const float z = engine::Random::Range(-3.f, 3.f);
    unit->transform().LookAt(player + Vector3(x, 0.f, z));
    GameObjectExtension::SetActiveRecursive(unit, true);
    sc->ai = true;
    // Init enters the unit in enemy_ships, so the next unit of the wave keeps clear of it and
    // MissionStep no longer finds the field empty.
    sc->Init(2);
  }
  // Targets are searched after the whole wave is in place, so ships already in the battle can find
  // the new units.
  FindTargets();
  return true;
}

// Takes the next crate group and spreads it over the anchors that enemy ships use as well. Null
// slots left by set-up are skipped.
bool GameController::PlaceCrateGroup() {
  if (dj.empty() || !changjing) return false;
  std::vector<Ref<GameObject>> group = std::move(dj.front());
  dj.pop_front();
  for (const Ref<GameObject>& crate : group) {
    if (!crate) continue;
    auto badness = [this](const Vector3& t) {
      float score = 0.f;
      if (ship) {
        const float d = engine::Distance(t, ship->transform().position());
        // The score is the distance outside the ring: 70 units away costs 10, 4 units away costs
        // 6. A crate closer than 5 units adds 1000, so overlap is the last choice.
        score += std::max(0.f, d - 60.f) + std::max(0.f, 10.f - d);
      }
      for (const auto& other : daojus)
        if (other && engine::Distance(t, other->transform().position()) < 5.f) score += 1000.f;
      return score;
    };
    Ref<engine::Transform> anchor = DrawAnchor(
        changjing->enemy_position.get(), [this](const Vector3& t) { return isNear3(t); }, badness);
    if (anchor) crate->transform().position(anchor->position());
    if (auto b = crate->GetComponent<::box>(); b && ui)
      b->icon = ui->new_Box(Korvel::Constant::MyUtil::getNum(crate->name()), crate);
    GameObjectExtension::SetActiveRecursive(crate, true);
  }
  return true;
}
