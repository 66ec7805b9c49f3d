/*
 * Each ship runs from this component, whether a player, the AI or the network steers it. Init
 * registers it with the battle and should come before Start, which reads the team and network
 * entity that Init sets. Update then picks one path per frame: the low tier, a copied remote ship,
 * the AI or the player. The AI and player paths settle speed and zuoyou, and Integrate turns these
 * into heading and position. Collisions feed back through daotui, which makes the AI go astern
 * until the way ahead is clear.
 */
#include "battle/ship_controller.h"

#include <algorithm>
#include <cmath>

#include "battle/changjing.h"
#include "battle/game_controller.h"
#include "battle/pao.h"
#include "battle/playing_button.h"
#include "battle/ship_animation.h"
#include "battle/steering.h"
#include "content/scene_manager.h"
#include "core/constant.h"
#include "core/game_object_extension.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "online/e_game_object.h"
#include "online/game_entity.h"
#include "ui/sprite.h"

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

int ShanLayer() {
  // Layer names are fixed at build time; the lookup by name is done once, not per probe.
  static const int layer = engine::LayerMask::NameToLayer(Constant::shan);
  return layer;
}

// Positive degrees turn to the right seen from above, the same sign as zuo and the turn values m.
Vector3 TurnedAboutUp(const Vector3& v, float degrees) { return engine::AngleAxis(degrees, engine::vec3::up) * v; }

void SetActive(const Ref<GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}

}  // namespace

// Remembers a wide clear corridor so that most later questions need no cast. If a sphere of radius
// kReach passed from a0_ to b0_, a segment whose ends have each moved less than that still lies
// inside the swept space and must be clear too.
bool IslandSight::Blocked(const Vector3& a, const Vector3& b, int layer_mask) {
  const float within = kReach - kMargin;
  if (clear_ && layer_mask == mask_ && engine::Distance(a, a0_) <= within && engine::Distance(b, b0_) <= within) {
    const engine::PhysicsWorld& world = engine::Physics::world();
    // The answer holds only for the same trigger setting and number of colliders. A moved collider
    // does not change the count, so the layers asked about must hold things that stand still.
    if (world.queriesHitTriggers == triggers_ && world.colliderCount() == colliders_) return false;
  }
  clear_ = false;
  // After a failed wide cast something is close to the line, so the next kNearWait calls use the
  // plain line and do not pay for both casts.
  if (near_wait_ > 0) {
    --near_wait_;
    return engine::Physics::Linecast(a, b, layer_mask);
  }
  const Vector3 d = b - a;
  const float length = engine::Magnitude(d);
  // The length test also keeps d / length from dividing by zero. Colliders already overlapping the
  // start must count as hits, or the corridor would be taken for clear around a.
  if (length > kMargin &&
      !engine::Physics::SphereCast(a, kReach, d / length, length, layer_mask, /*hit_inside_start=*/true)) {
    const engine::PhysicsWorld& world = engine::Physics::world();
    clear_ = true;
    a0_ = a;
    b0_ = b;
    mask_ = layer_mask;
    triggers_ = world.queriesHitTriggers;
    colliders_ = world.colliderCount();
    return false;
  }
  near_wait_ = kNearWait;
  return engine::Physics::Linecast(a, b, layer_mask);
}

float ShipController::check(float a, float b) { return battle::Check(a, b); }
float ShipController::fuhao(float a) { return battle::Fuhao(a); }

// The yaw is worked out again only when the rotation differs in its bits, so several reads in one
// frame cost one conversion.
float ShipController::heading() const {
  const engine::Quaternion q = transform().rotation();
  if (!heading_read_ || !engine::SameBits(q, heading_rotation_)) {
    heading_rotation_ = q;
    heading_yaw_ = engine::EulerYaw(q);
    heading_read_ = true;
  }
  return heading_yaw_;
}

Ref<engine::Rigidbody> ShipController::Body() const { return GetComponent<engine::Rigidbody>(); }

void ShipController::Awake() {
  paokong = GetComponentInChildren<pao>(true);
  // A percentage used by AISpeed: outside game->ai battles it is the chance that a new fighting
  // speed is astern.
  houtui_jilv = engine::Random::Range(10.f, 30.f);
}

