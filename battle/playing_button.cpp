/*
 * Feeds the battle screen from the linked ship and game, and passes the player's touches back to
 * them. Awake registers the server event handlers and fills the icon pools, Start fills the health
 * bar pool, and GameStart sets `start`, without which LateUpdate and ButtonClick do nothing. From
 * then on LateUpdate refreshes the widgets each frame until onGameOver sets `over`. Minimap icons
 * are borrowed from queues and handed back, while damage events gather in sh_text until a
 * coroutine shows their sum. Single-player panels also stop and restart the engine's time scale,
 * which OnDestroy puts back to 1.
 */
#include "battle/playing_button.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/camera_controller.h"
#include "battle/changjing.h"
#include "battle/drag_and_press.h"
#include "battle/hud_controls.h"
#include "battle/game_controller.h"
#include "battle/hp.h"
#include "battle/hud_text.h"
#include "battle/ngui_xuetiao_item.h"
#include "battle/pao.h"
#include "battle/ship_controller.h"
#include "battle/ship_item.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "content/test_android.h"
#include "core/audio_manager.h"
#include "core/dev.h"
#include "core/flurry_logger.h"
#include "core/game_object_extension.h"
#include "core/singleton.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "host/activity.h"
#include "net/entity.h"
#include "net/event.h"
#include "ui/event_listener.h"
#include "online/online_link.h"

namespace {

// Whether a widget name holds a control word.
const auto Has = &battle::NameHas;

// An empty reference counts as hidden, so callers need no test of their own.
bool Active(const engine::Ref<engine::GameObject>& g) { return g && g->activeSelf(); }

// A copy of a pool template under `parent`, at local scale 1.
engine::Ref<engine::GameObject> PoolCopy(const engine::Ref<engine::GameObject>& tpl, engine::Transform* parent) {
  auto copy = engine::Instantiate(tpl, parent);
  if (copy) copy->transform().localScale(engine::Vector3(1.f));
  return copy;
}

engine::Transform* ParentOf(const engine::Ref<engine::GameObject>& g) { return g ? g->transform().parent() : nullptr; }

// The speed readout, "12.3ft". Formatting a float every frame showed in profiles and the speed
// mostly holds from frame to frame: the last text is kept for the value's exact bits.
const std::string& SpeedText(float feet) {
  // Zero speed has the bits 0, the same as last_bits at first, so only the test for an empty text
  // makes the first call at rest format anything. The returned reference holds until the next call
  // on the same thread.
  thread_local std::uint32_t last_bits = 0;
  thread_local std::string last;
  std::uint32_t bits;
  std::memcpy(&bits, &feet, sizeof bits);
  if (last.empty() || bits != last_bits) {
    last.clear();
    battle::AppendTenths(last, feet);
    last += "ft";
    last_bits = bits;
  }
  return last;
}

}  // namespace

// --- Set-up ---

void PlayingButton::Awake() {
  UIButtonListenner::Awake();
  BindControls();
  // The handlers below capture `this` and are registered under it as owner, so that OnDestroy can
  // drop them all with one call.
  const net::Owner owner{this, "PlayingButton"};
  // The avatar comes as an entity reference or as its bare id.
  net::Event::registerOut("addHP", owner, "addHP", [this](engine::Value en, int v) {
    if (auto ref = en.Get<engine::EntityId>()) addHP(*ref, v);
    else if (auto id = en.Get<std::int32_t>()) addHP(engine::EntityId{*id}, v);
    else engine::Log::Warning("battle", "addHP: no avatar given");
  });
  net::Event::registerOut("onKilled", owner, "onKilled", [this](int id, int tar_id) { onKilled(id, tar_id); });
  net::Event::registerOut("onBackToAccount", owner, "onBackToAccount", [this](engine::Value en) {
    onBackToAccount(en.Get<engine::EntityId>().value_or(engine::EntityId{}));
  });
  net::Event::registerOut("onGameOver", owner, "onGameOver", [this](engine::ValueMap info) { onGameOver(info); });
  net::Event::registerOut("KilledBy", owner, "KilledBy", [this](std::string name) { KilledBy(name); });
  if (yulei) {
    // The gauges take their two colours from this HUD; setShip does the same for the turret
    // gauges.
    yulei->d = d;
    yulei->e = e;
  }
  if (gear) dang_icon = gear->GetComponent<ui::Sprite>();
  if (xuetiao) xuetiao_scroll = xuetiao->GetComponent<SpriteScroll>();
  if (kills_txt) kills_txt->setNum(0);
  if (damage_txt) damage_txt->setNum(0);
  // Ship icons become siblings of their template, and crate icons join the same parent when there
  // is one, so both kinds are placed against the same map.
  engine::Transform* icons = ParentOf(shoot_ship);
  map_icons_.clear();
  if (shoot_ship)
    for (int i = 0; i < kShipIcons; ++i)
      if (auto copy = PoolCopy(shoot_ship, icons)) {
        shoot_ships.push_back(copy);
        // The anchor is looked up once here, so that the minimap pass of each frame need not
        // search the icon's components.
        map_icons_.push_back({copy.handle(), copy->GetComponent<ui::Anchor>()});
      }
  if (box_icon)
    for (int i = 0; i < kBoxIcons; ++i)
      if (auto copy = PoolCopy(box_icon, icons ? icons : ParentOf(box_icon))) box_icons.push_back(copy);
}

