// World::onEnterWorld: the scene object of an entity entering this client's view. Everything an
// object needs is read and checked first, so that a malformed entity builds nothing.
#include <cmath>
#include <optional>
#include <string>

#include "battle/battle_sound.h"
#include "battle/box.h"
#include "battle/camera_controller.h"
#include "battle/game_controller.h"
#include "battle/hud_widgets.h"
#include "battle/pao.h"
#include "battle/paodan.h"
#include "battle/paota.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "battle/torpedo.h"
#include "battle/torpedo_controller.h"
#include "battle/yulei_mianpian.h"
#include "core/game_object_extension.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "net/app.h"
#include "online/avatar.h"
#include "online/game_entity.h"
#include "online/world.h"

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

constexpr std::string_view kChannel = "online";

// Only logs. The caller must return by itself, before it has built anything or taken an object
// from a pool.
void Refuse(const EGameObject& e, const std::string& why) {
  engine::Log::Error(kChannel, "World::onEnterWorld: " + e.className() + " " + std::to_string(e.id()) + " " + why +
                                   "; nothing is built");
}

// The combat stats a ship takes from its entity (server units).
struct ShipStats {
  float speed, angle_speed, reload_time, torpedo_reload_time, max_attack_distance, detected_distance,
      be_detected_distance, paodan_max_time;
  std::int32_t yulei_num;
  std::int32_t team;
  std::string name;
};

// A missing or mistyped property throws PropertyError, which is logged here and becomes an empty
// result, so callers get either a full set of stats or none.
std::optional<ShipStats> ReadStats(const EGameObject& e) {
  try {
    ShipStats s{};
    s.speed = e.property<float>("speed");
    s.angle_speed = e.property<float>("angle_speed");
    s.reload_time = e.property<float>("reload_time");
    s.torpedo_reload_time = e.property<float>("torpedo_reload_time");
    s.max_attack_distance = e.property<float>("max_attack_distance");
    s.detected_distance = e.property<float>("detected_distance");
    s.be_detected_distance = e.property<float>("be_detected_distance");
    s.paodan_max_time = e.property<float>("paodan_max_time");
    s.yulei_num = e.property<std::int32_t>("yulei_num");
    s.team = e.property<std::int32_t>("team");
    s.name = e.textOf("name");
    // Infinity and NaN pass the type check but would spread through the ship's movement and
    // ranges, so they are turned into the same error.
    for (float f : {s.speed, s.angle_speed, s.reload_time, s.torpedo_reload_time, s.max_attack_distance,
                    s.detected_distance, s.be_detected_distance, s.paodan_max_time})
      if (!std::isfinite(f)) throw net::PropertyError("a ship stat is not finite");
    return s;
  } catch (const net::PropertyError& err) {
    Refuse(e, err.what());
    return std::nullopt;
  }
}

void CopyStats(ShipController& ship, const ShipStats& s, bool player) {
  // Speed and distances are scaled by ten to scene units, while times and the turning speed stay
  // as they are. A max_attack_distance of 12 becomes 120, and attack_distance 90.
  ship.max_speed = s.speed * 10.f;
  if (player) ship.paodan_time = s.paodan_max_time;
  ship.max_angle_speed = s.angle_speed;
  ship.reload_time = s.reload_time;
  ship.yulei_reload_time = s.torpedo_reload_time;
  ship.max_attack_distance = s.max_attack_distance * 10.f;
  ship.attack_distance = 0.75f * ship.max_attack_distance;
  ship.detected_distance = s.detected_distance * 10.f;
  ship.be_detected_distance = s.be_detected_distance * 10.f;
  ship.yulei_num = s.yulei_num;
}

// The mirror a pooled object got when its pool was filled, or a new one.
Ref<GameEntity> PooledMirror(GameObject& obj) {
  // onLeaveWorld relies on isPaodan to return the object to its pool instead of destroying it, so
  // a mirror added here must carry the flag.
  Ref<GameEntity> m = obj.GetComponent<GameEntity>();
  if (!m) {
    m = obj.AddComponent<GameEntity>();
    m->isPaodan = true;
  }
  return m;
}

// The mirror takes what it holds of the entity's first properties at once.
void FirstValues(GameEntity& m, const EGameObject& e) {
  // Changes reported before the mirror existed were dropped by World's handlers, so the current
  // values are fetched here. A property that is absent or not an integer leaves the mirror's own
  // default.
  if (std::optional<std::int32_t> hp = e.intOf("HP")) m.hp = *hp;
  if (std::optional<std::int32_t> max = e.intOf("HP_Max")) m.max_hp = *max;
  if (std::optional<std::int32_t> speed = e.intOf("moveSpeed")) m.speed = static_cast<float>(*speed) / 10.f;
}