void ShipController::Start() {
  if (auto rb = Body()) rb->drag(10.f);
  game = GameController::instance;
  speed = 0.f;
  dang = 1;
  velocity = Vector3(0.f);
  hp = max_hp;
  daotui = 0.f;
  // About half the ships prefer the other side, so ships meeting the same obstacle do not all turn
  // alike.
  if (engine::Random::Range(0, 10000) % 2 == 1) zuo = -1.f;
  l1 = engine::LayerBit(engine::Layers::qiang);
  l2 = engine::LayerBit(ShanLayer());
  gameObject().layer(team == 1 ? engine::Layers::team1 : engine::Layers::team2);
  // Both teams are in the mask, so a ship of the same side blocks a probe just as an island or a
  // wall does.
  ll = l1 | l2 | engine::LayerBit(engine::Layers::team2) | engine::LayerBit(engine::Layers::team1);
  dangwei = {battle::kGearFactors[0], battle::kGearFactors[1], battle::kGearFactors[2], battle::kGearFactors[3], 0.f};
  // en is set by Init, so the entity gets its link back to the ship only if Init has run by now.
  if (en)
    if (EGameObject* e = en->entity()) e->ship = this;
  // The rate of rudder movement follows the turning speed within limits: 7.5 gives 1.5, while 3 is
  // raised to 1 and 20 is cut to 2.
  zhuan_su = std::clamp(max_angle_speed / 5.f, 1.f, 2.f);
  if (game && !game->low) BuildWake();
}

void ShipController::Init(int kind) {
  // item doubles as the mark of a registered ship, so a second call does nothing and the ship is
  // not listed twice.
  if (item) return;
  game = GameController::instance;
  if (!game) {
    engine::Log::Error("battle", "Ship \"" + gameObject().name() + "\" registered outside a battle; ignored.");
    return;
  }
  item = std::make_shared<ShipItem>();
  id = game->getShipId();
  // A ship without a slot still goes on to get its icon and its place in the ship lists; only the
  // table entry is left out.
  if (id >= 0 && id < GameController::kShipSlots) {
    game->ships[static_cast<std::size_t>(id)] = item;
  } else {
    engine::Log::Warning("battle", "Ship \"" + gameObject().name() + "\" got slot " + std::to_string(id) +
                                       " beyond the " + std::to_string(GameController::kShipSlots) +
                                       " ship slots; it stays out of the slot table.");
  }
  item->ship = this;
  if (game->ui) item->icon = game->ui->new_icon(kind, type);

  if (kind == 0) {
    const char* paths[] = {"mianpian/left", "mianpian/right", "mianpian/forward"};
    Ref<GameObject>* slots[] = {&left_p, &right_p, &forward_p};
    for (int i = 0; i < 3; ++i) {
      Ref<GameObject> tpl = engine::Resources::Load(paths[i]);
      if (!tpl) continue;
      // The three guides hang under tou if there is one, otherwise under the ship itself, and stay
      // hidden until PlayerControl or the tutorial shows them.
      Ref<GameObject> g = engine::Instantiate(*tpl, tou ? tou.get() : &transform());
      g->transform().localPosition(Vector3(0.f, 0.01f, 0.f));
      g->transform().localEulerAngles(Vector3(0.f));
      g->SetActive(false);
      *slots[i] = g;
    }
  }
  if (!game->ai) {
    if (Ref<GameObject> tpl = engine::Resources::Load("Texiao/wudi")) {
      wudi = engine::Instantiate(*tpl, &transform());
      wudi->transform().localEulerAngles(Vector3(0.f));
      wudi->transform().localPosition(Vector3(0.f));
      GameObjectExtension::SetActiveRecursive(wudi, false);
    }
  }
  zuoyou = 0.f;
  en = GetComponent<GameEntity>();
  if (!GetComponent<ShipAnimation>()) AddComponent<ShipAnimation>();
  if (isPlayer && yulei_reload_time <= 0.f && game->ui && game->ui->yulei_button)
    GameObjectExtension::SetActiveRecursive(game->ui->yulei_button, false);
  // In a game->ai battle the team is overwritten: 0 here and 1 below for kind 2. Start puts team 1
  // on the team1 layer and any other value on team2.
  if (game->ai) team = 0;
  friend_ = true;
  if (kind == 2) {
    if (game->enemy_ships) game->enemy_ships->push_back(item);
    // friend_ has to be false before xianshi is called, because xianshi leaves the renderers of
    // friends alone and the enemy would stay visible.
    friend_ = false;
    if (game->ai) team = 1;
    xianshi(game->freshman);
  } else {
    if (game->ally_ships) game->ally_ships->push_back(item);
    xianshi(true);
  }
  if (kind == 1 || kind == 2) {
    std::string name = gameObject().name();
    // Removes every occurrence of the seven letters, so "player_player_A" is shown as "A".
    for (std::size_t at; (at = name.find("player_")) != std::string::npos;) name.erase(at, 7);
    if (game->ui) game->ui->addXuetiao(*this, name);
  }
  if (!game->ai && game->ship_count >= 6) game->FindTargets();
}