void PlayingButton::BindControls() {
  battle::BindTouchControls(*this);
}

void PlayingButton::Start() {
  if (!game) game = GameController::instance;
  const bool single = SinglePlayer();
  if (playerInfo) single ? off(playerInfo) : on(playerInfo);
  if (alone_target) (single && !Tutorial()) ? on(alone_target) : off(alone_target);
  if (info_button) info_button->SetActive(!single);
  if (hp_text) hp_text->SetActive(false);
  engine::Transform* bars = ParentOf(xuetiao_item);
  const engine::Ref<engine::GameObject>& bar = single ? danji_xuetiao : xuetiao_item;
  // One ship of the game's sum gets no bar: with a sum of 6, five bars are made. Online the count
  // is fixed.
  const int count = single ? (game ? game->sum - 1 : 0) : kOnlineBars;
  if (bar)
    for (int i = 0; i < count; ++i)
      if (auto copy = PoolCopy(bar, bars ? bars : ParentOf(bar))) {
        copy->SetActive(false);
        xuetiaos.push_back(copy);
      }
}

void PlayingButton::OnDestroy() {
  net::Event::deregisterOut(this);
  // The time scale belongs to the engine, not to the scene. Leaving while a single-player panel
  // holds it at 0 would otherwise freeze whatever is loaded next.
  engine::Time::timeScale(1.f);
  online::WantBattle(false);
}

void PlayingButton::GameStart() {
  start = true;
  for (auto* g : {&Mission_complete, &Mission_failed, &setting_panel, &quit_panel, &info_panel, &rate_panel,
                  &help_panel, &top, &die})
    off(*g);
  if (!SinglePlayer() || Tutorial()) {
    off(mission_info);
  } else {
    // A mission begins halted: the panels are disabled and time stands still until back() closes
    // mission_info, which undoes both.
    for (auto& p : panel)
      if (p) p->enabled(false);
    engine::Time::timeScale(0.f);
  }
  if (shoot_ship) shoot_ship->SetActive(false);
  if (box_icon) box_icon->SetActive(false);
  // Only icons still waiting in the queues are hidden. Those already handed out have left the
  // queues and stay visible.
  for (auto& g : shoot_ships)
    if (g) g->SetActive(false);
  for (auto& g : box_icons)
    if (g) g->SetActive(false);
}

void PlayingButton::setShip(ShipController& s) {
  ship = s;
  if (!s.paokong) return;
  const auto& turrets = s.paokong->paotas;
  // Gauge i belongs to turret i. An empty gauge slot is skipped without shifting the later pairs,
  // and the first turret beyond the list ends the loop, so the warning appears once per call.
  for (std::size_t i = 0; i < turrets.size(); ++i) {
    if (i >= conditions.size()) {
      engine::Log::Warning("battle", "HUD has no reload gauge for turret " + std::to_string(i));
      break;
    }
    Condition* gauge = conditions[i].get();
    if (!gauge) continue;
    gauge->p = turrets[i];
    on(engine::Ref<engine::GameObject>(gauge->gameObject()));
    gauge->d = d;
    gauge->e = e;
  }
}