enum class Kind { None, OtherShip, Shell, Torpedo, Crate };

// The ranges include both ends. Model 10003 is a ship with template number 3; a model outside them
// gives None and is ignored without a log entry.
Kind KindOf(std::int32_t model) {
  if (model >= 10000 && model <= 19999) return Kind::OtherShip;
  if (model >= 90000 && model <= 99999) return Kind::Shell;
  if (model >= 80000 && model <= 89999) return Kind::Torpedo;
  if (model >= 70000 && model <= 79999) return Kind::Crate;
  return Kind::None;
}

void PlayerShip(GameController& game, Avatar& e, std::int32_t model) {
  const std::optional<ShipStats> s = ReadStats(e);
  if (!s) return;
  // Checked before PlayerIn, so a bad model leaves the controller without a half-made player ship.
  if (!engine::Resources::Load("Ship/Ship_" + std::to_string(model % 10000))) {
    Refuse(e, "names model " + std::to_string(model) + ", which has no ship template");
    return;
  }
  Ref<GameObject> g = game.PlayerIn(model % 10000);
  Ref<ShipController> ship = g ? g->GetComponent<ShipController>() : Ref<ShipController>();
  if (!ship) return;
  // The slot is filled only once the ship is known to have its controller; from here on events for
  // this entity reach the object.
  e.renderObj = g;
  g->name("player_" + s->name);
  Ref<GameEntity> m = g->AddComponent<GameEntity>();
  m->isPlayer = true;
  m->entityEnabled = true;
  m->team = ship->team = e.team = s->team;
  g->transform().position(e.position() * 10.f);
  const Vector3 d = e.direction();
  // The server sends roll, pitch, yaw; Euler takes pitch, yaw, roll, so (0, 0, 90) turns the ship
  // by 90 about the vertical axis.
  g->transform().rotation(engine::Euler(d.y, d.z, d.x));
  m->en = e.ref();
  m->entity_name = s->name;
  FirstValues(*m, e);
  // The mirror, the player flag and the stats must be in place before the camera, the HUD and Init
  // use the ship.
  ship->en = m;
  ship->isPlayer = true;
  CopyStats(*ship, *s, true);
  if (game.ca) game.ca->calc();
  if (game.ui && game.ui->yulei) {
    // A torpedo reload time of zero marks a ship without torpedoes: its button is hidden and gets
    // no controller. This reads what CopyStats has just stored.
    const bool torpedoes = ship->yulei_reload_time != 0.f;
    if (torpedoes) game.ui->yulei->tor = g->GetComponentInChildren<torpedoController>(true);
    GameObjectExtension::SetActiveRecursive(Ref<GameObject>(game.ui->yulei->gameObject()), torpedoes);
  }
  if (game.yl_pian) game.yl_pian->init(*ship);
  if (game.ca) GameObjectExtension::SetActiveRecursive(Ref<GameObject>(game.ca->gameObject()), true);
  if (game.ui) game.ui->addPlayer(e.ref(), true);
  // The argument tells the side: 0 for the player, 1 for the player's team and 2 for the others,
  // as OtherShip passes them.
  ship->Init(0);
}

void OtherShip(GameController& game, Avatar& e, std::int32_t model) {
  const std::optional<ShipStats> s = ReadStats(e);
  if (!s) return;
  auto* player = dynamic_cast<EGameObject*>(net::App::player());
  // The player's team decides between friend and enemy, so it is needed before anything is built.
  const std::optional<std::int32_t> player_team = player ? player->intOf("team") : std::nullopt;
  if (!player_team) {
    Refuse(e, "enters while the player entity has no \"team\"");
    return;
  }
  Ref<GameObject> tpl = engine::Resources::Load("Ship/Ship_" + std::to_string(model % 10000));
  if (!tpl) {
    Refuse(e, "names model " + std::to_string(model) + ", which has no ship template");
    return;
  }
  Ref<GameObject> g = engine::Instantiate(*tpl);
  Ref<ShipController> ship = g ? g->GetComponent<ShipController>() : Ref<ShipController>();
  if (!ship) return;
  e.renderObj = g;
  Ref<GameEntity> m = g->AddComponent<GameEntity>();
  ship->isPlayer = false;
  m->entityEnabled = true;
  m->team = ship->team = e.team = s->team;
  CopyStats(*ship, *s, false);
  const Vector3 p = e.position();
  m->position(p);
  Vector3 heading = e.direction();
  heading = Vector3(heading.y, heading.z, heading.x);
  // Brings a negative yaw into the 0 to 360 range: -30 becomes 330.
  if (heading.y < 0.f) heading.y += 360.f;
  m->eulerAngles(heading);
  // It stays where it entered until the server moves it.
  m->destPosition = p;
  m->destDirection = heading;
  m->en = e.ref();
  m->entity_name = s->name;
  FirstValues(*m, e);
  ship->en = m;
  g->name("player_" + s->name);
  const bool same = s->team == *player_team;
  if (game.ui) game.ui->addPlayer(e.ref(), same);
  ship->Init(same ? 1 : 2);
}

