/*
 * Runs one battle on the server: it holds the ships, shells, torpedoes, crates and score, checks
 * what clients ask for and tells the watching sessions what happened. start() must run before
 * tick(), because it sets the times on which the phases depend. Requests come in through onMove
 * and onCell, while tick() advances the phases, runs whatever depends on time and sends positions
 * and the clock. A ship without a watching player is steered by another player's session, which
 * assignControllers chooses. Results are stored before anyone sees them.
 */
#include "server/battle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/my_util.h"
#include "engine/log.h"
#include "server/packing.h"

namespace server {
namespace msg = net::msg;
using engine::Value;
using engine::Vector3;

namespace {

constexpr std::int32_t kShellModel = 90001;
constexpr std::int32_t kTorpedoModel = 80001;
constexpr std::int32_t kCrateModel = 70000;
// Degrees in one radian: dividing by it turns degrees into radians, multiplying goes the other
// way.
constexpr float kDegrees = 180.f / std::numbers::pi_v<float>;

// Height is left out, so distances are measured on the water plane.
float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Yaw 0 looks along +z and yaw 90 along +x.
Vector3 Forward(float yaw) { return Vector3(std::sin(yaw / kDegrees), 0.f, std::cos(yaw / kDegrees)); }

// Distance from p to the ship's keel line (its centre, half its length fore and aft).
float ToHull(const Vector3& p, const Battle::Ship& s) {
  const Vector3 f = Forward(s.yaw);
  const float half = s.stats.length * 0.5f;
  // Projects p onto the keel and stops at bow and stern. For a ship of length 4 at the origin with
  // yaw 0, the point (3, 0, 6) projects to 6, is held at 2, and so lies hypot(3, 4) = 5 away.
  const float along = std::clamp((p.x - s.pos.x) * f.x + (p.z - s.pos.z) * f.z, -half, half);
  return std::hypot(p.x - (s.pos.x + f.x * along), p.z - (s.pos.z + f.z * along));
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void RollSeason(AccountRow& row, std::int64_t season) {
  // Statistics of the current season are kept, so this can be called before each result is added.
  if (row.stats_season == season) return;
  row.stats = SeasonStats{};
  row.stats_season = season;
}

Battle::Battle(Context& ctx, std::int32_t map, std::vector<Entrant> entrants) : ctx_(ctx), map_(map) {
  const auto& sizes = ctx.settings.map_half_size;
  // Map numbers start at 1, and numbers outside the list take the nearest entry: with three sizes,
  // map 0 uses the first and map 9 the third.
  half_ = sizes.empty() ? 15.f : sizes[static_cast<std::size_t>(std::clamp<std::int32_t>(map - 1, 0, static_cast<int>(sizes.size()) - 1))];
  created_ = ctx.now();
  std::int32_t per_team[2] = {0, 0};
  for (std::size_t i = 0; i < entrants.size(); ++i) {
    if (!catalog::Ship(entrants[i].ship_type)) continue;
    Ship s = MakeShip(entrants[i]);
    // The team follows the place in the entrant list, even places team 0 and odd places team 1,
    // while the slot counts the ships already placed in that team.
    s.team = static_cast<std::int32_t>(i % 2);
    s.slot = per_team[s.team]++;
    // Needs team and slot to be set, and writes the ship's heading through its second argument.
    s.pos = spawnPoint(s, s.yaw);
    ships_.push_back(std::move(s));
  }
}

Battle::Ship* Battle::findShip(std::int32_t id) {
  for (Ship& s : ships_)
    if (s.id == id) return &s;
  return nullptr;
}

const Battle::Ship* Battle::ship(std::int32_t id) const {
  for (const Ship& s : ships_)
    if (s.id == id) return &s;
  return nullptr;
}

Battle::Ship* Battle::ownShip(const Account& account) {
  for (Ship& s : ships_)
    if (s.account == &account) return &s;
  return nullptr;
}

Session* Battle::viewerSession(const Ship& ship) const {
  // Null for a bot, for a player who has moved on to another battle and for one not in avatar
  // mode. The session returned below can be null as well, when the player is offline.
  if (!ship.account || ship.account->battle != this || ship.account->mode != Account::Mode::Avatar) return nullptr;
  return ship.account->session;
}

bool Battle::steers(const Session& session, const Ship& ship) const {
  // A controller, once set, has sole say. The ship's own player steers only while there is none.
  if (ship.controller) return ship.controller == &session;
  return viewerSession(ship) == &session;
}

// Offline players count too, so a battle goes on while its players are disconnected.
bool Battle::hasPlayers() const {
  for (const Ship& s : ships_)
    if (s.account) return true;
  return false;
}

template <class F>
void Battle::forViewers(F&& fn) {
  for (Ship& s : ships_)
    if (Session* v = viewerSession(s)) fn(*v, s);
}

void Battle::broadcast(const msg::ServerMessage& message, const Session* except) {
  forViewers([&](Session& v, Ship&) {
    // A null exception matches no session, so the message then goes to all viewers.
    if (&v != except) v.send(message);
  });
}

void Battle::broadcastCall(std::int32_t entity, const std::string& method, const net::Args& args) {
  broadcast(msg::Call{entity, method, args});
}

void Battle::broadcastProperty(std::int32_t entity, const std::string& name, const Value& value) {
  broadcast(msg::Property{entity, name, value});
}

double Battle::clock() const {
  const double now = ctx_.now();
  // Time before the start is negative: ten seconds ahead reads -10. The minimum keeps it from
  // turning positive when the start has passed but tick() has not yet changed the phase.
  if (phase_ == Phase::Countdown) return std::min(-(start_at_ - now), -0.0);
  if (phase_ == Phase::Running) return std::max(0.0, end_at_ - now);
  return 0.0;
}

Vector3 Battle::spawnPoint(const Ship& ship, float& yaw) const {
  const float z = static_cast<float>(ctx_.settings.spawn_distance) * 0.5f;
  // Slots 0, 1 and 2 stand at x = -2.5, 0 and 2.5. The teams start half the spawn distance on
  // either side of the centre and face each other.
  const float x = (static_cast<float>(ship.slot) - 1.f) * 2.5f;
  yaw = ship.team == 0 ? 0.f : 180.f;
  return Vector3(std::clamp(x, -half_, half_), 0.f, ship.team == 0 ? -z : z);
}

engine::ValueMap AvatarProperties(const Battle::Ship& s, const std::int32_t score[2], float time) {
  const ShipStats& t = s.stats;
  engine::ValueMap p;
  p.Set("modelID", Value(s.model));
  p.Set("name", Value(s.name));
  p.Set("team", Value(s.team));
  p.Set("flag", Value(s.flag));
  p.Set("speed", Value(t.speed));
  p.Set("angle_speed", Value(t.angle_speed));
  p.Set("reload_time", Value(t.reload_time));
  p.Set("torpedo_reload_time", Value(t.torpedo_reload_time));
  p.Set("max_attack_distance", Value(t.max_attack_distance));
  p.Set("detected_distance", Value(t.detected_distance));
  p.Set("be_detected_distance", Value(t.be_detected_distance));
  p.Set("paodan_max_time", Value(t.paodan_time));
  p.Set("yulei_num", Value(t.yulei_num));
  p.Set("HP", Value(s.hp));
  p.Set("HP_Max", Value(t.hp));
  // The mirror's catch-up speed in tenths of a server unit per second: ten times the top speed,
  // so that a mirror lagging a few updates behind glides back rather than jumping.
  p.Set("moveSpeed", Value(static_cast<std::uint8_t>(std::clamp(std::lround(t.speed * 100.f), 1l, 255l))));
  p.Set("kills", Value(s.kills));
  p.Set("death", Value(s.death));
  p.Set("damage", Value(s.damage));
  p.Set("score0", Value(score[0]));
  p.Set("score1", Value(score[1]));
  p.Set("time", Value(time));
  return p;
}

Battle::Ship MakeShip(const Entrant& e) {
  Battle::Ship s;
  s.id = e.id;
  s.account = e.account;
  s.name = e.name;
  s.flag = e.flag;
  s.ship_type = e.ship_type;
  // An unknown type leaves the model and statistics at their defaults; the constructor skips such
  // entrants before calling this.
  if (const auto* row = catalog::Ship(e.ship_type)) {
    s.model = 10000 + catalog::ShipNumber(*row);
    s.stats = catalog::Stats(*row, e.grades);
  }
  s.hp = s.stats.hp;
  // One entry for each turret, with time 0, so the guns are loaded from the start.
  s.turret_ready.assign(s.stats.barrels.size(), 0.0);
  return s;
}

engine::ValueMap Battle::shipProperties(const Ship& s) const {
  // At this one value of last_clock_ the time shown is the whole start delay as a negative number.
  // Otherwise it is the last whole second sent, so a player who joins late sees the same clock as
  // the rest.
  const float time = static_cast<float>(last_clock_ == 0x7fffffff ? -ctx_.settings.start_delay : last_clock_);
  return AvatarProperties(s, score_, time);
}

// --- Showing the battle ---

void Battle::start() {
  // All times count from the creation of the battle, so a late call to start() shortens the
  // countdown and not the battle.
  start_at_ = created_ + ctx_.settings.start_delay;
  end_at_ = start_at_ + ctx_.settings.battle_seconds;
  next_tick_ = created_ + kTick;
  next_crate_ = start_at_ + ctx_.settings.crate_interval;
  for (Ship& s : ships_) {
    s.last_move = created_;
    // Torpedoes need a full reload after the battle begins, unlike the guns.
    s.torpedo_ready = start_at_ + s.stats.torpedo_reload_time;
  }
  // Controllers are only recorded here; showWorld sends the control messages once the client has
  // been told of the ships.
  assignControllers(false);
  forViewers([&](Session& v, Ship& own) { showWorld(v, own); });
  sendClock(true);
}

void Battle::showWorld(Session& v, const Ship& own) {
  for (const auto& [name, value] : shipProperties(own)) v.property(own.id, name, value);
  v.call(own.id, "onLoadChangejing", {Value(map_)});
  // Position messages carry the yaw in z, whereas the onBorn call below carries it in y.
  v.send(msg::Position{own.id, own.pos, Vector3(0.f, 0.f, own.yaw), true});
  v.send(msg::EnterWorld{own.id});
  for (const Ship& s : ships_) {
    if (s.id == own.id) continue;
    v.send(msg::Create{s.id, "Avatar", false, shipProperties(s)});
    // Sent between creation and entry, so that the ship has its place by the time it enters the
    // world.
    v.send(msg::Position{s.id, s.pos, Vector3(0.f, 0.f, s.yaw), true});
    v.send(msg::EnterWorld{s.id});
  }
  for (const Ship& s : ships_) v.call(s.id, "onBorn", {Value(s.pos), Value(Vector3(0.f, s.yaw, 0.f))});
  for (const Crate& c : crates_) {
    engine::ValueMap p;
    p.Set("modelID", Value(kCrateModel + c.type));
    p.Set("type", Value(c.type));
    v.send(msg::Create{c.id, "Box", false, std::move(p)});
    v.send(msg::Position{c.id, c.pos, Vector3(0.f), true});
    v.send(msg::EnterWorld{c.id});
  }
  // Comes last because a control message names a ship that must have been created first.
  for (const Ship& s : ships_)
    if (s.controller == &v) v.send(msg::Control{s.id, true});
}

void Battle::hideWorld(Session& v, const Ship& own) {
  // Control is taken back while the ships still exist for the client, and the player's own ship is
  // removed last.
  for (const Ship& s : ships_)
    if (s.controller == &v) v.send(msg::Control{s.id, false});
  for (const Crate& c : crates_) {
    v.send(msg::LeaveWorld{c.id});
    v.send(msg::Destroy{c.id});
  }
  for (const Shell& s : shells_) {
    v.send(msg::LeaveWorld{s.id});
    v.send(msg::Destroy{s.id});
  }
  for (const Torpedo& t : torpedoes_) {
    v.send(msg::LeaveWorld{t.id});
    v.send(msg::Destroy{t.id});
  }
  for (const Ship& s : ships_) {
    if (s.id == own.id) continue;
    v.send(msg::LeaveWorld{s.id});
    v.send(msg::Destroy{s.id});
  }
  v.send(msg::LeaveWorld{own.id});
  v.send(msg::Destroy{own.id});
}

void Battle::enter(const msg::Create& create, const Vector3& pos, float yaw) {
  broadcast(create);
  broadcast(msg::Position{create.id, pos, Vector3(0.f, 0.f, yaw), true});
  broadcast(msg::EnterWorld{create.id});
}

void Battle::vanish(std::int32_t id) {
  broadcast(msg::LeaveWorld{id});
  broadcast(msg::Destroy{id});
}

// --- Who steers what ---

void Battle::handOver(Ship& ship, Session* to) {
  // Nothing is sent when the controller stays the same. Otherwise the old session is told to let
  // go before the new one is told to take over.
  if (ship.controller == to) return;
  if (ship.controller) ship.controller->send(msg::Control{ship.id, false});
  ship.controller = to;
  if (to) to->send(msg::Control{ship.id, true});
}

void Battle::assignControllers(bool notify) {
  std::vector<Session*> players;
  forViewers([&](Session& v, Ship&) { players.push_back(&v); });
  for (Ship& s : ships_) {
    // A ship whose player is watching needs no controller, and a controller left from an absence
    // is dismissed.
    const bool needs = viewerSession(s) == nullptr;
    if (!needs) {
      if (notify) handOver(s, nullptr);
      else s.controller = nullptr;
      continue;
    }
    // A controller that is still watching keeps its ship, so steering does not jump between
    // clients without need.
    if (s.controller && std::find(players.begin(), players.end(), s.controller) != players.end()) continue;
    Session* best = nullptr;
    std::size_t fewest = 0;
    for (Session* p : players) {
      std::size_t n = 0;
      for (const Ship& o : ships_)
        if (o.controller == p) ++n;
      // The load is counted afresh for each ship, and the first session with the fewest wins. Two
      // players and four bots end up with two bots each.
      if (!best || n < fewest) {
        best = p;
        fewest = n;
      }
    }
    if (!best) {
      s.controller = nullptr;  // nobody left to tell
      continue;
    }
    if (notify) handOver(s, best);
    else s.controller = best;
  }
}

void Battle::attach(Account& account) {
  Ship* own = ownShip(account);
  if (!own || !account.session) return;
  Session& v = *account.session;
  v.send(msg::Create{own->id, "Avatar", true, shipProperties(*own)});
  // The budget starts from nothing and the clock from now, so that time spent away does not turn
  // into a long jump.
  own->move_budget = 0;
  own->last_move = ctx_.now();
  for (Ship& s : ships_)
    if (s.controller == &v) s.controller = nullptr;
  // Another session may have steered the ship during the absence and must let go before its player
  // takes over.
  handOver(*own, nullptr);
  assignControllers(false);
  showWorld(v, *own);
  assignControllers(true);
}

void Battle::dropSession(Session& gone) {
  for (Ship& s : ships_) {
    // Cleared without a message, as the session is going away. The account must no longer point to
    // it by now, or viewerSession would offer it as a controller again.
    if (s.controller == &gone) s.controller = nullptr;
    if (s.mover == &gone) s.mover = nullptr;
  }
  assignControllers(true);
}

bool Battle::leave(Account& account) {
  Ship* own = ownShip(account);
  if (!own) return true;
  // Leaving before the end counts as a loss. Once the battle is over the result is already stored,
  // so nothing is added.
  if (phase_ == Phase::Countdown || phase_ == Phase::Running) {
    AccountRow next = account.row;
    RollSeason(next, ctx_.season);
    Result loss;
    loss.win = -1;
    // No more is taken than the player has: a score of 5 with a loss of 20 gives -5.
    loss.pvp_score = -std::min(ctx_.settings.loss_score, next.pvp_score);
    applyResult(next, *own, loss);
    // Works on a copy, so a failed save leaves the account unchanged and still in the battle, and
    // the caller gets false.
    if (!ctx_.store.atomically([&] { ctx_.store.saveAccount(next); })) return false;
    account.row = std::move(next);
  }
  // Must be read before the account is cleared below, because viewerSession finds the session
  // through it.
  Session* v = viewerSession(*own);
  if (v) hideWorld(*v, *own);
  for (Ship& s : ships_) {
    if (v && s.controller == v) s.controller = nullptr;
    if (v && s.mover == v) s.mover = nullptr;
  }
  own->account = nullptr;  // goes on as a bot
  account.battle = nullptr;
  assignControllers(true);
  return true;
}

// --- Requests ---

void Battle::onMove(Session& session, const msg::Move& m) {
  Ship* s = findShip(m.id);
  if (!s || !steers(session, *s)) return ctx_.refuse(session, "Move", "not a ship this connection steers");
  if (!s->alive) return ctx_.refuse(session, "Move", "the ship is sunk");
  // Dropped without a refusal, since clients may still be sending moves when the battle ends.
  if (phase_ == Phase::Over) return;
  const double now = ctx_.now();
  // NaN would slip through the limits below, as every comparison with it is false.
  if (!Finite(m.position) || !std::isfinite(m.direction.z))
    return ctx_.refuse(session, "Move", "not a finite place");
  const float edge = half_ + 0.5f;
  if (std::fabs(m.position.x) > edge || std::fabs(m.position.z) > edge || std::fabs(m.position.y) > 5.f) {
    ctx_.refuse(session, "Move", "outside the map");
    // The client has already moved its own ship, so it is put back to the last accepted place.
    session.send(msg::Position{s->id, s->pos, Vector3(0.f, 0.f, s->yaw), true});
    return;
  }
  const bool running = phase_ == Phase::Running;
  const double speed = running ? (s->stats.speed + (now < s->speed_until ? 0.03 : 0.0)) : 0.0;
  const double tol = ctx_.settings.speed_tolerance;
  // The budget grows with the time since the last move and holds at most two seconds' worth. At
  // speed 1 and tolerance 1.2, half a second adds 0.6, up to a limit of 2.4. Outside the running
  // phase the speed is 0, so only the slack below is left.
  s->move_budget = std::min(s->move_budget + (now - s->last_move) * speed * tol, speed * tol * 2.0);
  // Set before the distance check, so a refused move cannot have the same time credited again.
  s->last_move = now;
  const double d = Flat(m.position, s->pos);
  if (d > s->move_budget + ctx_.settings.move_slack) {
    ctx_.refuse(session, "Move", "faster than the ship can go");
    session.send(msg::Position{s->id, s->pos, Vector3(0.f, 0.f, s->yaw), true});
    return;
  }
  // Distance covered by the slack is not carried over as a debt.
  s->move_budget = std::max(0.0, s->move_budget - d);
  s->pos = m.position;
  s->yaw = m.direction.z;
  s->moved = true;
  // Remembered so that sendPositions can leave out the session that made the move.
  s->mover = &session;
}

void Battle::onCell(Session& session, const net::RemoteCall& call) {
  // Handled before the steering check because a hit is reported through the player's own avatar,
  // whichever ship fired the shell.
  if (call.method == "PaodanBoom") {
    const Ship* own = session.account ? ownShip(*session.account) : nullptr;
    if (!own || own->id != call.entity_id || viewerSession(*own) != &session)
      return ctx_.refuse(session, "PaodanBoom", "not this connection's own avatar");
    return impact(session, call.args);
  }
  Ship* s = findShip(call.entity_id);
  if (!s || !steers(session, *s)) return ctx_.refuse(session, call.method, "not a ship this connection steers");
  if (call.method == "Fire") return fire(session, *s, call.args);
  if (call.method == "shootTorpedo") return shootTorpedo(session, *s, call.args);
  if (call.method == "eatBox") return eatBox(session, *s, call.args);
  ctx_.refuse(session, call.method, "no such cell method");
}

void Battle::fire(Session& session, Ship& s, const net::Args& args) {
  if (args.size() != 2 || !args[0].Is<std::int32_t>() || !args[1].Is<std::int32_t>())
    return ctx_.refuse(session, "Fire", "arguments are not (int32, int32)");
  if (phase_ != Phase::Running) return ctx_.refuse(session, "Fire", "the battle is not running");
  if (!s.alive) return ctx_.refuse(session, "Fire", "the ship is sunk");
  const std::int32_t a = args[0].AsInt();
  if (a < 0) return ctx_.refuse(session, "Fire", "negative turret set");
  // The lower four decimal digits are a bit mask of turrets and the rest is the height: 20003
  // means height 2 and turrets 1 and 2.
  const std::int32_t mask = a % 10000, height = a / 10000;
  const std::size_t turrets = s.stats.barrels.size();
  // With three turrets the valid masks are 1 to 7.
  if (mask == 0 || mask >= (1 << turrets)) return ctx_.refuse(session, "Fire", "turrets the ship does not have");
  const std::optional<Vector3> aim = packing::AimPoint(args[1].AsInt());
  if (!aim) return ctx_.refuse(session, "Fire", "aim point outside the format");
  const double range = s.stats.max_attack_distance;
  const double d = Flat(*aim, s.pos);
  if (d > range * ctx_.settings.range_tolerance + 0.1) return ctx_.refuse(session, "Fire", "aim point out of range");
  const double now = ctx_.now();
  bool any = false;
  for (std::size_t k = 0; k < turrets; ++k) {
    if ((mask & (1 << k)) == 0) continue;
    // Turrets still reloading are skipped while the others fire. The request is refused only if
    // none of them could.
    if (now < s.turret_ready[k] - ctx_.settings.reload_tolerance) continue;
    any = true;
    s.turret_ready[k] = now + s.stats.reload_time;
    const auto turret = static_cast<std::int32_t>(k + 1);
    broadcastCall(s.id, "onFire", {Value(turret)});
    // Flight time grows with distance: an aim point at half range takes half the full time. The
    // lower limit keeps very close shots from landing at once, and the upper one covers aim points
    // that only the tolerance let through.
    const float share = range > 0 ? static_cast<float>(std::clamp(d / range, 0.05, 1.0)) : 1.f;
    for (int barrel = 0; barrel < s.stats.barrels[k]; ++barrel) {
      Shell shell;
      shell.id = ctx_.newEntityId();
      shell.ship = s.id;
      shell.team = s.team;
      shell.from = s.pos;
      shell.to = *aim;
      // Varies by up to 5 percent either way, separately for each barrel, so the shells of a salvo
      // do not land together.
      shell.flight = std::min(9.99f, s.stats.paodan_time * share * ctx_.rng.Range(0.95f, 1.05f));
      shell.fired_at = now;
      const auto [ca, cb] = packing::Shell(*aim, height, turret, s.team, shell.flight);
      engine::ValueMap p;
      p.Set("modelID", Value(kShellModel));
      p.Set("ship_id", Value(s.id));
      p.Set("code_a", Value(ca));
      p.Set("code_b", Value(cb));
      enter(msg::Create{shell.id, "Paodan", false, std::move(p)}, s.pos, s.yaw);
      shells_.push_back(shell);
      // Each barrel counts as one shot, in step with impact(), which counts hits by the shell.
      ++s.shots;
    }
  }
  if (!any) ctx_.refuse(session, "Fire", "every turret named is reloading");
}

void Battle::impact(Session& session, const net::Args& args) {
  if (args.size() != 3 || !args[0].Is<std::int32_t>() || !args[1].Is<float>() || !args[2].Is<std::int32_t>())
    return ctx_.refuse(session, "PaodanBoom", "arguments are not (int32, float, int32)");
  const std::int32_t id = args[0].AsInt(), hit = args[2].AsInt();
  const float t = args[1].AsFloat();
  auto it = std::find_if(shells_.begin(), shells_.end(), [&](const Shell& s) { return s.id == id; });
  if (it == shells_.end()) return ctx_.refuse(session, "PaodanBoom", "no such shell in flight");
  // Copied because the shell is erased below while its data is still needed.
  const Shell shell = *it;
  // Half a second of leeway is allowed beyond the planned flight.
  if (!std::isfinite(t) || t < 0.f || t > shell.flight + 0.5f) return ctx_.refuse(session, "PaodanBoom", "implausible flight time");
  Ship* shooter = findShip(shell.ship);
  if (hit == -1) {
    // Only the firing side may say its shell burst on an island: anyone else could void a hit.
    if (!shooter || !steers(session, *shooter)) return ctx_.refuse(session, "PaodanBoom", "island burst reported by another side");
    shells_.erase(it);
    broadcastCall(shell.id, "onBoom", {Value(t)});
    vanish(shell.id);
    return;
  }
  Ship* target = findShip(hit);
  if (!target || !target->alive) return ctx_.refuse(session, "PaodanBoom", "the ship hit is not afloat");
  if (target->team == shell.team) return ctx_.refuse(session, "PaodanBoom", "a hit on the shell's own side");
  // Places the shell on the straight line from muzzle to aim point: 3 seconds into a flight of 4
  // it is three quarters of the way.
  const float share = shell.flight > 0.f ? std::clamp(t / shell.flight, 0.f, 1.f) : 1.f;
  const Vector3 at = shell.from + (shell.to - shell.from) * share;
  if (ToHull(at, *target) > target->stats.width * 0.5f + static_cast<float>(ctx_.settings.hit_tolerance))
    return ctx_.refuse(session, "PaodanBoom", "the shell was nowhere near that ship");
  // Removed before the damage is dealt, so a second report of the same shell finds nothing and the
  // hit counts once.
  shells_.erase(it);
  broadcastCall(shell.id, "onBoom", {Value(t)});
  vanish(shell.id);
  if (!shooter) return;
  const double now = ctx_.now();
  const ShipStats& st = shooter->stats;
  float damage = static_cast<float>(ctx_.rng.Range(st.gun_min, st.gun_max + 1));
  // The two bonuses multiply, with rounding down after each: 101 becomes 131 and then 196.
  if (now < shooter->damage_until) damage = std::floor(damage * 1.3f);
  if (ctx_.rng.Value() <= st.gun_cri) damage = std::floor(damage * 1.5f);
  ++shooter->hits;
  hurt(*target, *shooter, static_cast<std::int32_t>(damage), false);
}

void Battle::shootTorpedo(Session& session, Ship& s, const net::Args& args) {
  if (args.size() != 1 || !args[0].Is<std::int32_t>()) return ctx_.refuse(session, "shootTorpedo", "argument is not int32");
  if (phase_ != Phase::Running) return ctx_.refuse(session, "shootTorpedo", "the battle is not running");
  if (!s.alive) return ctx_.refuse(session, "shootTorpedo", "the ship is sunk");
  if (s.stats.yulei_num <= 0 || s.stats.torpedo_reload_time <= 0.f)
    return ctx_.refuse(session, "shootTorpedo", "the ship has no torpedoes");
  const double now = ctx_.now();
  if (now < s.torpedo_ready - ctx_.settings.reload_tolerance) return ctx_.refuse(session, "shootTorpedo", "still reloading");
  const std::optional<Vector3> dir = packing::LaunchDirection(args[0].AsInt());
  if (!dir) return ctx_.refuse(session, "shootTorpedo", "no launch direction");
  const Vector3 f = Forward(s.yaw);
  // Rounding can push the product slightly past 1, where acos gives NaN. The angle has no side, so
  // port and starboard are treated alike.
  const float off = std::acos(std::clamp(f.x * dir->x + f.z * dir->z, -1.f, 1.f)) * kDegrees;
  const float tol = static_cast<float>(ctx_.settings.torpedo_arc_tolerance);
  if (off < 30.f - tol || off > 150.f + tol) return ctx_.refuse(session, "shootTorpedo", "outside the launch arc");
  // One reload covers the whole salvo, however many torpedoes it has.
  s.torpedo_ready = now + s.stats.torpedo_reload_time;
  const std::int32_t n = s.stats.yulei_num;
  for (std::int32_t i = 0; i < n; ++i) {
    // Spreads the salvo over ten degrees: three torpedoes leave at -5, 0 and 5. A single one goes
    // straight, which also avoids a division by zero.
    const float a = (n > 1 ? 10.f / static_cast<float>(n - 1) * static_cast<float>(i) - 5.f : 0.f) / kDegrees;
    const Vector3 v(dir->x * std::cos(a) - dir->z * std::sin(a), 0.f, dir->x * std::sin(a) + dir->z * std::cos(a));
    Torpedo t;
    t.id = ctx_.newEntityId();
    t.ship = s.id;
    t.team = s.team;
    t.start = Vector3(s.pos.x, 0.f, s.pos.z) + v * 0.01f;
    t.dir = v;
    t.launched = now;
    // Torpedoes without a lifetime of their own run for 15 seconds.
    t.life = s.stats.torpedo_life > 0.f ? s.stats.torpedo_life : 15.f;
    float dmg = static_cast<float>(s.stats.torpedo_damage) *
                ctx_.rng.Range(1.f - s.stats.torpedo_spread, 1.f + s.stats.torpedo_spread);
    // Damage is fixed at launch, so a bonus that ends while the torpedo runs still counts.
    if (now < s.damage_until) dmg *= 1.3f;
    t.damage = static_cast<std::int32_t>(std::floor(dmg));
    const auto [ca, cb] = packing::Torpedo(t.start, v);
    engine::ValueMap p;
    p.Set("modelID", Value(kTorpedoModel));
    p.Set("ship_id", Value(s.id));
    p.Set("code_a", Value(ca));
    p.Set("code_b", Value(cb));
    enter(msg::Create{t.id, "Torpedo", false, std::move(p)}, t.start, s.yaw);
    torpedoes_.push_back(t);
  }
}

void Battle::eatBox(Session& session, Ship& s, const net::Args& args) {
  if (args.size() != 1 || !args[0].Is<std::int32_t>()) return ctx_.refuse(session, "eatBox", "argument is not int32");
  if (phase_ != Phase::Running) return ctx_.refuse(session, "eatBox", "the battle is not running");
  if (!s.alive) return ctx_.refuse(session, "eatBox", "the ship is sunk");
  const std::int32_t id = args[0].AsInt();
  auto it = std::find_if(crates_.begin(), crates_.end(), [&](const Crate& c) { return c.id == id; });
  if (it == crates_.end()) return ctx_.refuse(session, "eatBox", "no such crate (eaten or never there)");
  // Measured from the ship's centre, hence half its length on top of the reach.
  if (Flat(it->pos, s.pos) > s.stats.length * 0.5 + ctx_.settings.crate_reach)
    return ctx_.refuse(session, "eatBox", "the crate is out of reach");
  const Crate crate = *it;
  crates_.erase(it);
  const double now = ctx_.now();
  switch (crate.type) {
    case 1:
      // Restores half of the full strength without passing it: of 1000, a ship at 300 goes to 800
      // and one at 700 to 1000.
      s.hp = std::min(s.stats.hp, s.hp + s.stats.hp / 2);
      broadcastProperty(s.id, "HP", Value(s.hp));
      break;
    case 2:
      // A second crate starts the time again from now and does not add to what is left.
      s.damage_until = now + ctx_.settings.buff_seconds;
      break;
    case 3:
      s.speed_until = now + ctx_.settings.buff_seconds;
      break;
    default:
      // Kept on the ship for now; resultFor adds it to the cash when the battle ends.
      s.crate_silver += ctx_.settings.crate_silver;
      break;
  }
  // Sent while the crate still exists for the clients, as vanish() removes it next.
  broadcastCall(crate.id, "onEat", {Value(s.id)});
  vanish(crate.id);
}

void Battle::hurt(Ship& target, Ship& by, std::int32_t damage, bool torpedo) {
  // Limited to the strength left, so a hit of 50 on a ship with 30 is credited as 30 and the
  // strength stops at exactly 0, which the test for sinking relies on. Callers pass only ships
  // afloat; one already at 0 would be sunk twice.
  const std::int32_t dealt = std::clamp(damage, 0, target.hp);
  target.hp -= dealt;
  by.damage += dealt;
  broadcastProperty(target.id, "HP", Value(target.hp));
  broadcastProperty(by.id, "damage", Value(by.damage));
  broadcastCall(target.id, "recvDamage", {Value(by.id), Value(0), Value(torpedo ? 1 : 0), Value(dealt)});
  broadcastCall(target.id, "addHP", {Value(by.id), Value(dealt)});
  broadcastCall(target.id, torpedo ? "onTorpedoHit" : "onHit", {});
  if (target.hp == 0) sink(target, by);
}

void Battle::sink(Ship& target, Ship& by) {
  target.alive = false;
  target.respawn_at = ctx_.now() + ctx_.settings.respawn_delay;
  ++by.kills;
  ++target.death;
  // The mask keeps the index within the two entries.
  ++score_[by.team & 1];
  broadcastCall(target.id, "die", {});
  broadcastCall(target.id, "onKilled", {Value(by.id), Value(target.id)});
  broadcastProperty(by.id, "kills", Value(by.kills));
  broadcastProperty(target.id, "death", Value(target.death));
  // The score is repeated as a property of each ship, so every ship's copy has to be updated.
  for (const Ship& s : ships_) {
    broadcastProperty(s.id, "score0", Value(score_[0]));
    broadcastProperty(s.id, "score1", Value(score_[1]));
  }
}

void Battle::respawn(Ship& s) {
  s.alive = true;
  s.hp = s.stats.hp;
  s.pos = spawnPoint(s, s.yaw);
  // The new place is broadcast below, so a move waiting from before the sinking must not be sent
  // as well.
  s.moved = false;
  // Without this, budget saved up earlier could be spent at the new place.
  s.move_budget = 0;
  s.last_move = ctx_.now();
  s.damage_until = s.speed_until = 0;
  // Both torpedoes and guns are ready at once after a respawn.
  s.torpedo_ready = ctx_.now();
  std::fill(s.turret_ready.begin(), s.turret_ready.end(), ctx_.now());
  broadcastProperty(s.id, "HP", Value(s.hp));
  broadcast(msg::Position{s.id, s.pos, Vector3(0.f, 0.f, s.yaw), true});
  broadcastCall(s.id, "onRelive", {Value(s.pos), Value(Vector3(0.f, s.yaw, 0.f))});
}

// --- The step ---

void Battle::tick() {
  const double now = ctx_.now();
  // Keeps a steady beat, but after a long delay the next step is due now, so missed steps are not
  // made up in a burst.
  next_tick_ = std::max(next_tick_ + kTick, now);
  if (phase_ == Phase::Finished) return;
  if (phase_ == Phase::Over) {
    const bool linger_done = now >= over_at_ + ctx_.settings.linger_seconds;
    // Offline players are released at once and the others after the linger time. The battle
    // finishes when no ship has an account any more.
    for (Ship& s : ships_)
      if (s.account && send_back && (linger_done || !s.account->session)) send_back(*s.account);
    if (!hasPlayers()) phase_ = Phase::Finished;
    return;
  }
  if (!hasPlayers()) {
    phase_ = Phase::Finished;  // everyone left before the end: nothing to report to anybody
    return;
  }
  // The same step goes on as running, so no step is lost at the start.
  if (phase_ == Phase::Countdown && now >= start_at_) phase_ = Phase::Running;
  if (phase_ == Phase::Running) {
    for (auto it = shells_.begin(); it != shells_.end();) {
      // A shell is given one second beyond its flight for a client to report its impact, after
      // which it disappears without effect.
      if (now >= it->fired_at + it->flight + 1.0) {
        // Copied first, since erasing makes the iterator invalid.
        const std::int32_t id = it->id;
        it = shells_.erase(it);
        broadcastCall(id, "paodanDispear", {});
        vanish(id);
      } else {
        ++it;
      }
    }
    runTorpedoes(now);
    for (Ship& s : ships_)
      if (!s.alive && now >= s.respawn_at) respawn(s);
    if (now >= next_crate_) {
      // The interval starts again even when the map is full, so a crate that gets eaten is not
      // replaced at once.
      next_crate_ = now + ctx_.settings.crate_interval;
      if (static_cast<std::int32_t>(crates_.size()) < ctx_.settings.max_crates) spawnCrate();
    }
  }
  // Comes before the end check, so that the last moves still reach the clients.
  sendPositions();
  if (phase_ == Phase::Running && now >= end_at_) {
    gameOver();
    return;
  }
  sendClock(false);
}

void Battle::runTorpedoes(double now) {
  for (auto it = torpedoes_.begin(); it != torpedoes_.end();) {
    const float run = static_cast<float>(now - it->launched);
    // Worked out from the launch each time, so no error builds up from step to step.
    const Vector3 p = it->start + it->dir * (kTorpedoSpeed * run);
    Ship* hit = nullptr;
    // The first enemy ship in list order within reach takes the hit, even if another is nearer.
    for (Ship& s : ships_)
      if (s.alive && s.team != it->team && ToHull(p, s) <= s.stats.width * 0.5f + 0.05f) {
        hit = &s;
        break;
      }
    if (hit) {
      const Torpedo t = *it;
      it = torpedoes_.erase(it);
      broadcastCall(t.id, "onBoom", {Value(run)});
      vanish(t.id);
      // A ship that has been sunk since the launch is still found by its number and gets the
      // credit.
      if (Ship* by = findShip(t.ship)) hurt(*hit, *by, t.damage, true);
      continue;
    }
    // Ends at its lifetime or one unit beyond the edge of the map.
    if (run >= it->life || std::fabs(p.x) > half_ + 1.f || std::fabs(p.z) > half_ + 1.f) {
      const std::int32_t id = it->id;
      it = torpedoes_.erase(it);
      broadcastCall(id, "Dispear", {});
      vanish(id);
      continue;
    }
    ++it;
  }
}

void Battle::spawnCrate() {
  const float area = half_ * static_cast<float>(ctx_.settings.crate_area);
  Crate c;
  c.id = ctx_.newEntityId();
  c.type = ctx_.rng.Range(1, 5);
  c.pos = Vector3(ctx_.rng.Range(-area, area), 0.f, ctx_.rng.Range(-area, area));
  engine::ValueMap p;
  p.Set("modelID", Value(kCrateModel + c.type));
  p.Set("type", Value(c.type));
  enter(msg::Create{c.id, "Box", false, std::move(p)}, c.pos, 0.f);
  crates_.push_back(c);
}

void Battle::sendPositions() {
  for (Ship& s : ships_) {
    if (!s.moved) continue;
    s.moved = false;
    // The session that moved the ship is left out, since it already shows this position.
    broadcast(msg::Position{s.id, s.pos, Vector3(0.f, 0.f, s.yaw), false}, s.mover);
  }
}

void Battle::sendClock(bool force) {
  const double c = clock();
  // Rounds away from zero: -9.2 shows as -10 and 9.2 as 10, so 0 does not appear before the time
  // has run out.
  const auto shown = static_cast<std::int32_t>(c < 0 ? std::floor(c) : std::ceil(c));
  // Sent once for each whole second, although steps may come more often.
  if (!force && shown == last_clock_) return;
  last_clock_ = shown;
  forViewers([&](Session& v, Ship& own) { v.property(own.id, "time", Value(static_cast<float>(shown))); });
}

Battle::Result Battle::resultFor(const Ship& s, std::int32_t winner, std::int32_t mvp) const {
  Result r;
  // A negative winner means a draw, which gives 0 to both sides.
  r.win = winner < 0 ? 0 : (s.team == winner ? 1 : -1);
  r.mvp = s.id == mvp ? 1 : 0;
  const std::int32_t before = s.account ? s.account->row.pvp_score : 0;
  r.pvp_score = r.win > 0 ? ctx_.settings.win_score : (r.win < 0 ? -std::min(ctx_.settings.loss_score, before) : 0);
  // The reward follows the rank held before the battle, not the one this result leads to.
  const auto* reward = catalog::RankReward(Korvel::Constant::MyUtil::fenji(before));
  const std::int32_t coins = reward ? reward->battle_coin_reward : 0;
  // A loss or a draw earns half the coins, rounded down: 25 gives 12. Crate silver is paid in full
  // either way.
  r.cash = (r.win > 0 ? coins : coins / 2) + s.crate_silver;
  // The best player gets these extras on top, even on the losing side.
  if (r.mvp) {
    r.pvp_score += ctx_.settings.mvp_score;
    r.cash += ctx_.settings.mvp_cash;
    r.diamond += ctx_.settings.mvp_gold;
  }
  return r;
}

void Battle::applyResult(AccountRow& row, const Ship& s, const Result& r) const {
  SeasonStats& t = row.stats;
  ++t.season;
  if (r.win > 0) ++t.win_season;
  t.death += s.death;
  t.kills += s.kills;
  t.damage += s.damage;
  t.hit_time += s.hits;
  t.shoot_time += s.shots;
  // The best damage of a single battle, unlike the running total above.
  t.max_damage = std::max(t.max_damage, s.damage);
  if (r.mvp) ++t.mvp_time;
  row.pvp_score = std::max(0, row.pvp_score + r.pvp_score);
  // Added in 64 bits, so the sum cannot overflow before it is cut to the limit.
  row.cash_1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{row.cash_1} + r.cash, 999999999));
  row.cash_2 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{row.cash_2} + r.diamond, 999999999));
  row.last_ship = s.ship_type;
}