// --- Pools ---

void PlayingButton::addXuetiao(ShipController& s, const std::string& name) {
  if (xuetiao_sum < 0 || static_cast<std::size_t>(xuetiao_sum) >= xuetiaos.size()) return;
  engine::Ref<engine::GameObject> bar = xuetiaos[static_cast<std::size_t>(xuetiao_sum)];
  // xuetiao_sum is the index of the next bar and moves on even when this slot's bar is gone, so a
  // dead bar cannot block the ones after it. Unlike icons, bars are not handed back.
  ++xuetiao_sum;
  if (!bar) return;
  if (engine::Transform* parent = ParentOf(xuetiao_item)) bar->transform().SetParent(parent);
  bar->transform().localScale(engine::Vector3(1.f));
  if (auto item = bar->GetComponent<NGUIXuetiaoItem>()) item->setShip(s, name);
}

engine::Ref<engine::GameObject> PlayingButton::new_icon(int team, const std::string& type) {
  while (!shoot_ships.empty() && !shoot_ships.front()) shoot_ships.pop_front();
  if (shoot_ships.empty()) {
    engine::Log::Warning("battle", "no free minimap ship icon");
    return {};
  }
  engine::Ref<engine::GameObject> icon = shoot_ships.front();
  // The icon leaves the queue while in use; the holder has to give it back through ShipDestory, or
  // the pool shrinks by one.
  shoot_ships.pop_front();
  on(icon);
  if (auto sprite = icon->GetComponent<ui::Sprite>()) {
    // Any other type keeps the sprite the icon already has, just as a team other than 1 or 2 keeps
    // its colour.
    if (type == "dd") sprite->spriteName("tubiao_quzhu");
    else if (type == "bb") sprite->spriteName("tubiao_zhanlie");
    else if (type == "ca") sprite->spriteName("tubiao_xunyang");
    if (team == 2) sprite->color(engine::Color::red);
    else if (team == 1) sprite->color(engine::Color::green);
  }
  if (type == "turrets")
    if (auto stretch = icon->GetComponent<ui::Stretch>()) stretch->relativeSize = engine::Vector2(0.04f, 0.04f);
  // The icon of team 0 carries the camera mark: `cam` is anchored to it here, and LateReadOut
  // turns that mark with the camera.
  if (team == 0 && cam) cam->container = icon;
  return icon;
}

engine::Ref<engine::GameObject> PlayingButton::new_Box(int type, const engine::Ref<engine::GameObject>& crate) {
  while (!box_icons.empty() && !box_icons.front()) box_icons.pop_front();
  if (box_icons.empty()) {
    engine::Log::Warning("battle", "no free minimap crate icon");
    return {};
  }
  engine::Ref<engine::GameObject> icon = box_icons.front();
  box_icons.pop_front();
  on(icon);
  if (auto anchor = icon->GetComponent<ui::Anchor>()) {
    anchor->enabled(true);
    // The crate's place is worked out once, here; the per-frame minimap pass moves ship icons
    // only.
    if (crate && game && game->changjing)
      anchor->relativeOffset = MapOffset(crate->transform().position(), game->changjing->map_size);
  }
  if (auto sprite = icon->GetComponent<ui::Sprite>()) {
    static const char* const kSprites[] = {"xiaotu_yinbi", "xiaotu_gongji", "xiaotu_sudu", "xiaotu_jiaxue"};
    // Types count from 1 and the table from 0, so type 1 takes the first name and type 4 the last.
    // Other values leave the sprite alone.
    if (type >= 1 && type <= 4) sprite->spriteName(kSprites[type - 1]);
  }
  return icon;
}

void PlayingButton::ShipDestory(const engine::Ref<engine::GameObject>& icon) {
  if (!icon) return;
  off(icon);
  // The icon goes to the back of the queue. Handing the same icon in twice would queue it twice,
  // and two ships could then share it.
  shoot_ships.push_back(icon);
}

void PlayingButton::BoxDestory(const engine::Ref<engine::GameObject>& icon) {
  if (!icon) return;
  off(icon);
  box_icons.push_back(icon);
}