// Returns the damage really done, not the amount asked for: a hit of 50 on 30 hp returns 30, and a
// hit on a sunk ship returns 0. That early return also keeps die() from running twice.
float ShipController::dam(float t) {
  if (hp <= 0.f) return 0.f;
  const float before = hp;
  hp -= t;
  if (hp <= 0.f) {
    hp = 0.f;
    die();
  }
  return before - hp;
}

void ShipController::die() {
  // Only a game->ai battle plays the sinking here and removes the object. In other battles the
  // object stays, so that relive() can bring it back.
  if (game && game->ai) {
    if (auto anim = GetComponent<ShipAnimation>()) anim->die();
    game->die(*this);
    // The delay leaves time for the explosion, and for the 5 s sinking of a hull; turrets do not
    // sink and go after 1 s.
    engine::Destroy(gameObject(), type.find("turrets") != std::string::npos ? 1.f : 5.f);
  }
  if (item && item->icon)
    if (auto sprite = item->icon->GetComponent<ui::Sprite>()) sprite->enabled(false);
}

void ShipController::buff(int kind) {
  const bool player_hud = isPlayer && game && game->ui;
  switch (kind) {
    case 1:
      // Half of max_hp is added but never beyond the full value: 70 of 100 becomes 100, not 120.
      hp = std::min(max_hp, hp + 0.5f * max_hp);
      break;
    case 2:
      if (player_hud && game->ui->gongji) game->ui->gongji->on(30);
      // A second pick-up restarts the 30 s and does not add to the bonus. Without the cancel, the
      // first timer would end the renewed bonus early.
      if (buff_damage != 0.f)
        CancelInvoke("BuffDamage");
      else
        buff_damage = 0.3f;
      Invoke("BuffDamage", 30.f, [this] { buff_damage = 0.f; });
      break;
    case 3:
      if (player_hud && game->ui->sudu) game->ui->sudu->on(30);
      // max_speed is raised only when no bonus is running, and the old timer is cancelled, so one
      // addition is matched by one subtraction.
      if (buff_speed != 0.f) {
        CancelInvoke("BuffSpeed");
      } else {
        max_speed += 0.3f;
        buff_speed = 0.3f;
      }
      Invoke("BuffSpeed", 30.f, [this] {
        buff_speed = 0.f;
        max_speed -= 0.3f;
      });
      break;
    default:
      break;
  }
}

// hp is not restored here; for a networked ship OnlineCopy brings the new value.
void ShipController::relive() {
  if (auto rb = Body()) rb->isKinematic(false);
  move = engine::Vector2(0.f);
  if (paokong) paokong->fire = false;
  dang = 1;
  huandang_time = 0.f;
  speed = 0.f;
  xianshi(false);
  if (item && item->icon)
    if (auto sprite = item->icon->GetComponent<ui::Sprite>()) sprite->enabled(true);
  if (paokong) paokong->relive();
  // Cancels the timer of an earlier return, which would otherwise cut the new 5 s short.
  CancelInvoke("Wudi");
  Invoke("Wudi", 5.f, [this] {
    is_wudi = false;
    if (wudi) GameObjectExtension::SetActiveRecursive(wudi, false);
  });
  // detected has just been cleared by xianshi(false), so the effect starts hidden; xianshi2(true)
  // shows it while is_wudi holds.
  if (wudi) GameObjectExtension::SetActiveRecursive(wudi, detected);
  is_wudi = true;
}

void ShipController::findTarget() {
  if (!game) game = GameController::instance;
  if (!game) return;
  const bool enemy = item && game->enemy_ships &&
                     std::find(game->enemy_ships->begin(), game->enemy_ships->end(), item) != game->enemy_ships->end();
  // The list itself is shared, not copied, so ships that join or leave later are seen without
  // another call. A ship missing from enemy_ships is taken for an ally and aims at that list.
  targets = enemy ? game->ally_ships : game->enemy_ships;
}

