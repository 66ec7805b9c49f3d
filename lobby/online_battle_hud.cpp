/*
 * Drives two parts of the online battle's HUD. The matching panel takes its ship in Awake, sets
 * the level, class and tip marks at each enable, and counts the wait frame by frame. A scoreboard
 * row finds its child widgets by name, is bound to an entity through setEntity, and from then on
 * reads that entity's properties in Update. The row looks the entity up by id each frame instead
 * of holding a pointer, so when the entity can't be found the last texts simply stay.
 */
#include "lobby/online_battle_hud.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "battle/game_controller.h"
#include "battle/hud_text.h"
#include "battle/playing_button.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/ship_info.h"
#include "core/dev.h"
#include "core/game_object_extension.h"
#include "engine/random.h"
#include "engine/time.h"
#include "lobby/flag_info_panel.h"
#include "lobby/lobby_link.h"
#include "lobby/name_walk.h"
#include "online/online_link.h"
#include "net/event.h"

using Korvel::Constant::MyEnvironment;
using lobby::Has;

namespace {

// The whole text must be one decimal integer: "12" gives 12, while "", "12a" and a number too
// large for int give nullopt, not a partial value.
std::optional<int> TextInt(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The text of a property as the row shows it.
std::string PropertyShown(const net::Entity& e, std::string_view name) {
  // A missing property and a None one both give empty text. Integers and strings come out alike,
  // so a modelID of 10005 or "10005" parses the same in TextInt.
  const engine::Value* v = e.getProperty(name);
  if (!v || v->IsNone()) return "";
  return v->Is<std::string>() ? v->AsString() : v->ToString();
}

}  // namespace

// --- NGUIMatchingPanel ---

NGUIMatchingPanel::NGUIMatchingPanel(const NGUIMatchingPanel& other)
    : engine::Component(other), lvs(other.lvs), ship_type_ca(other.ship_type_ca), ship_type_bb(other.ship_type_bb),
      ship_type_dd(other.ship_type_dd), ship_name(other.ship_name), time(other.time), tips(other.tips) {}

void NGUIMatchingPanel::Awake() {
  en = &MyEnvironment::GetInstance();
  ship = en->getShip();
}

void NGUIMatchingPanel::OnEnable() {
  if (!enabled_once_) {
    enabled_once_ = true;
    game = GameController::instance;
  }
  // Without a ship the level is 0, which matches no entry, so the marks all go off; level 3 lights
  // lvs[2] alone.
  const int level = ship ? ship->level : 0;
  for (std::size_t i = 0; i < lvs.size(); ++i)
    if (lvs[i]) lvs[i]->SetActive(level == static_cast<int>(i) + 1);
  // With no tips there is no index to draw. Each child is switched on or off, so the tip of an
  // earlier enable doesn't stay beside the new one.
  if (tips && tips->childCount() > 0) {
    const int count = static_cast<int>(tips->childCount());
    const int r = engine::Random::Range(0, count);
    for (int i = 0; i < count; ++i)
      GameObjectExtension::SetActiveRecursive(
          engine::Ref<engine::GameObject>(&tips->GetChild(static_cast<std::size_t>(i)).gameObject()), i == r);
  }
  if (!ship) return;
  if (ship_name) ship_name->text(ship->name);
  auto marks = [this](bool ca, bool bb, bool dd) {
    if (ship_type_ca) ship_type_ca->SetActive(ca);
    if (ship_type_bb) ship_type_bb->SetActive(bb);
    if (ship_type_dd) ship_type_dd->SetActive(dd);
  };
  // The first match wins, in the order dd, bb, ca; a type matching none leaves the marks as they
  // were.
  if (Has(ship->type, "dd")) marks(false, false, true);
  else if (Has(ship->type, "bb")) marks(false, true, false);
  else if (Has(ship->type, "ca")) marks(true, false, false);
}

void NGUIMatchingPanel::Update() {
  // Time is added only while the game's UI has start set; otherwise the label keeps showing the
  // held value.
  if (game && game->ui && game->ui->start) tt += engine::Time::deltaTime();
  if (time) time->text(Clock(tt));
}

std::string NGUIMatchingPanel::Clock(float seconds) {
  // The clamp makes a negative wait read 00:00. The floor drops the fraction: 65.9 gives 65, then
  // 65 / 60 = 1 and 65 % 60 = 5.
  const long s = static_cast<long>(std::floor(std::max(0.f, seconds)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
  return buf;
}

// --- NGUIPlayerItem ---

NGUIPlayerItem::NGUIPlayerItem(const NGUIPlayerItem& other)
    : engine::Component(other), player_color(other.player_color) {}

void NGUIPlayerItem::Awake() { init(); }

void NGUIPlayerItem::init() {
  // Awake and setEntity both come here, whichever is first; the flag keeps MVPGET from being
  // registered twice.
  if (has_init) return;
  has_init = true;
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "shipname")) shipname = go.GetComponent<ui::Label>();
    if (Has(n, "playername")) playername = go.GetComponent<ui::Label>();
    if (Has(n, "killcount")) killcount = go.GetComponent<ui::Label>();
    if (Has(n, "deathcount")) deathcount = go.GetComponent<ui::Label>();
    if (Has(n, "flag")) flag = go.GetComponent<ui::Sprite>();
    if (Has(n, "ship_icon")) ship_icon = go.GetComponent<ui::Sprite>();
    if (Has(n, "mvp_icon")) mvp_icon = go.GetComponent<ui::Sprite>();
  });
  num = Korvel::Constant::MyUtil::getNum(gameObject().name());
  if (mvp_icon) mvp_icon->alpha(0.f);
  net::Event::registerOut("MVPGET", net::Owner{this, "NGUIPlayerItem"}, "MVPGET", [this](std::int32_t e) { MVPGET(e); });
}