engine::Vector2 PlayingButton::MapOffset(const engine::Vector3& position, float map_size) {
  // A map without size would divide by zero, so it gives the corner that the lowest x and z would
  // give.
  if (map_size <= 0.f) return engine::Vector2(0.05f, -1.f);
  // Each coordinate from -map_size to map_size becomes a fraction from 0 to 1, clamped so that a
  // ship beyond the edge stays on the rim. With map_size 1000, x = 500 gives 0.75 and an offset of
  // 0.7625, while z = -500 gives 0.25 and an offset of -0.7625.
  const float fx = std::clamp((position.x + map_size) / map_size * 0.5f, 0.f, 1.f);
  const float fz = std::clamp((position.z + map_size) / map_size * 0.5f, 0.f, 1.f);
  return engine::Vector2(engine::Mathf::Lerp(0.05f, 1.f, fx), engine::Mathf::Lerp(-1.f, -0.05f, fz));
}

// Finds the pool's record by the icon's handle, or null for an icon that was not copied in Awake.
// The pointer leads into map_icons_, so it must not be kept across a change to that vector.
PlayingButton::MapIcon* PlayingButton::MapIconOf(const engine::Ref<engine::GameObject>& icon) {
  for (MapIcon& m : map_icons_)
    if (m.icon == icon.handle()) {
      // The first anchor stays the first while it lives: components are only ever appended.
      if (!m.anchor || m.anchor->destroying()) m.anchor = icon->GetComponent<ui::Anchor>();
      return &m;
    }
  return nullptr;
}

void PlayingButton::TurnIcon(engine::Transform& t, const engine::Quaternion& heading, MapIcon& kept) {
  // The same heading gives the same turn, bit for bit: when the icon still holds the rotation
  // that turn gave, setting it again would change nothing.
  if (kept.turned && engine::SameBits(heading, kept.heading) && engine::SameBits(t.localRotation(), kept.gave)) return;
  // The heading's yaw is taken from 90 degrees: a yaw of 30 gives a z angle of 60.
  t.localEulerAngles(engine::Vector3(0.f, 0.f, 90.f - engine::EulerYaw(heading)));
  // The rotation is read back from the transform rather than computed, because the test above
  // compares bits with what the transform reports.
  kept = {kept.icon, kept.anchor, true, heading, t.localRotation()};
}

void PlayingButton::xiaoditu(ShipItem& s, bool duiyou) {
  engine::GameObject* icon = s.icon.get();
  ShipController* ship_of = s.ship.get();
  if (!icon || !ship_of) return;
  // Ships of the other side show only while detected and afloat. For allies the icon's visibility
  // is left as it is.
  if (!duiyou) icon->SetActive(ship_of->detected && ship_of->hp > 0.f);
  MapIcon* kept = MapIconOf(s.icon);
  engine::Ref<ui::Anchor> anchor = kept ? kept->anchor : icon->GetComponent<ui::Anchor>();
  const Changjing* map = game ? game->changjing.get() : nullptr;
  if (anchor && map) anchor->relativeOffset = MapOffset(ship_of->transform().position(), map->map_size);
  MapIcon unkept;  // an icon from outside the pool is turned every time
  TurnIcon(icon->transform(), ship_of->transform().localRotation(), kept ? *kept : unkept);
}

// --- Damage numbers and online events ---

void PlayingButton::addHPAI(ShipController& s, int v) {
  // Only the first hit on a ship starts a coroutine; later ones just raise the sum it will read.
  // Hits of 100 and then 50 inside the gathering time show as one "150".
  auto [it, fresh] = sh_text.try_emplace(s.id, 0);
  it->second += v;
  if (fresh) StartCoroutine(ShowDamage(s.id, battle::Link<ShipController>(s), {}), "ShowDamage");
}

void PlayingButton::addHP(engine::EntityId en, int v) {
  auto [it, fresh] = sh_text.try_emplace(en.id, 0);
  it->second += v;
  // Online the id is passed instead of a ship link, and the entity is looked up only when the
  // number is due.
  if (fresh) StartCoroutine(ShowDamage(en.id, {}, en), "ShowDamage");
}

