/*
 * Applies network events to the battle scene. The mirror handlers look up the entity by id, reach
 * its GameEntity through renderObj and drop the event when either is absent. They write targets,
 * speeds and times in server units, and GameEntity does the moving. A filled renderObj means the
 * entity still has its scene object; handlers that remove the object clear the slot first, so a
 * second report finds nothing. Awake picks the one live bridge, Start registers its handlers and
 * OnDestroy withdraws them.
 */
#include "online/world.h"

#include <array>
#include <optional>
#include <string>

#include "battle/camera_controller.h"
#include "battle/game_controller.h"
#include "battle/hud_widgets.h"
#include "battle/paodan.h"
#include "battle/playing_button.h"
#include "battle/ship_animation.h"
#include "battle/ship_controller.h"
#include "battle/torpedo.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "core/file_utils.h"
#include "core/flurry_logger.h"
#include "core/singleton.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render_lighting.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "lobby/ship_names.h"
#include "net/app.h"
#include "net/event.h"
#include "online/avatar.h"
#include "online/e_game_object.h"
#include "online/game_entity.h"

using engine::EntityId;
using engine::Ref;
using engine::Vector3;
using Korvel::Constant::MyEnvironment;

engine::Ref<World> World::instance;

namespace {

constexpr std::string_view kChannel = "online";

// Drops the static reference on an engine reset, so that Awake does not take a bridge from before
// the reset for the live one.
const engine::StaticResetter kReset("World", [] { World::instance = nullptr; });

// Positions on the server are a tenth of the scene's.
constexpr float kSceneScale = 10.f;

// The server's direction (x roll, y pitch, z yaw) in scene order (x pitch, y yaw, z roll).
Vector3 SceneOrder(const Vector3& d) { return Vector3(d.y, d.z, d.x); }

// An integer Value of any width as int32; ArgumentError-like failure otherwise.
std::int32_t IntValue(const engine::Value& v, const char* what) {
  // The range is checked at 64 bits before narrowing; a plain cast would turn 4294967301 into 5.
  std::optional<std::int64_t> n = IntegerOf(v);
  if (!n || *n < INT32_MIN || *n > INT32_MAX)
    throw std::runtime_error(std::string(what) + " is " + v.kindName() + ", expected a whole number");
  return static_cast<std::int32_t>(*n);
}

}  // namespace

// Handlers that build or show something go through this guard. onLeaveWorld reads
// GameController::instance itself, so pooled objects still return while the battle is being left.
GameController* World::Battle() {
  GameController* game = GameController::instance.get();
  return game != nullptr && !game->quit ? game : nullptr;
}

GameEntity* World::MirrorOf(EGameObject& e) {
  if (!e.renderObj) return nullptr;
  return e.renderObj->GetComponent<GameEntity>().get();
}