void ShipController::OnDestroy() {
  if (!item) return;
  if (game) {
    // The lists must drop the item before the ship is gone, since targeting and sight checks walk
    // them every frame.
    for (auto* list : {game->enemy_ships.get(), game->ally_ships.get()})
      if (list) list->erase(std::remove(list->begin(), list->end(), item), list->end());
  }
  if (item->icon && game && game->ui) game->ui->ShipDestory(item->icon);
}

// --- Visibility and wake ---------------------------------------------------------------------------

void ShipController::xianshi(bool t) {
  // The flag is set for friends too, because AISpeed and relive() read it; their renderers are
  // left as they are.
  detected = t;
  if (meshs.empty()) meshs = GetComponentsInChildren<engine::Renderer>(true);
  if (friend_) return;
  xianshi2(t);
}

void ShipController::xianshi2(bool t) {
  if (meshs.empty()) meshs = GetComponentsInChildren<engine::Renderer>(true);
  // The effect must follow the hull, or it would give away the place of a hidden ship.
  if (wudi) GameObjectExtension::SetActiveRecursive(wudi, is_wudi && t);
  for (auto& r : meshs)
    if (r) r->enabled(t);
}

bool ShipController::isEnemiesNearBy(int p) const {
  if (!targets) return false;
  const Vector3 here = transform().position();
  const int shan = engine::LayerBit(ShanLayer());
  for (const auto& e : *targets) {
    if (!e || !e->ship) continue;
    const ShipController& other = *e->ship;
    if (other.hp <= 0.f) continue;
    const Vector3 there = other.transform().position();
    // The reach is the sum of three distances: with p = 5, 30 on the other ship and 10 on this
    // one, contact is possible up to 45 units. This cheap test comes before the sight line, which
    // may need a cast.
    if (engine::Distance(here, there) > static_cast<float>(p) + other.detected_distance + be_detected_distance)
      continue;
    // Both ends are raised 3 units, so land lower than that does not hide a ship.
    if (SightTo(other).Blocked(here + engine::vec3::up * 3.f, there + engine::vec3::up * 3.f, shan)) continue;
    return true;
  }
  return false;
}

// The reference is good only until the next call, which may clear or grow the store; the caller
// uses it at once.
IslandSight& ShipController::SightTo(const ShipController& other) const {
  for (auto& [ship, sight] : sight_)
    if (ship == &other) return sight;
  // A ship gone and another made at its address takes its sight line: still a correct one.
  if (sight_.size() >= 32) sight_.clear();
  return sight_.emplace_back(&other, IslandSight{}).second;
}

void ShipController::ztgaibian() {
  const bool play = (friend_ || detected) && speed > 0.5f;
  // Emission is switched only on a change, not on every particle system every frame.
  if (play == tx_play) return;
  tx_play = play;
  for (auto& p : ps)
    if (p) p->enableEmission(play);
}

void ShipController::BuildWake() {
  Ref<engine::BoxCollider> hull = GetComponentInChildren<engine::BoxCollider>(true);
  const float L = hull ? hull->size().z : 1.f;
  const float W = hull ? hull->size().x : 1.f;
  tx = GameObject::Create("texiao", &transform());
  tx->transform().localPosition(Vector3(0.f));
  tx->transform().localEulerAngles(Vector3(0.f));
  if (game->ship_foward) {
    // A wider hull throws its bow waves further apart: at W = 1.5 the share is 0.5 and the angle
    // 37.5 degrees, once to each side.
    const float A = engine::Mathf::Lerp(15.f, 60.f, W / 3.f);
    for (float side : {1.f, -1.f}) {
      Ref<GameObject> wave = engine::Instantiate(*game->ship_foward, &tx->transform());
      wave->transform().localPosition(Vector3(0.f, 0.f, L * 0.5f));
      if (tou) wave->transform().position(tou->position());
      wave->transform().localEulerAngles(Vector3(0.f, side * A, 0.f));
    }
  }
  if (game->ship_back) {
    Ref<GameObject> wake = engine::Instantiate(*game->ship_back, &tx->transform());
    wake->transform().localEulerAngles(Vector3(0.f));
    // The stern lies at -L / 2 and the wake starts one unit ahead of it: -4 for a hull 10 long.
    wake->transform().localPosition(Vector3(0.f, -0.1f, 1.f - L * 0.5f));
  }
  ps = tx->GetComponentsInChildren<engine::ParticleSystem>(true);
  // New systems must start in the state tx_play records, since ztgaibian does nothing until that
  // state changes.
  for (auto& p : ps) p->enableEmission(tx_play);
  // The list is read again so that renderers added with the wake are hidden and shown along with
  // the hull.
  meshs = GetComponentsInChildren<engine::Renderer>(true);
}