engine::Coroutine PlayingButton::ShowDamage(int key, battle::Link<ShipController> target, engine::EntityId entity) {
  co_yield engine::WaitForSeconds{kDamageGather};
  auto it = sh_text.find(key);
  if (it == sh_text.end()) co_return;
  const int sum = it->second;
  // The entry goes before the ship is looked for. If it stayed after an early exit, later hits on
  // this id would find it and never start a new coroutine.
  sh_text.erase(it);
  engine::Ref<engine::Transform> over_ship;
  if (target) {
    over_ship = engine::Ref<engine::Transform>(&target->transform());
  } else if (!entity.IsNone()) {
    if (net::Entity* en = online::FindEntity(entity.id); en && en->renderObj)
      over_ship = engine::Ref<engine::Transform>(&en->renderObj->transform());
  }
  // The ship may have sunk and gone while the hits were gathered.
  if (!over_ship || !hp_text) co_return;
  auto number = engine::Instantiate(hp_text, hp_text->transform().parent());
  if (!number) co_return;
  on(number);
  if (auto label = number->GetComponent<ui::Label>()) label->text(std::to_string(sum));
  if (auto floating = number->GetComponent<::hp>()) floating->go(*over_ship);
}

void PlayingButton::addPlayer(engine::EntityId en, bool team) {
  int& used = team ? t1 : t2;
  // Each side has its own counter: the second ship of the other side finds t2 at 1 and gets row 4.
  // The limit of 3 keeps the own side from running into the other side's rows.
  const int row = (team ? 0 : 3) + used;
  if (used >= 3 || row < 0 || static_cast<std::size_t>(row) >= players.size()) {
    engine::Log::Warning("battle", "scoreboard has no free row for entity " + std::to_string(en.id));
    return;
  }
  ++used;
  if (auto& r = players[static_cast<std::size_t>(row)]) r->SendMessage("setEntity", engine::Value(en));
}

void PlayingButton::onKilled(int id, int) {
  const int me = online::PlayerId();
  // A player id of 0 counts as none yet, so an event carrying 0 cannot set off the icon.
  if (me != 0 && id == me && destroy_icon) destroy_icon->go();
}

void PlayingButton::KilledBy(const std::string& name) {
  // The label reads bracketed codes as markup, as the colour around the name shows. Escaping keeps
  // brackets inside a name from being read the same way.
  if (killed_by_txt) killed_by_txt->text("killed by [ff0000]" + battle::EscapeMarkup(name) + "[-]");
}

void PlayingButton::Die(bool t) {
  if (SinglePlayer()) return;
  t ? on(die) : off(die);
}

void PlayingButton::aimShow(bool show) { show ? on(aim_panel) : off(aim_panel); }

// --- After each frame ---

const std::string& PlayingButton::ClockText(float t) {
  // 125.7 becomes 125 and shows as "02:05". Flooring comes before the sign is dropped, so -0.5
  // becomes -1 and shows as "00:01".
  const int s = std::abs(static_cast<int>(std::floor(t)));
  // Asked every frame, changed once a second: formatting is the costly part, so the last text
  // is kept with the second it shows.
  thread_local int last = -1;
  thread_local std::string kept;
  if (s != last) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
    kept = text;
    last = s;
  }
  return kept;
}

void PlayingButton::LateUpdate() {
  if (!start) return;
  // Escape is tested before `over`, since back() is also the way out of the scene once the battle
  // has ended.
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) back();
  if (over) return;
  LateReadOut();
}