void Shell(GameController& game, EGameObject& e) {
  std::optional<std::int32_t> owner_id = e.intOf("ship_id");
  std::optional<std::int32_t> code_a = e.intOf("code_a"), code_b = e.intOf("code_b");
  if (!owner_id || !code_a || !code_b) {
    Refuse(e, "lacks an integer \"ship_id\", \"code_a\" or \"code_b\"");
    return;
  }
  // Not shown at all while its ship is unknown (not yet, or no more).
  auto* owner = dynamic_cast<Avatar*>(EGameObject::Find(*owner_id));
  Ref<ShipController> ship = owner ? owner->ship : Ref<ShipController>();
  // An owner whose ship reference is still empty may already have a scene object carrying the
  // controller.
  if (!ship && owner && owner->renderObj) ship = owner->renderObj->GetComponent<ShipController>();
  if (!ship || !ship->paokong) return;
  const std::int32_t a = *code_a, b = *code_b;
  // code_b packs several values by decimal digits. For 21250 the turret is 2 + 1 = 3, the team 1,
  // and the last three digits give 2.5 for go.
  const int number = (b / 10000) % 10 + 1;
  auto turret_it = ship->paokong->hash.find(number);
  if (turret_it == ship->paokong->hash.end() || !turret_it->second) {
    Refuse(e, "names turret " + std::to_string(number) + ", which its ship does not have");
    return;
  }
  // Tested before the ship is revealed, so a shell that cannot be shown does not uncover its ship
  // either.
  if (game.paodans.empty()) {
    engine::Log::Warning(kChannel, "World::onEnterWorld: every pooled shell is in flight; shell " +
                                       std::to_string(e.id()) + " is not shown");
    return;
  }
  if (!ship->detected) ship->xianshi(true);
  // The first point is where the shell starts and the second the origin its target offset is added
  // to, so the turret must supply two.
  const std::vector<Vector3> start = turret_it->second->StartPosition();
  Ref<GameObject> obj = game.getPaodan(start[0]);
  if (!obj) return;
  Ref<paodan> shell = obj->GetComponent<paodan>();
  if (!shell) {
    // The object is already out of the pool, so it is handed back before giving up.
    game.addPaodan(obj);
    return;
  }
  Ref<GameEntity> m = PooledMirror(*obj);
  m->en = e.ref();
  m->team = shell->team = (b / 1000) % 10;
  e.renderObj = obj;
  // code_a holds two offsets in tenths, each shifted by 3000 to stay positive. For 35002750 they
  // are (3500 - 3000) / 10 = 50 in x and (2750 - 3000) / 10 = -25 in z.
  const Vector3 target = start[1] + Vector3(static_cast<float>((a / 10000) % 10000 - 3000) / 10.f,
                                            static_cast<float>(b) / 1000000.f,
                                            static_cast<float>(a % 10000 - 3000) / 10.f);
  shell->go(start[0], target, static_cast<float>(b % 1000) / 100.f, 0.f, 0.f);
}