// --- Per-frame step ------------------------------------------------------------------------------

void ShipController::Update() {
  if (!game) game = GameController::instance;
  if (!game) return;
  if (game->low) {
    LowUpdate();
    // A sinking ends the low-tier battle: back to its menu through the loading screen (asked
    // every frame until the loading scene takes over).
    if (hp <= 0.f) {
      Korvel::Scenes::SceneManager::GetInstance().SetSceneParams(
          "Loading", engine::Value(engine::ValueMap{{"Scene", engine::Value("low_main")}}));
      engine::SceneManager::LoadScene("Loading");
    }
    return;
  }
  if (!game->ui || !game->ui->start) return;
  // Copied before the hp test, so a ship sunk on the server stops in this same frame.
  if (en) OnlineCopy();
  if (hp <= 0.f || game->time <= 0.f) {
    move = engine::Vector2(0.f);
    if (paokong) paokong->fire_down = false;
    return;
  }
  if (game->freshman && game->fresh_step < 2) return;
  // A ship steered elsewhere gets its position from outside; running Integrate on it as well would
  // move it twice.
  if (!isPlayer && !ai) {
    RemoteStep();
    return;
  }
  ztgaibian();
  if (ai) {
    float m = 0.f, t = 0.f;
    if (!AIStep(m, t)) return;
    // Going astern, the turn is negated before it reaches the heading step.
    zuoyou = speed < 0.f ? -m : m;
  } else {
    const float m = move.x, t = move.y;
    // The gear request is used up in one frame, while move.x stays as long as it is held.
    move.y = 0.f;
    bool ended = false;
    PlayerControl(m, t, ended);
    if (ended) return;
  }
  Integrate(false);
}

void ShipController::PlayerControl(float m, float t, bool& ended) {
  const float dt = engine::Time::deltaTime();
  if (game->freshman && game->fresh_step == 3) {
    if (right_p && !right_p->activeSelf()) {
      right_p->SetActive(true);
      SetActive(forward_p, false);
    }
    // ended tells Update to skip Integrate, because this tutorial step moves the ship itself:
    // right turns only, at 4 degrees per second and full speed.
    ended = true;
    if (m <= 0.f) return;
    transform().eulerAngles(Vector3(0.f, heading() + 4.f * dt, 0.f));
    dang = 3;
    speed = max_speed;
    velocity = transform().forward() * speed;
    transform().position(transform().position() + velocity * dt);
    return;
  }
  if (game->freshman && game->fresh_step >= 4) {
    if (right_p && right_p->activeSelf()) right_p->SetActive(false);
    ended = true;
    return;
  }
  zuoyou = battle::StepRudder(zuoyou, m, zhuan_su * dt);
  battle::StepGear(dang, huandang_time, engine::Input::GetKeyDown(engine::KeyCode::W),
                   engine::Input::GetKeyDown(engine::KeyCode::S), t);
  if (game->freshman) {
    zuoyou = 0.f;
    if (game->fresh_step == 2 && forward_p && !forward_p->activeSelf()) forward_p->SetActive(true);
    // The lowest gear in the tutorial is 1, so the ship cannot be put astern there.
    if (dang < 1) dang = 1;
  } else if (dang >= 2) {
    SetActive(right_p, m > 0.f);
    SetActive(left_p, m < 0.f);
    SetActive(forward_p, m == 0.f);
  } else {
    SetActive(right_p, false);
    SetActive(left_p, false);
    SetActive(forward_p, false);
  }
  // The sign is tested before the cast because a negative gear would become a huge index. Gears
  // outside the table get their factor from GearSpeed with a top speed of 1.
  const float factor = dang >= 0 && static_cast<std::size_t>(dang) < dangwei.size()
                           ? dangwei[static_cast<std::size_t>(dang)]
                           : battle::GearSpeed(dang, 1.f);
  speed += check(factor * max_speed - speed, dt * max_speed * battle::kGearAcceleration);
}