void PlayingButton::ReadOutPlayerShip(ShipController& s) {
  pao* guns = s.paokong.get();
  if (zhunxing && guns) {
    zhunxing->fillAmount(guns->reload);
    // Grey takes precedence over the reload state; green needs a reload of exactly 1, and anything
    // below that shows tiandan.
    if (!ca || ca->p <= 0) zhunxing->color(engine::Color(0.2f, 0.2f, 0.2f, 1.f));
    else if (guns->reload == 1.f) zhunxing->color(engine::Color::green);
    else zhunxing->color(tiandan);
  }
  // Only the height of the lever changes, taken from gears by the ship's dang. A dang outside the
  // list leaves the lever where it is.
  if (gear && s.dang >= 0 && static_cast<std::size_t>(s.dang) < gears.size())
    gear->relativeOffset = engine::Vector2(gear->relativeOffset.x, gears[static_cast<std::size_t>(s.dang)]);
  if (dang_icon) {
    // gear_shown_ starts at 0, which can be a real dang, so the empty name is what forces the
    // first choice. A dang of 1 gives "dangwei03", and 3 has a sprite name of its own.
    if (gear_sprite_.empty() || s.dang != gear_shown_) {
      gear_sprite_ = s.dang == 3 ? std::string("speed_button") : "dangwei0" + std::to_string(4 - s.dang);
      gear_shown_ = s.dang;
    }
    dang_icon->spriteName(gear_sprite_);
  }
  if (hp) {
    // Both numbers are rounded down, so 99.9 of 100 reads "HP:99/100".
    const long now = static_cast<long>(std::floor(s.hp)), most = static_cast<long>(std::floor(s.max_hp));
    hp->text(hp_text_.Of(now, most, [](long a, long b) {
      return "HP:" + std::to_string(a) + "/" + std::to_string(b);
    }));
  }
  // xue holds the hp of the previous read-out. It starts at 0, so the first frame does not flash,
  // and neither does healing. The tween is rewound first so that a new hit restarts a flash still
  // running.
  if (xue > s.hp && been_attacked) {
    been_attacked->ResetToBeginning();
    been_attacked->PlayForward();
  }
  xue = s.hp;
  // With max_hp at 0 the bar reads empty instead of dividing by zero. Of 100, 70 hp shows colour
  // a, 50 shows b and 33 shows c.
  const float f = s.max_hp > 0.f ? s.hp / s.max_hp : 0.f;
  if (xuetiao_scroll) xuetiao_scroll->changeNum(f);
  if (xuetiao) xuetiao->color(f > 0.66f ? a : f > 0.33f ? b : c);
  // Cleared on every read-out, so a camera move lasts no longer than this unless it is set again.
  if (ca) ca->move = engine::Vector2(0.f);
  // A ship speed of 2 shows as 30 ft.
  if (speed) speed->text(SpeedText(s.speed * 15.f));
  if (kills_txt) kills_txt->changeNum(s.kills);
  if (damage_txt) damage_txt->changeNum(s.damage);
}

void PlayingButton::LateReadOut() {
  if (ShipController* s = ship.get()) ReadOutPlayerShip(*s);
  GameController* g = game.get();
  if (g && !Tutorial()) {
    for (const auto* list : {g->ally_ships.get(), g->enemy_ships.get()}) {
      if (!list) continue;
      // The loop tells the sides apart by comparing list pointers; xiaoditu hides undetected ships
      // only for the list that is not the allies'.
      const bool allies = list == g->ally_ships.get();
      for (const auto& item : *list)
        if (item) xiaoditu(*item, allies);
    }
  }
  // The camera mark uses the world rotation, where ship icons use the local one, and cam_turn_
  // remembers its last turn.
  if (cam && ca) TurnIcon(cam->transform(), ca->transform().rotation(), cam_turn_);
  if (time && g) {
    const float now = engine::Time::time();
    const int s = std::abs(static_cast<int>(std::floor(g->time)));
    // Below 30 seconds the clock blinks. tx flips between 1 and -1 every half second or so, and k
    // runs from 0 to 1 in that time: 0.25 s after a flip the alpha is 0.5, rising when tx is 1 and
    // falling when it is -1.
    if (s < 30 && g->time > 0.f) {
      if (now - shan > 0.5f) {
        tx = -tx;
        shan = now;
      }
      const float k = std::clamp((now - shan) * 2.f, 0.f, 1.f);
      time->alpha(tx == 1 ? engine::Mathf::Lerp(0.f, 1.f, k) : engine::Mathf::Lerp(1.f, 0.f, k));
    }
    time->text(ClockText(g->time));
  }
  if (g) {
    // The cached text compares two numbers; a score has only one, so the second is passed as a
    // constant 0.
    auto one = [](long n, long) { return std::to_string(n); };
    if (tem1) tem1->text(tem1_text_.Of(g->s1, 0, one));
    if (tem2) tem2->text(tem2_text_.Of(g->s2, 0, one));
  }
}