bool NGUIPlayerItem::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method != "setEntity") return false;
  // A wrong argument kind is logged but still counts as handled, because the method name was
  // recognised.
  if (arg.Is<engine::EntityId>()) setEntity(arg.As<engine::EntityId>());
  else Dev::Log::E("NGUIPlayerItem: setEntity with " + arg.ToString() + ", not an entity");
  return true;
}

void NGUIPlayerItem::setEntity(engine::EntityId entity) {
  init();
  en = entity;
  id = entity.id;
  // Set before the lookup, so Update fills kills, name and deaths once the entity can be found.
  // Colour, ship and flag are set only in this method.
  bound = true;
  net::Entity* e = online::FindEntity(entity.id);
  if (!e) {
    Dev::Log::E("NGUIPlayerItem: no entity " + std::to_string(entity.id));
    return;
  }
  const std::optional<int> model = TextInt(PropertyShown(*e, "modelID"));
  if (online::Player() == e)
    for (auto* label : {&shipname, &playername, &killcount, &deathcount})
      if (*label) (*label)->color(player_color);
  // The last four digits of the model are the ship's key: 10005 % 10000 = 5.
  ship = model ? MyEnvironment::GetInstance().getShip(*model % 10000) : nullptr;
  if (!ship) {
    Dev::Log::E("NGUIPlayerItem: model \"" + PropertyShown(*e, "modelID") + "\" is no fleet ship; the row shows none");
  } else {
    if (shipname) shipname->text(ship->name);
    // Types other than dd and ca keep the sprite the scene gave them.
    if (ship_icon && ship->type == "dd") ship_icon->spriteName("tubiao_quzhu02");
    if (ship_icon && ship->type == "ca") ship_icon->spriteName("tubiao_xunyang02");
  }
  if (flag && e->getProperty("flag")) {
    // A flag that isn't an integer falls back to flag 0.
    const std::optional<int> f = TextInt(PropertyShown(*e, "flag"));
    flag->spriteName(NGUIFlagInfoPanel::FlagName(f.value_or(0)));
  }
}

void NGUIPlayerItem::Update() {
  if (!bound) return;
  net::Entity* e = online::FindEntity(en.id);
  if (!e) return;
  // The texts are made again only when a property changed; they are set every frame as before.
  if (e->propertyRevision() != shown_.revision)
    shown_ = {e->propertyRevision(), PropertyShown(*e, "kills"), battle::EscapeMarkup(PropertyShown(*e, "name")),
              PropertyShown(*e, "death")};
  // Writing the kept texts each frame also puts back a label that other code has changed.
  if (killcount) killcount->text(shown_.kills);
  if (playername) playername->text(shown_.name);
  if (deathcount) deathcount->text(shown_.death);
}

// The registered handler captures this, so it must be dropped before the row is gone.
void NGUIPlayerItem::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIPlayerItem::MVPGET(int entity_id) {
  if (entity_id == id && mvp_icon) mvp_icon->alpha(1.f);
}