// On the low tier this only turns the fog off and leaves instance unset, so Start registers
// nothing and the bridge stays idle.
void World::Awake() {
  if (!MyEnvironment::GetInstance().getHigh()) {
    engine::RenderSettings::fog(false);
    return;
  }
  engine::DontDestroyOnLoad(Ref<engine::GameObject>(gameObject()));
  // A second bridge, for example from loading its scene again, removes itself and leaves the first
  // one with its handlers in place.
  if (instance && instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  instance = this;
  engine::RenderSettings::fog(true);
}

// The check keeps a duplicate from registering too, which would apply every event twice.
void World::Start() {
  if (instance.get() == this) installEvents();
}

// The handlers capture a raw this, so they must not outlive the component. A bridge that never
// registered has nothing to withdraw.
void World::OnDestroy() {
  if (!installed_) return;
  net::Event::deregisterOut(this);
  net::Event::deregisterIn(this);
}

void World::installEvents() {
  if (installed_) return;
  installed_ = true;
  const net::Owner me{this, "World"};
  auto out = [&me](const char* event, const char* method, auto fn) { net::Event::registerOut(event, me, method, fn); };
  // Takes the event's arguments and leaves the scene as it is; used for properties the mirror is
  // not given here.
  auto nothing = [](EntityId, const engine::Value&) {};
  out("onPaodanBoom", "onPaodanBoom", [this](EntityId e, float t) { onPaodanBoom(e, t); });
  out("onYuleiBoom", "onYuleiBoom", [this](EntityId e, float t) { onYuleiBoom(e, t); });
  out("onRelive", "onRelive", [this](EntityId e, const Vector3& p, const Vector3& d) { onRelive(e, p, d); });
  out("die", "die", [this](EntityId e) { die(e); });
  out("onEnterWorld", "onEnterWorld", [this](EntityId e) { onEnterWorld(e); });
  out("onLeaveWorld", "onLeaveWorld", [this](EntityId e) { onLeaveWorld(e); });
  out("set_position", "set_position", [this](EntityId e) { set_position(e); });
  out("set_direction", "set_direction", [this](EntityId e) { set_direction(e); });
  out("updatePosition", "updatePosition", [this](EntityId e) { updatePosition(e); });
  out("set_HP", "set_HP", [this](EntityId e, const engine::Value& v) { set_HP(e, v); });
  out("set_MP", "set_MP", nothing);
  out("set_HP_Max", "set_HP_Max", [this](EntityId e, const engine::Value& v) { set_HP_Max(e, v); });
  out("set_MP_Max", "set_MP_Max", nothing);
  out("set_level", "set_level", nothing);
  out("set_name", "set_entityName", [this](EntityId e, const engine::Value& v) { set_entityName(e, v); });
  out("set_moveSpeed", "set_moveSpeed", [this](EntityId e, const engine::Value& v) { set_moveSpeed(e, v); });
  out("set_modelScale", "set_modelScale", nothing);
  out("set_modelID", "set_modelID", nothing);
  out("recvDamage", "recvDamage", [](EntityId, const engine::Value&, std::int32_t, std::int32_t, std::int32_t) {});
  out("onAddSkill", "onAddSkill", [](EntityId) {});
  out("onBorn", "onBorn", [this](EntityId e, const Vector3& p, const Vector3& d) { onBorn(e, p, d); });
  out("onKicked", "onKicked", [this](std::uint16_t code) { onKicked(code); });
  out("onDisableConnect", "onDisableConnect", [this] { onDisableConnect(); });
  // The one handler on the network side. It is a static function and captures no this, because it
  // must not touch scene objects from the logic thread.
  net::Event::registerIn("changePosition", me, "changePosition", &World::changePosition);
  out("onControlled", "onControlled", [this](EntityId e, bool c) { onControlled(e, c); });
  out("onLogin", "onLogin", [this] { onLogin(); });
  out("refreshShipLevel", "refreshShipLevel", [this](const engine::ValueMap& info) { refreshShipLevel(info); });
  out("onLoginSuccessfully", "onLoginSuccessfully",
      [this](std::uint64_t uuid, std::int32_t id, EntityId en) { onLoginSuccessfully(uuid, id, en); });
  out("onBoxEat", "onBoxEat", [this](std::int32_t type, std::int32_t id) { onBoxEat(type, id); });
  out("onPaidui", "onPaidui", [this] { onPaidui(); });
  out("yuleiDispear", "yuleiDispear", [this](EntityId e) { yuleiDispear(e); });
  out("paodanDispear", "paodanDispear", [this](EntityId e) { paodanDispear(e); });
}

// --- Scene objects ---

void World::onLeaveWorld(EntityId id) {
  EGameObject* e = EGameObject::Find(id);
  if (e == nullptr || !e->renderObj) return;
  // The copy keeps a reference to the object while the entity's slot is cleared.
  Ref<engine::GameObject> obj = e->renderObj;
  e->renderObj = nullptr;
  // Pooled shells and torpedoes go back to their pool: destroying them would shrink it.
  GameController* game = GameController::instance.get();
  GameEntity* mirror = obj->GetComponent<GameEntity>().get();
  // PooledMirror sets isPaodan for torpedoes as well as shells, so the flag says only that the
  // object is pooled; the paodan component decides which pool it joins.
  if (mirror != nullptr && mirror->isPaodan) {
    // An idle pooled mirror must not go on naming the entity that has left.
    mirror->en = {};
    if (game == nullptr) return;
    if (obj->GetComponent<paodan>())
      game->addPaodan(obj);
    else
      game->addYule(obj);
    return;
  }
  engine::Destroy(obj);
}

// A jump: destination and current place are set together and the speed is zeroed, so the ship
// appears at the new place instead of gliding there.
void World::set_position(EntityId id) {
  EGameObject* e = EGameObject::Find(id);
  GameEntity* m = e ? MirrorOf(*e) : nullptr;
  if (m == nullptr) return;
  const Vector3 p = e->position();
  m->destPosition = p;
  m->position(p);
  m->move_speed = Vector3(0.f);
  m->last_time = engine::Time::time();
}

void World::updatePosition(EntityId id) {
  EGameObject* e = EGameObject::Find(id);
  GameEntity* m = e ? MirrorOf(*e) : nullptr;
  if (m == nullptr) return;
  const Vector3 p = e->position();
  // A repeated place returns before last_time changes, so the next speed spans the whole time
  // since the last real move. With x = 2 at 10.0 s, the same again at 10.1 s and 2.6 at 10.2 s,
  // the speed is 0.6 / 0.2 = 3.
  if (p == m->destPosition) return;
  const float now = engine::Time::time();
  m->during_time = now - m->last_time;
  // Two updates in one frame give no speed to divide by.
  if (m->last_time != 0.f && m->during_time > 0.f) m->move_speed = (p - m->destPosition) / m->during_time;
  // The speed above needs the old time and the old destination, so both are replaced only now. A
  // last_time of 0 means there was no earlier update to measure from.
  m->last_time = now;
  m->destPosition = p;
}

// Sets only the target heading, and GameEntity turns towards it. A server direction of (0, 0, 90)
// becomes (0, 90, 0).
void World::set_direction(EntityId id) {
  EGameObject* e = EGameObject::Find(id);
  if (GameEntity* m = e ? MirrorOf(*e) : nullptr) m->destDirection = SceneOrder(e->direction());
}

// A value that is not a whole number in range throws out of the handler, but without a mirror the
// value is not looked at.
void World::set_HP(EntityId id, const engine::Value& v) {
  EGameObject* e = EGameObject::Find(id);
  if (GameEntity* m = e ? MirrorOf(*e) : nullptr) m->hp = IntValue(v, "HP");
}

void World::set_HP_Max(EntityId id, const engine::Value& v) {
  EGameObject* e = EGameObject::Find(id);
  if (GameEntity* m = e ? MirrorOf(*e) : nullptr) m->max_hp = IntValue(v, "HP_Max");
}

void World::set_entityName(EntityId id, const engine::Value& v) {
  EGameObject* e = EGameObject::Find(id);
  GameEntity* m = e ? MirrorOf(*e) : nullptr;
  if (m == nullptr) return;
  std::optional<std::int64_t> n = IntegerOf(v);
  // Text is kept as it is, a whole number becomes its digits (42 gives "42") and other kinds use
  // their own text form.
  m->entity_name = v.Is<std::string>() ? v.AsString() : n ? std::to_string(*n) : v.ToString();
}

void World::set_moveSpeed(EntityId id, const engine::Value& v) {
  EGameObject* e = EGameObject::Find(id);
  // The property counts tenths, so 35 becomes 3.5 server units per second, the unit GameEntity
  // compares with its remaining distance.
  if (GameEntity* m = e ? MirrorOf(*e) : nullptr) m->speed = static_cast<float>(IntValue(v, "moveSpeed")) / 10.f;
}

void World::onControlled(EntityId id, bool isCont) {
  // The player's own ship already uploads through isPlayer and must not be put under ai here.
  if (id.id == net::App::playerId()) return;
  EGameObject* e = EGameObject::Find(id);
  if (e == nullptr) return;
  // The controller gets the id even when the entity has no ship in the scene yet, since the mirror
  // is checked afterwards.
  if (GameController* game = GameController::instance.get()) game->addEntity(id);
  GameEntity* m = MirrorOf(*e);
  if (m == nullptr) {
    engine::Log::Warning(kChannel, "World::onControlled: entity " + std::to_string(id.id) + " has no ship in the scene");
    return;
  }
  // The two flags go together: isControl makes the mirror upload the ship's place, and ai lets its
  // ShipController steer. False withdraws both.
  m->isControl = isCont;
  if (auto ship = e->renderObj->GetComponent<ShipController>()) ship->ai = isCont;
  engine::Log::Debug(kChannel, "jieguan" + m->entity_name);
}

void World::onPaidui() {
  if (GameController* game = GameController::instance.get()) game->onPaidui();
}

void World::onBorn(EntityId id, const Vector3& p, const Vector3& d) {
  GameController* game = Battle();
  EGameObject* e = EGameObject::Find(id);
  // m is null without a battle, an entity or a mirror, so the single test below covers all three
  // and game may be used after it.
  GameEntity* m = game && e ? MirrorOf(*e) : nullptr;
  if (m == nullptr) return;
  m->position(p);
  m->eulerAngles(d);
  // Born where the server says: smoothing has no older place to pull it back to.
  m->destPosition = p;
  m->move_speed = Vector3(0.f);
  m->last_time = engine::Time::time();
  if (e->isPlayer()) {
    if (auto ship = e->renderObj->GetComponent<ShipController>()) ship->ai = false;
    if (game->ca) game->ca->eee = d;
  }
  // Without this the mirror would turn back towards the heading it had before the birth.
  m->destDirection = d;
}

// Place, heading and their targets are all reset before the animation runs, so the ship comes back
// at the new spot without sliding from where it sank.
void World::onRelive(EntityId id, const Vector3& p, const Vector3& d) {
  GameController* game = Battle();
  EGameObject* e = EGameObject::Find(id);
  GameEntity* m = game && e ? MirrorOf(*e) : nullptr;
  if (m == nullptr) return;
  m->position(p);
  m->destPosition = p;
  m->eulerAngles(d);
  m->destDirection = d;
  m->move_speed = Vector3(0.f);
  m->last_time = engine::Time::time();
  if (auto anim = e->renderObj->GetComponent<ShipAnimation>()) anim->relive();
}

// The scene object and its mirror stay with the entity, so that onRelive can bring the same ship
// back. Only the animation and, for the player, two HUD widgets change.
void World::die(EntityId id) {
  GameController* game = Battle();
  EGameObject* e = EGameObject::Find(id);
  if (game == nullptr || e == nullptr || !e->renderObj) return;
  if (auto anim = e->renderObj->GetComponent<ShipAnimation>()) anim->die();
  if (e->isPlayer() && game->ui) {
    if (game->ui->gongji) game->ui->gongji->die();
    if (game->ui->sudu) game->ui->sudu->die();
  }
}

namespace {

// Under the battle guard, the entity's scene object taken off the entity (its slot cleared);
// none when there is nothing to take.
Ref<engine::GameObject> TakeObject(EntityId id) {
  // Outside a battle the slot is left filled, so a later onLeaveWorld can still deal with the
  // object. Once taken, the cleared slot keeps onLeaveWorld from adding the same object to its
  // pool a second time.
  EGameObject* e = World::Battle() ? EGameObject::Find(id) : nullptr;
  if (e == nullptr || !e->renderObj) return {};
  Ref<engine::GameObject> obj = e->renderObj;
  e->renderObj = nullptr;
  return obj;
}

}  // namespace

void World::onPaodanBoom(EntityId id, float time) {
  Ref<engine::GameObject> obj = TakeObject(id);
  if (!obj) return;
  GameController* game = Battle();
  if (auto shell = obj->GetComponent<paodan>()) {
    shell->isbaozha = true;
    const Vector3 p = shell->CalcPosition(time);
    // The server's blast time is compared with the shell's own clock. For time 2.5 and t 2.2 the
    // explosion waits 0.3 s; with t at 2.6 the moment has passed and it shows at once.
    const float delay = time - shell->t;
    if (delay <= 0.f)
      game->getbaozha(p);
    else
      StartCoroutine(WaitandDo(delay, p), "WaitandDo");
  }
  // The shell returns to the pool at once even when the explosion is still to come; the coroutine
  // holds its own copy of the position.
  game->addPaodan(obj);
}

void World::paodanDispear(EntityId id) {
  // An object can come back only if TakeObject found a running battle, so Battle() is not null
  // here.
  if (Ref<engine::GameObject> obj = TakeObject(id)) Battle()->addPaodan(obj);
}

void World::onYuleiBoom(EntityId id, float time) {
  Ref<engine::GameObject> obj = TakeObject(id);
  if (!obj) return;
  // The blast point is worked out before the torpedo returns to its pool, where it may be reused.
  // An object without a torpedo component is pooled without an explosion.
  std::optional<Vector3> p;
  if (auto t = obj->GetComponent<torpedo>()) p = t->calcPosition(time);
  Battle()->addYule(obj);
  if (p) Battle()->getbaozha(*p);
}

void World::yuleiDispear(EntityId id) {
  if (Ref<engine::GameObject> obj = TakeObject(id)) Battle()->addYule(obj);
}

void World::onBoxEat(std::int32_t type, std::int32_t entity_id) {
  if (Battle() == nullptr) return;
  EGameObject* e = EGameObject::Find(entity_id);
  if (e == nullptr) return;
  // The avatar's own ship reference comes first; the component on the scene object is used when
  // that is empty.
  Ref<ShipController> ship = e->ship;
  if (!ship && e->renderObj) ship = e->renderObj->GetComponent<ShipController>();
  if (ship) ship->buff(type);
}

void World::changePosition(EntityId id, const Vector3& p, const Vector3& d) {
  // The client's logic thread: the entity is kept alive by the shared reference while in use.
  if (auto e = net::App::entityRef(id.id))
    if (auto* avatar = Avatar::Of(e.get())) avatar->updatePlayer(p, d);
}

engine::Coroutine World::WaitandDo(float time, Vector3 position) {
  co_yield engine::WaitForSeconds{time};
  // The battle is looked up again because it may have ended or been left during the wait.
  if (GameController* game = Battle()) game->getbaozha(position);
}

// --- Lobby data ---

void World::refreshShipLevel(const engine::ValueMap& info) {
  MyEnvironment& env = MyEnvironment::GetInstance();
  const engine::Value* key = info.Find("ship_type");
  Korvel::Info::ShipInfo* ship = key && key->Is<std::string>() ? env.getShip(key->AsString()) : nullptr;
  if (ship == nullptr) {
    engine::Log::Error(kChannel, "World::refreshShipLevel: the record names no known ship; levels unchanged");
    return;
  }
  static constexpr std::array<const char*, 4> kParts{"attack_level", "defense_level", "move_level", "other_level"};
  // All four grades are read and checked before the first is stored, so a bad record cannot leave
  // a ship half upgraded.
  std::array<int, 4> grades{};
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    const engine::Value* v = info.Find(kParts[i]);
    std::optional<std::int32_t> g = v ? Int32OfText(*v) : std::nullopt;
    if (!g || *g < 0 || *g > 4) {
      engine::Log::Error(kChannel, std::string("World::refreshShipLevel: ") + ship->key + " has no grade 0 to 4 in \"" +
                                       kParts[i] + "\"; levels unchanged");
      return;
    }
    grades[i] = *g;
  }
  bool changed = false;
  auto& logger = Zb::Qn::Singleton<FlurryLogger>::Instance();
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    // Only parts that differ are stored and logged. Going from {1, 0, 2, 0} to {1, 1, 2, 0} logs
    // "defense_level1" alone.
    if (grades[i] == ship->ship_level[i]) continue;
    ship->ship_level[i] = grades[i];
    changed = true;
    logger.Upgrade_Part(std::string(kParts[i]) + std::to_string(grades[i]), ship->name);
  }
  if (!changed) return;
  ship->save();
  const int selected = env.Ship();
  // The selection counts from 1 and the table from 0, so ship 3 is ship_names[2]. The range test
  // must come before the lookup, and an upgrade to another ship fires no event.
  if (selected >= 1 && selected <= static_cast<int>(lobby::ShipTable::ship_names.size()) &&
      lobby::ShipTable::ship_names[static_cast<std::size_t>(selected - 1)] == ship->key)
    net::Event::fireOut("OnShipUpgrade");
}