// --- Mode tests ---

bool PlayingButton::SinglePlayer() const { return game && game->ai; }
bool PlayingButton::Tutorial() const { return game && game->freshman; }
// Without a game the step is 0 and both mode tests are false. That is why code behind Tutorial()
// or SinglePlayer() uses `game` without testing it.
int PlayingButton::TutorialStep() const { return game ? game->fresh_step : 0; }

// --- Touches ---

void PlayingButton::onPress(engine::GameObject& t, bool isPressed) {
  const std::string& name = t.name();
  // This comes before the ship test, so that letting go ends a camera drag even after the ship is
  // gone.
  if (!isPressed && Has(name, "scroll")) {
    last_scroll_time = 0.f;
    scroll = false;
  }
  if (!ship) return;
  // A release always goes through, so nothing stays held when the ship sank meanwhile or the
  // tutorial froze between press and release.
  if (isPressed) {
    if (ship->hp <= 0.f) return;
    // In these two steps any press only moves the tutorial on and is not passed to the ship.
    if (Tutorial() && (TutorialStep() == 5 || TutorialStep() == 8)) {
      game->Next();
      return;
    }
  }
  battle::ApplyControl(*ship, name, isPressed, tp, true);
}

void PlayingButton::onDrag(engine::GameObject& t, engine::Vector2 p) {
  if (!ship) return;
  const std::string& name = t.name();
  if (Has(name, "scroll")) {
    if (Tutorial()) {
      const int step = TutorialStep();
      const bool hint4 = game->tu[4] && game->tu[4]->activeSelf();
      // The camera may be dragged in steps 4 and 6, in step 9 once hint 4 is hidden, and from step
      // 10 on.
      if (step < 4 || step == 5 || step == 7 || step == 8 || (step == 9 && hint4)) return;
    }
    battle::DragCamera(ca.get(), p, last_scroll_time, scroll);
    return;
  }
  if (Has(name, "up") || Has(name, "down")) battle::DragGearLever(*ship, t, p.y, tp);
}

// --- Clicks ---

bool PlayingButton::ButtonClick(zB::UI::UIEvent& button) {
  if (!start) return true;
  const std::string name = button.gameObject().name();
  // These two buttons make no click sound.
  if (name != "shoot_fire_button" && name != "shoot_yulei_button")
    if (auto audio = AudioManager::Instance()) audio->click();
  if (Tutorial()) {
    TutorialClick(name);
    return true;
  }
  return MissionClick(name);
}

void PlayingButton::TutorialClick(const std::string& name) {
  const int step = TutorialStep();
  if (Has(name, "skip")) {
    Zb::Qn::Singleton<FlurryLogger>::Instance().Tutorial("Skip");
    game->Skip();
    // Step 11 is the one in which "back" and "rate_button" are allowed to leave, so a skipped
    // tutorial ends in the same state as a finished one.
    game->fresh_step = 11;
    on(rate_panel);
    off(all);
    Korvel::Constant::MyEnvironment::GetInstance().NoviceguidanceFinish();
  } else if (name == "shoot_aim_button") {
    if (!ship) return;
    if (ca) ca->Change();
    if (step == 9) game->Next();
  } else if (name == "back") {
    if (step == 11) quit();
  } else if (name == "rate_button") {
    if (step != 11) return;
    quit();
    // Leaving does not wait for the store page: a host that cannot open it is only logged.
    try {
      testAndroid::Rate();
    } catch (const host::CallFailed& e) {
      Dev::Log::E(std::string("PlayingButton: no rating page: ") + e.what());
    }
    // Reached after a failed call too, because the handler above only logs it.
    Zb::Qn::Singleton<FlurryLogger>::Instance().Rate_Click();
  }
}