void RunningTorpedo(GameController& game, EGameObject& e) {
  std::optional<std::int32_t> code_a = e.intOf("code_a"), code_b = e.intOf("code_b");
  if (!code_a || !code_b) {
    Refuse(e, "lacks an integer \"code_a\" or \"code_b\"");
    return;
  }
  const std::int32_t a = *code_a, b = *code_b;
  // The same packing as a shell's target, but as a place and not an offset: 31002900 starts the
  // torpedo at x = 10, z = -10.
  const Vector3 start(static_cast<float>(a / 10000 - 3000) / 10.f, 0.f, static_cast<float>(a % 10000 - 3000) / 10.f);
  Vector3 heading(static_cast<float>((b / 1000) % 1000), 0.f, static_cast<float>(b % 1000));
  // The digits above the sixth hold two sign bits, 1 for x and 2 for z, and a set bit means
  // positive. For 1600800 the flags are 1, so the heading is (600, 0, -800).
  const std::int32_t flags = b / 1000000;
  if ((flags & 1) == 0) heading.x = -heading.x;
  if ((flags & 2) == 0) heading.z = -heading.z;
  if (game.yuleis.empty()) {
    engine::Log::Warning(kChannel, "World::onEnterWorld: every pooled torpedo is running; torpedo " +
                                       std::to_string(e.id()) + " is not shown");
    return;
  }
  Ref<GameObject> obj = game.getYulei(start);
  if (!obj) return;
  Ref<torpedo> t = obj->GetComponent<torpedo>();
  if (!t) {
    game.addYule(obj);
    return;
  }
  Ref<GameEntity> m = PooledMirror(*obj);
  m->en = e.ref();
  e.renderObj = obj;
  t->go(start, heading, 500.f, 0.f, 7.f);
  const engine::Value* owner = e.getProperty("ship_id");
  // An absent or unreadable owner only costs the launch sound; the torpedo is already running.
  const std::optional<std::int32_t> owner_id = owner ? Int32OfText(*owner) : std::nullopt;
  // Zero is ruled out because playerId() is also 0 when there is no player, which would match an
  // ownerless torpedo.
  if (owner_id && *owner_id == net::App::playerId() && *owner_id != 0) battle::Sound::Yulei();
}

void Crate(GameController& game, EGameObject& e) {
  const std::optional<std::int32_t> type = e.intOf("type");
  // The range is tested before the type is used as an index into the templates; slot 0 is not
  // accepted.
  if (!type || *type < 1 || *type > 4 || !game.box[static_cast<std::size_t>(*type)]) {
    Refuse(e, "has no crate \"type\" 1 to 4 with a template");
    return;
  }
  Ref<GameObject> crate = engine::Instantiate(*game.box[static_cast<std::size_t>(*type)]);
  if (!crate) return;
  Ref<GameEntity> m = crate->AddComponent<GameEntity>();
  m->en = e.ref();
  // The mirror keeps a crate where the server last placed it.
  m->destPosition = e.position();
  // The transform is in scene units, so (4, 0, 6) from the server is placed at (40, 0, 60), while
  // the mirror above keeps the unscaled place.
  crate->transform().position(e.position() * 10.f);
  crate->name("Box" + std::to_string(e.id()));
  e.renderObj = crate;
  // The HUD icon is created only for a crate that has a box component to hold it.
  if (auto b = crate->GetComponent<box>(); b && game.ui) b->icon = game.ui->new_Box(*type, crate);
}

}  // namespace

void World::onEnterWorld(engine::EntityId id) {
  GameController* game = Battle();
  EGameObject* e = EGameObject::Find(id);
  if (game == nullptr || e == nullptr) return;
  // Building again would overwrite the slot, and the first object would stay in the scene with no
  // entity to move or remove it.
  if (e->renderObj) {
    engine::Log::Warning(kChannel, "World::onEnterWorld: entity " + std::to_string(id.id) +
                                       " already has its scene object; nothing more is built");
    return;
  }
  const engine::Value* v = e->getProperty("modelID");
  const std::optional<std::int32_t> model = v ? Int32OfText(*v) : std::nullopt;
  if (!model) {
    Refuse(*e, "has no whole-number \"modelID\"");
    return;
  }
  // The player is handled before the model ranges, since its ship model would otherwise match
  // OtherShip and it would get no camera or HUD.
  if (e->isPlayer()) {
    if (auto* avatar = dynamic_cast<Avatar*>(e))
      PlayerShip(*game, *avatar, *model);
    else
      Refuse(*e, "is the player entity but not an avatar");
    return;
  }
  switch (KindOf(*model)) {
    case Kind::OtherShip:
      if (auto* avatar = dynamic_cast<Avatar*>(e))
        OtherShip(*game, *avatar, *model);
      else
        Refuse(*e, "has a ship model but is not an avatar");
      break;
    case Kind::Shell:
      Shell(*game, *e);
      break;
    case Kind::Torpedo:
      RunningTorpedo(*game, *e);
      break;
    case Kind::Crate:
      Crate(*game, *e);
      break;
    case Kind::None:
      break;
  }
}