// The event's arguments are ignored: the statistics come from the player entity's properties.
void World::onLoginSuccessfully(std::uint64_t, std::int32_t, EntityId) {
  net::Entity* player = net::App::player();
  auto* account = dynamic_cast<EGameObject*>(player);
  if (account == nullptr) return;
  static constexpr std::array<const char*, 10> kStats{"season", "win_season", "death", "max_damage", "mvp_time",
                                                      "pvp_score", "kills", "hit_time", "shoot_time", "damage"};
  // Collected in full before the first write, so one bad property leaves the whole cache untouched
  // instead of mixing old and new figures.
  std::array<std::int32_t, kStats.size()> values{};
  for (std::size_t i = 0; i < kStats.size(); ++i) {
    std::optional<std::int32_t> v = account->intOf(kStats[i]);
    if (!v) {
      engine::Log::Error(kChannel, std::string("World::onLoginSuccessfully: \"") + kStats[i] +
                                       "\" is not an integer; the statistics cache is left as it was");
      return;
    }
    values[i] = *v;
  }
  FileUtils& file = FileUtils::getInstance();
  for (std::size_t i = 0; i < kStats.size(); ++i) file.WriteFile(kStats[i], values[i]);
  // These indexes follow the order of kStats; moving a name there means changing them here.
  const std::int32_t season = values[0], hits = values[7], shots = values[8], damage = values[9];
  // A percentage: 30 hits from 120 shots give 25. No shots give 0 instead of a division by zero,
  // as no seasons do for the average below.
  file.WriteFile("accuracy", shots == 0 ? 0.f : static_cast<float>(hits) * 100.f / static_cast<float>(shots));
  file.WriteFile("average_damage", season == 0 ? 0.f : static_cast<float>(damage) / static_cast<float>(season));
}

// --- Connection ---

void World::BackToMenu() {
  // The parameters must be stored before the load, because the loading scene takes its target from
  // them.
  Korvel::Scenes::SceneManager::GetInstance().SetSceneParams(
      "Loading", engine::Value(engine::ValueMap{{"Scene", engine::Value("test")}}));
  engine::SceneManager::LoadScene("Loading");
}

void World::onLogin() {
  if (engine::SceneManager::GetActiveSceneName() == "ri") BackToMenu();
}

void World::Lost() {
  // The menu and the DisableConnect flag apply only when the battle scene "ri" is active; the
  // relogin request below is fired from any scene.
  if (engine::SceneManager::GetActiveSceneName() == "ri") {
    BackToMenu();
    MyEnvironment::GetInstance().DisableConnect = true;
  }
  net::Event::fireIn("reLoginBaseapp");
}

void World::onDisableConnect() { Lost(); }

// The code is ignored, so a kick is handled just like a lost connection.
void World::onKicked(std::uint16_t) { Lost(); }