void Battle::gameOver() {
  std::int32_t winner = score_[0] > score_[1] ? 0 : (score_[1] > score_[0] ? 1 : -1);
  const Ship* best = nullptr;
  // Most kills wins, then most damage, then the earlier place in the list. Bots can win it too.
  for (const Ship& s : ships_)
    if (!best || s.kills > best->kills || (s.kills == best->kills && s.damage > best->damage)) best = &s;
  const std::int32_t mvp = best ? best->id : 0;

  std::vector<std::pair<Account*, AccountRow>> rows;
  std::vector<std::pair<std::int32_t, Result>> results;
  for (const Ship& s : ships_) {
    if (!s.account) continue;
    Result r = resultFor(s, winner, mvp);
    // Results are worked out on copies. If the commit fails, the accounts are unchanged and the
    // phase stays Running, so the next step starts again without counting anything twice.
    AccountRow next = s.account->row;
    RollSeason(next, ctx_.season);
    applyResult(next, s, r);
    rows.emplace_back(s.account, std::move(next));
    results.emplace_back(s.id, r);
  }
  // The result goes out only once it is stored; a failed commit is tried again next step.
  if (!ctx_.store.atomically([&] {
        for (auto& [account, row] : rows) ctx_.store.saveAccount(row);
      })) {
    engine::Log::Error("server", "battle result not stored; retrying");
    return;
  }
  for (auto& [account, row] : rows) account->row = std::move(row);
  results_ = std::move(results);
  mvp_ = mvp;
  phase_ = Phase::Over;
  over_at_ = ctx_.now();
  // Matches the time of 0 sent just below.
  last_clock_ = 0;
  forViewers([&](Session& v, Ship& own) {
    v.property(own.id, "time", Value(0.f));
    v.call(own.id, "MVPGET", {Value(mvp)});
  });
  for (const auto& [id, r] : results_) {
    Ship* s = findShip(id);
    Session* v = s ? viewerSession(*s) : nullptr;
    // Players who are not watching get no message, but their result is already stored in their
    // account.
    if (!v) continue;
    engine::ValueMap m;
    m.Set("win", Value(r.win));
    m.Set("mvp", Value(r.mvp));
    m.Set("pvp_score", Value(r.pvp_score));
    m.Set("cash", Value(r.cash));
    m.Set("diamond", Value(r.diamond));
    m.Set("damage", Value(s->damage));
    m.Set("kills", Value(s->kills));
    m.Set("hit_time", Value(s->hits));
    m.Set("death", Value(s->death));
    m.Set("score0", Value(score_[0]));
    m.Set("score1", Value(score_[1]));
    v->call(s->id, "onGameOver", {Value(std::move(m))});
  }
}

}  // namespace server