bool PlayingButton::MissionClick(const std::string& name) {
  if (name == "quit") {
    // A single-player battle is left at once; online the player has to confirm through "quit_yes".
    if (SinglePlayer()) {
      quit();
    } else {
      on(quit_panel);
      off(setting_panel);
    }
  } else if (name == "help") {
    on(help_panel);
    if (Active(info_button)) on(info_help);
    if (Active(yulei_button)) on(yulei_help);
    // Hiding the settings here does not restart time. In single-player it stays stopped while help
    // is open, and back() sets it running when help closes.
    off(setting_panel);
  } else if (name == "quit_yes") {
    quit();
  } else if (name == "shoot_setting_icon") {
    ChangeSetting();
  } else if (Has(name, "back")) {
    back();
  } else if (name == "shoot_info_button") {
    if (!SinglePlayer()) on(info_panel);
  } else if (name == "shoot_fire_button" || name == "shoot_left_button" || name == "shoot_right_button") {
    // the press handler serves these
  } else if (name == "shoot_aim_button") {
    if (ship && ca) ca->Change();
  } else if (name == "shoot_up_button" || name == "shoot_down_button") {
    if (ship) {
      ship->move.y = name == "shoot_up_button" ? 1.f : -1.f;
      ship->huandang_time = 0.f;
    }
  } else {
    // An unknown name is reported as not handled, which ButtonClick passes on to its caller.
    return false;
  }
  return true;
}

// --- Exits ---

void PlayingButton::LoadingWith(engine::Value data) {
  engine::ValueMap params;
  params.Set("Scene", engine::Value("test"));
  // Data is left out altogether when there is none. The parameters must be stored before the scene
  // is loaded.
  if (!data.IsNone()) params.Set("Data", std::move(data));
  Korvel::Scenes::SceneManager::GetInstance().SetSceneParams("Loading", engine::Value(std::move(params)));
  engine::SceneManager::LoadScene("Loading");
}

void PlayingButton::quit() {
  if (SinglePlayer()) {
    // A mission hands its result from game->over() to the next scene; the tutorial hands over
    // nothing.
    LoadingWith(Tutorial() ? engine::Value() : game->over());
    return;
  }
  off(quit_panel);
  if (game) game->quit = true;
  LoadingWith({});
}

// Closes one thing per call, and the order of the tests decides which: leaving comes first, then
// the open panels, and the settings toggle only when nothing else is open.
void PlayingButton::back() {
  if (Tutorial()) {
    if (TutorialStep() == 11) quit();
  } else if (Active(matching)) {
    quit();
  } else if (over) {
    // The scene is loaded directly because onGameOver has already stored its parameters.
    // LoadingWith would replace them and lose the result.
    engine::SceneManager::LoadScene("Loading");
  } else if (Active(help_panel)) {
    off(help_panel);
    engine::Time::timeScale(1.f);
  } else if (Active(info_panel)) {
    off(info_panel);
  } else if (Active(quit_panel)) {
    off(quit_panel);
  } else if (!Active(mission_info)) {
    ChangeSetting();
  } else {
    off(mission_info);
    engine::Time::timeScale(1.f);
    for (auto& p : panel)
      if (p) p->enabled(true);
  }
}

void PlayingButton::ChangeSetting() {
  if (!setting_panel) return;
  const bool open = !setting_panel->activeSelf();
  open ? on(setting_panel) : off(setting_panel);
  // Only single-player can pause; an online battle runs on behind the panel. With no setting panel
  // the method returns earlier, so time cannot be stopped with nothing to close.
  if (SinglePlayer()) engine::Time::timeScale(open ? 0.f : 1.f);
}

void PlayingButton::rate() {
  on(rate_panel);
  off(all);
}

// Stores the result for the next scene but does not load it, so that the player can read
// info_panel first; back() does the loading. Setting `over` ends the per-frame read-outs.
void PlayingButton::onGameOver(const engine::ValueMap& info) {
  engine::ValueMap params;
  params.Set("Scene", engine::Value("test"));
  params.Set("Data", engine::Value(info));
  Korvel::Scenes::SceneManager::GetInstance().SetSceneParams("Loading", engine::Value(std::move(params)));
  over = true;
  if (ca) ca->enabled(false);
  on(info_panel);
  off(die);
  if (game) {
    game->quit = true;
    game->time = 0.f;
  }
}

// Leaves without a result, whichever avatar the event names.
void PlayingButton::onBackToAccount(engine::EntityId) { LoadingWith({}); }