void ShipController::Integrate(bool low_tier) {
  const float dt = engine::Time::deltaTime();
  // The heading comes first, so the velocity below already points along the new bow.
  const float h = battle::StepHeading(heading(), speed, max_speed, max_angle_speed, zuoyou, dt);
  // A hull without a parent that still has the rotation of this same heading would be set to
  // that rotation again.
  engine::Transform& t = transform();
  if (!heading_set_ || t.parent() || !engine::SameBits(h, set_heading_) || !engine::SameBits(t.rotation(), set_rotation_)) {
    t.eulerAngles(Vector3(0.f, h, 0.f));
    set_heading_ = h;
    // The rotation is read back after setting, since that value is what the next frame will
    // compare bit for bit.
    set_rotation_ = t.rotation();
    heading_set_ = true;
  }
  // daotui is the distance still to back off: at speed -4 for 0.5 s, 20 becomes 18. Moving ahead
  // makes it grow.
  if (daotui > 0.f) daotui += speed * dt;
  velocity = transform().forward() * speed;
  if (low_tier) velocity.y = 0.f;
  Vector3 p = transform().position() + velocity * dt;
  if (low_tier) {
    transform().position(p);
    return;
  }
  bool border = false;
  if (game->changjing) {
    const float M = game->changjing->map_size;
    // map_size is half the side of the map, as x and z each run from -M to M. The axes are limited
    // one by one, so a ship at the edge can still slide along it.
    if (std::fabs(p.x) >= M) {
      p.x = M * fuhao(p.x);
      border = true;
    }
    if (std::fabs(p.z) >= M) {
      p.z = M * fuhao(p.z);
      border = true;
    }
  }
  // The full tier holds ships at height 0, whatever physics did; the low tier keeps the height it
  // has.
  transform().position(Vector3(p.x, 0.f, p.z));
  if (border && isPlayer && game->ui && game->ui->border_alarm) game->ui->border_alarm->On("Border");
}

void ShipController::RemoteStep() {
  const float dt = engine::Time::deltaTime();
  const Vector3 here = transform().position();
  // Speed comes from the distance covered since the last frame, so pp is updated only afterwards.
  // A zero frame keeps the old velocity and avoids a division by zero.
  if (dt > 0.f) velocity = (here - pp) / dt;
  if (en) {
    const Vector3 v = en->move_speed;
    speed = std::fabs(10.f * engine::Magnitude(v));
    // A movement more than 90 degrees off the bow means the ship is going astern. A zero vector
    // has no direction and is left out.
    if (engine::SqrMagnitude(v) > 0.f && engine::Angle(v, transform().forward()) > 90.f) speed = -speed;
  }
  ztgaibian();
  pp = here;
  if (targets)
    if (auto nearest = NearestLiving()) target = nearest;
}

void ShipController::OnlineCopy() {
  hp = static_cast<float>(en->hp);
  max_hp = static_cast<float>(en->max_hp);
  EGameObject* e = en->entity();
  if (e == nullptr) return;
  // Read by name only when a property changed; the copy itself is made every step, so a score
  // changed on this side is put back as before.
  if (e->propertyRevision() != online_scores_.revision) {
    online_scores_ = {e->propertyRevision(), e->intOf("kills"), e->intOf("death"), e->intOf("damage")};
  }
  // A property the entity lacks keeps the ship's own number.
  kills = online_scores_.kills.value_or(kills);
  death = online_scores_.death.value_or(death);
  damage = online_scores_.damage.value_or(damage);
}

Ref<engine::Transform> ShipController::NearestLiving() const {
  Ref<engine::Transform> best;
  float best_d = engine::Mathf::Infinity;
  if (!targets) return best;
  const Vector3 here = transform().position();
  for (const auto& e : *targets) {
    if (!e || !e->ship || e->ship->hp <= 0.f) continue;
    const float d = engine::Distance(here, e->ship->transform().position());
    // With equal distances the earlier ship in the list wins. If none is alive the result is
    // empty, and both callers then keep their old target.
    if (d < best_d) {
      best_d = d;
      best = Ref<engine::Transform>(&e->ship->transform());
    }
  }
  return best;
}

// --- Ship AI ---------------------------------------------------------------------------------------

bool ShipController::Probe(const Vector3& origin, const Vector3& dir, float distance) const {
  if (engine::SqrMagnitude(dir) == 0.f) return false;
  engine::RaycastHit hit;
  return engine::Physics::SphereCast(origin, kProbeRadius, dir, hit, distance, ll);
}

// A false return means that the ship does not move this frame, so Update skips Integrate. A turret
// leaves only after its target is chosen, so it can still aim.
bool ShipController::AIStep(float& m, float& t) {
  const float dt = engine::Time::deltaTime();
  if (game->freshman) return false;
  if (targets && !targets->empty()) {
    if (auto nearest = NearestLiving()) target = nearest;
  } else {
    target = nullptr;
  }
  if (!target) {
    // Without opponents the ship steers for one marker object, made on first need and reused.
    if (!null_target) null_target = Ref<engine::Transform>(&GameObject::Create("null_target")->transform());
    target = null_target;
  }
  if (type == "turrets") return false;

  const Vector3 here = transform().position();
  const Vector3 f = transform().forward();
  const Vector3 to = target->position() - here;
  const Vector3 d = engine::Normalized(to);
  // The sign of fangx.y gives the side of the target: bow (0, 0, 1) and direction (1, 0, 0) give
  // +1, to the right.
  fangx = engine::Cross(f, d);

  xianshi_time += dt;
  if (xianshi_time > 30.f) xianshi(true);

  t = 1.f;
  if (daotui > 0.f) {
    // Astern lasts while the way ahead is blocked. The first clear probe ends the back-off, even
    // if some of its distance is left.
    if (Probe(here + transform().up() * 0.1f, f, kBackOffProbe))
      t = -1.f;
    else
      daotui = 0.f;
  }

  const float distance = engine::Magnitude(to);
  zhuanwan_time -= dt;
  // A decided turn is held until its time runs out, so the ship does not waver between sides from
  // frame to frame.
  if (zhuanwan_time > 0.f) {
    m = zhuanwan;
  } else {
    m = DecideTurn(distance);
    zhuanwan = m;
  }
  AISpeed(t, distance);
  return true;
}

float ShipController::DecideTurn(float distance) {
  // Outside game->ai battles a decision holds 0.5 to 1.5 s. In them only an obstacle sets the
  // timer, so with a clear way the turn is decided again every frame.
  if (!game->ai) zhuanwan_time = engine::Random::Range(0.5f, 1.5f);
  const Vector3 here = transform().position();
  const Vector3 f = transform().forward();
  if (Probe(here, f, kObstacleProbe)) {
    if (game->ai) zhuanwan_time = engine::Random::Range(2.f, 3.f);
    // With the bow blocked, the preferred side is tried 30 degrees off; if that is blocked as
    // well, the ship turns the other way without probing there.
    return Probe(here, TurnedAboutUp(f, zuo * 30.f), kObstacleProbe) ? -zuo : zuo;
  }
  const Vector3 d = engine::Normalized(target->position() - here);
  const float a = battle::AngleBetween(f.x, f.y, f.z, d.x, d.y, d.z);
  const float s = fangx.y;
  // Out of range the ship closes in; within attack_distance it turns its side to the target.
  float m = distance > attack_distance ? battle::ApproachTurn(a, s, flow, zuo) : battle::BroadsideTurn(a, flow);
  const float w = battle::TurnRate(speed, max_speed, max_angle_speed);
  // Holding the course needs no probe: a blocked turn would come to the same zero.
  if (m != 0.f && Probe(here, TurnedAboutUp(f, m * w), kTurnProbe)) m = 0.f;
  return m;
}

void ShipController::AISpeed(float t, float distance) {
  const float dt = engine::Time::deltaTime();
  if (distance <= attack_distance && detected) {
    // The frame that draws a speed leaves the current one unchanged and returns; closing in begins
    // with the next.
    if (random_time <= 0.f) {
      random_time = engine::Random::Range(2.f, 6.f);
      if (game->ai || engine::Random::Range(0.f, 100.f) > houtui_jilv)
        random_speed = engine::Random::Range(max_speed / 3.f, max_speed);
      else
        random_speed = -0.5f * max_speed;
      return;
    }
    random_time -= dt;
    const float q = dt * max_speed * 0.2f;
    // The speed steps by q to either side of its goal and so hovers within about one step of it.
    // With t negative the goal is astern: a drawn 6 means about -3.
    if (t > 0.f)
      speed += speed <= random_speed ? q : -q;
    else
      speed += speed < -0.5f * random_speed ? q : -q;
  } else if (game->ai && !detected && !friend_) {
    // A hidden enemy ahead is set to 4 at once, whether faster or slower, and astern goes no
    // faster than 3. A standing ship stays at 0.
    if (speed > 0.f) speed = 4.f;
    if (speed < -3.f) speed = -3.f;
  } else {
    // A fifth of top speed per second, so 5 s from rest to full, limited to half of top speed
    // astern.
    speed = std::min(speed + t * dt * max_speed * 0.2f, max_speed);
    speed = std::max(speed, -0.5f * max_speed);
  }
}

// --- Low tier --------------------------------------------------------------------------------------

void ShipController::LowUpdate() {
  const float dt = engine::Time::deltaTime();
  if (ai) {
    // The low tier does not search for a target; until one is set from outside, the AI ship stands
    // still.
    if (!target) return;
    const Vector3 here = transform().position();
    const Vector3 f = transform().forward();
    const Vector3 to = target->position() - here;
    const Vector3 d = engine::Normalized(to);
    fangx = engine::Cross(f, d);
    zhuanwan_time -= dt;
    if (zhuanwan_time <= 0.f) {
      if (!game->ai) zhuanwan_time = engine::Random::Range(0.5f, 1.5f);
      const float a = battle::AngleBetween(f.x, f.y, f.z, d.x, d.y, d.z);
      zhuanwan = engine::Magnitude(to) > attack_distance ? battle::ApproachTurn(a, fangx.y, flow, zuo)
                                                         : battle::BroadsideTurn(a, flow);
    }
    if (engine::Magnitude(to) <= attack_distance) {
      // In range the speed jumps to half of top speed at once, with no random draw and no reverse.
      speed = 0.5f * max_speed;
    } else {
      speed = std::min(speed + dt * max_speed * 0.2f, max_speed);
      speed = std::max(speed, -0.5f * max_speed);
    }
    zuoyou = speed < 0.f ? -zhuanwan : zhuanwan;
  } else {
    const float m = move.x, t = move.y;
    move.y = 0.f;
    zuoyou = battle::StepRudder(zuoyou, m, zhuan_su * dt);
    battle::StepGear(dang, huandang_time, engine::Input::GetKeyDown(engine::KeyCode::W),
                     engine::Input::GetKeyDown(engine::KeyCode::S), t);
    speed = battle::StepGearSpeed(speed, dang, max_speed, dt);
  }
  Integrate(true);
}

// --- Contacts --------------------------------------------------------------------------------------

void ShipController::OnCollisionEnter(const engine::Collision& c) {
  if (c.contacts.empty()) return;
  const Vector3 d = c.contacts.front().point - transform().position();
  // d is not normalised, so 0.8 is a distance along the bow: a contact 2 units ahead starts a
  // back-off, and one abeam gives about 0 and cancels it.
  daotui = engine::Dot(transform().forward(), d) > 0.8f ? kBackOffDistance : 0.f;
}

void ShipController::OnCollisionStay(const engine::Collision& c) {
  // Only contact with the island layer goes on; touching walls or other ships does not stop the
  // ship here.
  if (!c.collider || c.collider->gameObject().layer() != ShanLayer()) return;
  daotui = Probe(transform().position() + transform().up() * 0.1f, transform().forward(), kBackOffProbe)
               ? kBackOffDistance
               : 0.f;
  if (isPlayer && game && game->ui && game->ui->border_alarm) game->ui->border_alarm->On("Collision");
  velocity = Vector3(0.f);
  // Pushes the body away from the contact at one unit per second, so it does not stay pressed
  // against the shore.
  if (auto rb = Body(); rb && !c.contacts.empty())
    rb->velocity(engine::Normalized(transform().position() - c.contacts.front().point));
  speed = 0.f;
}

void ShipController::OnCollisionExit(const engine::Collision&) {
  // Removes the spin a collision left behind, which would otherwise keep turning the hull against
  // its steered heading.
  if (auto rb = Body(); rb && !rb->isKinematic()) rb->angularVelocity(Vector3(0.f));
}
