/*
 * Drives whole battles through test clients and compares what those clients were told with the
 * server's own Battle and the account rows. The path is the same throughout: captain() brings a
 * client to the queue, running past match_wait forms a battle with bots in the empty places, and
 * running past start_delay opens fire. From there salvo() and sail() play the client's part,
 * reporting hits and places that the server has to accept. One test follows a match to its stored
 * result, one sends requests that must be refused, and one covers lost connections and quitting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "content/my_util.h"
#include "server/server_test_fixture.h"

namespace server::testing {
namespace {

using engine::Value;
using engine::Vector3;
using Korvel::Constant::MyUtil;

// The client's own packings: scene units, ten times the server's.
std::int32_t Aim(const Vector3& server_pos) { return MyUtil::PositionToInt(server_pos * 10.f); }
// A direction has no scale, so unlike a place it is packed without the factor of ten.
std::int32_t Heading(const Vector3& dir) { return MyUtil::DirectionToInt(dir); }

// The helpers read two sides of the same battle: team(), enemies() and facing() use the client's
// copy of the entities, while ship() reads the server's Battle. Tests compare the two to show that
// a change was both made and sent.
class BattleTest : public ServerFixture {
 protected:
  void SetUp() override {
    // Long enough that the clock still shows more than 100 just after the start, which the first
    // test checks.
    settings.battle_seconds = 120.0;
    // Short against the 20 seconds (40 waits of 0.5) that the tests allow for a crate to appear.
    settings.crate_interval = 3.0;
    settings.crate_area = 0.05;  // crates fall near the middle, a short sail from the start lines
    settings.start_delay = 3.0;
  }

  // Registered, with a destroyer (guns and torpedoes) bought with gold, queued for a match.
  TestClient& captain(const std::string& login, const std::string& name) {
    TestClient& c = registered(login, name);
    // The recharge has to come before the purchase it pays for, and the run after both lets the
    // server handle them before the row is read.
    c.base("Recharge", {Value("buck05")});
    c.base("buyShip", {Value("ship_dd_01"), Value(1)});
    run(0.1);
    const ShipRecord* dd = row(login).shipOfType("ship_dd_01");
    // An ASSERT cannot be used in a function that returns a value, so a missing ship is recorded
    // here and the next line sends 0 instead of following a null pointer.
    EXPECT_NE(dd, nullptr);
    c.base("selectAvatarGame", {Value(dd ? dd->dbid : 0)});
    run(0.1);
    EXPECT_EQ(c.playerType(), "Avatar");
    c.base("paidui");
    run(0.1);
    return c;
  }

  // Reads the team as this client was told it; the id must be an entity the client currently has,
  // with a team property, since the result is followed unchecked.
  static std::int32_t team(const TestClient& c, std::int32_t id) { return c.prop(id, "team")->AsInt(); }
  static std::vector<std::int32_t> enemies(const TestClient& c) {
    std::vector<std::int32_t> out;
    for (std::int32_t id : c.ofType("Avatar"))
      if (team(c, id) != team(c, c.player)) out.push_back(id);
    return out;
  }
  // The enemy straight across from the player's start.
  static std::int32_t facing(const TestClient& c) {
    // Compares x alone, so the distance between the two sides in z plays no part: from x = 0,
    // enemies at -2, 0.1 and 2 give the one at 0.1. Returns 0 if there is no enemy, and the first
    // found on a tie.
    std::int32_t best = 0;
    float d = 1e9f;
    for (std::int32_t id : enemies(c)) {
      const Vector3 p = c.entities.at(id).pos, me = c.entities.at(c.player).pos;
      if (std::fabs(p.x - me.x) < d) {
        d = std::fabs(p.x - me.x);
        best = id;
      }
    }
    return best;
  }
  // The login may be any player in the battle and the id any of its ships, bots included. The
  // reference points into the battle's own list, so it must not be kept after the battle is gone.
  const Battle::Ship& ship(const std::string& login, std::int32_t id) {
    const Battle* b = server->battleOf(login);
    // Static because ADD_FAILURE does not end the function: the caller still gets a reference,
    // which has to outlive this call.
    static const Battle::Ship none;
    if (!b || !b->ship(id)) {
      ADD_FAILURE() << "no ship " << id;
      return none;
    }
    return *b->ship(id);
  }
  // Fires turrets `mask` of `shooter` at `target` and reports every new shell as hitting it.
  void salvo(TestClient& c, std::int32_t shooter, std::int32_t mask, std::int32_t target) {
    // Shells already in flight are noted first, so that the reports below cover just the ones this
    // call fired.
    std::set<std::int32_t> before;
    for (std::int32_t id : c.ofType("Paodan")) before.insert(id);
    c.cell(shooter, "Fire", {Value(mask), Value(Aim(c.entities.at(target).pos))});
    run(0.1);
    for (std::int32_t id : c.ofType("Paodan")) {
      if (before.contains(id)) continue;
      // The last three decimal digits of code_b are the flight time in hundredths of a second:
      // 12345 leaves 345, reported as 3.45.
      const std::int32_t b = c.prop(id, "code_b")->AsInt();
      // The report goes to the client's own avatar even if another ship fired; the shell's id is
      // what ties it to a shooter. The flight time must be sent as a float, as a double is
      // refused.
      c.cell(c.player, "PaodanBoom", {Value(id), Value(static_cast<float>(b % 1000) / 100.f), Value(target)});
    }
    run(0.1);
  }
  // Sails the ship toward `to` at the speed it is allowed, for at most `seconds`.
  void sail(TestClient& c, std::int32_t id, Vector3 to, double seconds, float speed) {
    // Starts from the client's copy of the place and reports one step for each 0.1 seconds run.
    // Ends within 0.05 units of the goal or when the time is up, so the caller may still be short
    // of it.
    Vector3 at = c.entities.at(id).pos;
    for (double t = 0; t < seconds && std::hypot(to.x - at.x, to.z - at.z) > 0.05f; t += 0.1) {
      const Vector3 d(to.x - at.x, 0.f, to.z - at.z);
      const float len = std::hypot(d.x, d.z);
      // Taking the smaller value keeps the last step from overshooting. At speed 0.6 a step is
      // 0.06 units. The division below cannot be by zero, as the loop runs only while the distance
      // is above 0.05.
      const float step = std::min(len, speed * 0.1f);
      at = at + d * (step / len);
      // With x as the first argument, yaw 0 points along +z and 90 along +x; the factor turns
      // radians into degrees.
      c.move(id, at, std::atan2(d.x, d.z) * 57.29578f);
      // Keeps the client's copy level with what was just reported, so later aiming and the next
      // sail start from the right place.
      c.entities.at(id).pos = at;
      run(0.1);
    }
  }
};

// One player and five bots, from the queue through hits, a sinking, a respawn, a crate and a
// torpedo to the result, and back to the account with the result stored.
TEST_F(BattleTest, AMatchFromTheQueueToTheResultAndBack) {
  TestClient& c = captain("u1", "Captain");
  EXPECT_EQ(c.count("onPaidui"), 1u);
  EXPECT_EQ(c.playerProp("time")->As<float>(), -10.f);
  // Read while still queued, because the battle's energy is taken when the match is formed.
  const std::int32_t energy = row("u1").energy;

  run(settings.match_wait + 0.2);
  ASSERT_EQ(server->battleCount(), 1u);
  EXPECT_EQ(row("u1").energy, energy - settings.battle_energy);
  const std::int32_t map = c.last("onLoadChangejing")->args.at(0).AsInt();
  EXPECT_GE(map, 1);
  EXPECT_LE(map, 4);
  ASSERT_EQ(c.ofType("Avatar").size(), 6u);
  EXPECT_TRUE(c.entities.at(c.player).in_world);
  EXPECT_EQ(c.count("onBorn"), 6u);
  std::size_t controlled = 0;
  for (std::int32_t id : c.ofType("Avatar")) {
    const std::int32_t model = c.prop(id, "modelID")->AsInt();
    EXPECT_TRUE(model > 10000 && model < 10017) << model;
    EXPECT_TRUE(c.prop(id, "moveSpeed")->Is<std::uint8_t>());
    EXPECT_TRUE(c.prop(id, "speed")->Is<float>());
    if (c.entities.at(id).controlled) ++controlled;
  }
  // Six ships less the player's own, which is not marked as controlled.
  EXPECT_EQ(controlled, 5u);  // the only player steers every bot
  EXPECT_EQ(enemies(c).size(), 3u);
  EXPECT_LT(c.playerProp("time")->As<float>(), 0.f);

  run(settings.start_delay + 0.2);
  EXPECT_GT(c.playerProp("time")->As<float>(), 100.f);

  const std::int32_t me = c.player, target = facing(c);

  const std::int32_t hp = ship("u1", target).hp;
  // Mask 3 is binary 11, the first two turrets, hence the two onFire and two onBoom expected
  // below.
  salvo(c, me, 3, target);

  EXPECT_EQ(c.count("onFire"), 2u);
  EXPECT_LT(ship("u1", target).hp, hp);
  EXPECT_EQ(c.prop(target, "HP")->AsInt(), ship("u1", target).hp);
  ASSERT_NE(c.last("addHP"), nullptr);
  EXPECT_EQ(c.last("addHP")->args[0], Value(me));
  EXPECT_EQ(c.count("onBoom"), 2u);
  EXPECT_TRUE(c.ofType("Paodan").empty());

  // Turn broadside and send a torpedo fan so that its first runs straight at the target.
  c.move(me, c.entities.at(me).pos, 90.f);
  // Torpedoes are not ready right at the start (the forged requests below include one sent too
  // early), so time has to pass before the launch.
  run(10.0);
  const Vector3 to = c.entities.at(target).pos - c.entities.at(me).pos;
  const float a = 5.f / 57.29578f;
  // Turns the line to the target by 5 degrees about the vertical axis, making up for the first
  // torpedo's offset in the fan. A target at (0, 0, -10) gives about (0.87, 0, -9.96).
  const Vector3 dir(to.x * std::cos(a) - to.z * std::sin(a), 0.f, to.x * std::sin(a) + to.z * std::cos(a));
  c.cell(me, "shootTorpedo", {Value(Heading(dir))});
  run(0.1);
  EXPECT_EQ(c.ofType("Torpedo").size(), 2u);

  // Guns until it sinks (the torpedo's hit is on its way meanwhile).
  for (int i = 0; i < 30 && c.count("die") == 0; ++i) {
    salvo(c, me, 3, target);
    // A round takes about 3.1 seconds with the two short runs inside salvo(). The wait is skipped
    // once the target has sunk, so that the checks below see it before it respawns.
    if (c.count("die") == 0) run(2.9);
  }
  ASSERT_FALSE(ship("u1", target).alive);
  EXPECT_GE(c.count("onTorpedoHit"), 1u);
  EXPECT_EQ(c.count("die"), 1u);
  ASSERT_NE(c.last("onKilled"), nullptr);
  // The one who sank the ship comes first, the ship that sank second.
  EXPECT_EQ(c.last("onKilled")->args, (net::Args{Value(me), Value(target)}));
  const std::int32_t my_team = team(c, me);
  EXPECT_EQ(c.playerProp(my_team == 0 ? "score0" : "score1")->AsInt(), 1);
  EXPECT_EQ(c.playerProp("kills")->AsInt(), 1);

  run(settings.respawn_delay + 0.2);
  EXPECT_TRUE(ship("u1", target).alive);
  EXPECT_EQ(c.prop(target, "HP")->AsInt(), ship("u1", target).stats.hp);
  EXPECT_EQ(c.count("onRelive"), 1u);

  // A crate near the middle: sail to it and take it.
  for (int i = 0; i < 40 && c.ofType("Box").empty(); ++i) run(0.5);
  ASSERT_FALSE(c.ofType("Box").empty());
  const std::int32_t box = c.ofType("Box").front();
  sail(c, me, c.entities.at(box).pos, 40.0, ship("u1", me).stats.speed * 1.2f);
  c.cell(me, "eatBox", {Value(box)});
  run(0.1);
  ASSERT_NE(c.last("onEat"), nullptr);
  EXPECT_EQ(c.last("onEat")->args, (net::Args{Value(me)}));
  EXPECT_EQ(c.entities.count(box), 0u);
  EXPECT_EQ(c.count("Dispear"), 1u);  // the fan's other torpedo ran out

  // Taken before the end because the result is added to these totals; the checks below compare
  // differences.
  const std::int32_t cash = row("u1").cash_1, score = row("u1").pvp_score;
  for (int i = 0; i < 200 && !c.last("onGameOver"); ++i) run(1.0);
  const auto* over = c.last("onGameOver");
  ASSERT_NE(over, nullptr);
  const engine::Value& result = over->args.at(0);
  for (const char* key : {"win", "mvp", "pvp_score", "cash", "damage", "kills", "hit_time", "death"})
    EXPECT_TRUE(result.At(key).Is<std::int32_t>()) << key;
  EXPECT_EQ(result.At("win"), Value(1));  // one kill against none
  EXPECT_EQ(result.At("mvp"), Value(1));
  EXPECT_EQ(result.At("kills"), Value(1));
  EXPECT_EQ(c.last("MVPGET")->args, (net::Args{Value(me)}));
  EXPECT_EQ(row("u1").pvp_score, score + result.At("pvp_score").AsInt());
  EXPECT_EQ(row("u1").cash_1, cash + result.At("cash").AsInt());
  // Win and MVP points make up the whole score: the kill adds nothing to it.
  EXPECT_EQ(result.At("pvp_score").AsInt(), settings.win_score + settings.mvp_score);
  const AccountRow saved = stored("u1");
  EXPECT_EQ(saved.stats.season, 1);
  EXPECT_EQ(saved.stats.win_season, 1);
  EXPECT_EQ(saved.stats.kills, 1);
  EXPECT_EQ(saved.stats.mvp_time, 1);
  EXPECT_EQ(saved.stats.hit_time, result.At("hit_time").AsInt());
  EXPECT_GE(saved.stats.shoot_time, saved.stats.hit_time);
  EXPECT_EQ(saved.last_ship, "ship_dd_01");

  c.base("QuitShip");
  run(0.1);
  EXPECT_EQ(c.playerType(), "Account");
  EXPECT_EQ(c.ofType("Avatar").size(), 0u);
  // The player entity is now the lobby account, so this shows that the battle's statistics reached
  // it.
  EXPECT_EQ(c.playerProp("kills")->AsInt(), 1);
  EXPECT_EQ(c.playerProp("last_ship")->AsString(), "ship_dd_01");
  run(0.5);
  EXPECT_EQ(server->battleCount(), 0u);
}

// Two players on opposite sides; each forged battle request leaves the battle as it was.
TEST_F(BattleTest, ForgedBattleRequestsChangeNothing) {
  TestClient& a = captain("a", "Alpha");
  TestClient& b = captain("b", "Bravo");
  // Registered but not queued, so it has a session and yet no ship in the battle.
  TestClient& outsider = registered("o", "Other");
  run(settings.match_wait + 0.2);
  ASSERT_EQ(server->battleCount(), 1u);
  ASSERT_NE(team(a, a.player), team(b, b.player));
  const std::int32_t ma = a.player, mb = b.player;

  // Before the start: no fire, no torpedo, no moving.
  a.cell(ma, "Fire", {Value(1), Value(Aim(b.entities.at(mb).pos))});
  a.move(ma, a.entities.at(ma).pos + Vector3(0.3f, 0.f, 0.f), 0.f);
  run(settings.start_delay + 0.2);
  EXPECT_TRUE(a.ofType("Paodan").empty());
  // Unlike sail(), a bare move leaves the client's copy alone, so that copy still holds the start
  // place the server must have kept.
  EXPECT_EQ(ship("a", ma).pos, a.entities.at(ma).pos);

  // One real shell of a's in flight toward b.
  a.cell(ma, "Fire", {Value(1), Value(Aim(b.entities.at(mb).pos))});
  run(0.1);
  ASSERT_EQ(a.ofType("Paodan").size(), 1u);
  // This shell has to stay in flight through all the cases, because the accepted report after them
  // uses it.
  const std::int32_t shell = a.ofType("Paodan").front();
  const float flight = static_cast<float>(a.prop(shell, "code_b")->AsInt() % 1000) / 100.f;
  std::int32_t b_ally = 0;
  for (std::int32_t id : b.ofType("Avatar"))
    if (id != mb && team(b, id) == team(b, mb)) b_ally = id;

  const Battle& battle = *server->battleOf("a");
  // Written as text so that a mismatch prints the ship that differs. The clock is left out, as it
  // runs on between two snapshots. Shells and crates are counted, so the cases must finish before
  // a shell expires or a crate falls.
  auto snapshot = [&] {
    std::vector<std::string> out;
    for (const auto& s : battle.ships())
      out.push_back(std::to_string(s.id) + ":" + std::to_string(s.hp) + ":" + std::to_string(s.pos.x) + "," +
                    std::to_string(s.pos.z) + ":" + std::to_string(s.kills) + ":" + std::to_string(s.shots));
    out.push_back("shells " + std::to_string(battle.shells().size()) + " torpedoes " +
                  std::to_string(battle.torpedoes().size()) + " crates " + std::to_string(battle.crates().size()));
    out.push_back("score " + std::to_string(battle.score(0)) + ":" + std::to_string(battle.score(1)));
    return out;
  };
  // Fourteen units away in z. The case using it fires mask 2, the turret not yet used, so that the
  // range and not the reload is the reason for refusal.
  const Vector3 far_point = a.entities.at(ma).pos + Vector3(0.f, 0.f, -14.f);
  // The request is built when send runs, not when the table is made, so places are read at that
  // moment.
  struct Case {
    const char* what;
    TestClient* who;
    std::function<void()> send;
  };
  // Each case breaks one rule and keeps the rest plausible. Turret masks show it: 1 has just
  // fired, 2 is still loaded, 4 is a third turret the ship lacks. The wrong-type cases send a
  // float where an integer is due, or a double for a float.
  const std::vector<Case> cases = {
      {"Fire on the other player's ship", &a, [&] { a.cell(mb, "Fire", {Value(1), Value(Aim(a.entities.at(ma).pos))}); }},
      {"Fire reloading", &a, [&] { a.cell(ma, "Fire", {Value(1), Value(Aim(b.entities.at(mb).pos))}); }},
      {"Fire out of range", &a, [&] { a.cell(ma, "Fire", {Value(2), Value(Aim(far_point))}); }},
      {"Fire with a turret it lacks", &a, [&] { a.cell(ma, "Fire", {Value(4), Value(Aim(b.entities.at(mb).pos))}); }},
      {"Fire negative", &a, [&] { a.cell(ma, "Fire", {Value(-1), Value(Aim(b.entities.at(mb).pos))}); }},
      {"Fire wrong types", &a, [&] { a.cell(ma, "Fire", {Value(1.f), Value(Aim(b.entities.at(mb).pos))}); }},
      {"impact from outside the battle", &outsider, [&] { outsider.cell(outsider.player, "PaodanBoom", {Value(shell), Value(flight), Value(mb)}); }},
      {"impact on another's avatar", &b, [&] { b.cell(ma, "PaodanBoom", {Value(shell), Value(flight), Value(mb)}); }},
      {"impact far from the shell's path", &a, [&] { a.cell(ma, "PaodanBoom", {Value(shell), Value(flight), Value(b_ally)}); }},
      {"impact after the flight", &a, [&] { a.cell(ma, "PaodanBoom", {Value(shell), Value(flight + 3.f), Value(mb)}); }},
      {"impact on its own side", &a, [&] { a.cell(ma, "PaodanBoom", {Value(shell), Value(flight), Value(ma)}); }},
      {"island burst claimed by the target", &b, [&] { b.cell(mb, "PaodanBoom", {Value(shell), Value(flight), Value(-1)}); }},
      {"impact of an unknown shell", &a, [&] { a.cell(ma, "PaodanBoom", {Value(shell + 1000), Value(flight), Value(mb)}); }},
      {"impact wrong types", &a, [&] { a.cell(ma, "PaodanBoom", {Value(shell), Value(2.0), Value(mb)}); }},
      {"torpedo too early", &a, [&] { a.cell(ma, "shootTorpedo", {Value(Heading(Vector3(1.f, 0.f, 0.f)))}); }},
      {"torpedo from another's ship", &a, [&] { a.cell(mb, "shootTorpedo", {Value(Heading(Vector3(1.f, 0.f, 0.f)))}); }},
      {"teleport", &a, [&] { a.move(ma, a.entities.at(ma).pos + Vector3(5.f, 0.f, 0.f), 0.f); }},
      {"move another's ship", &a, [&] { a.move(mb, b.entities.at(mb).pos + Vector3(0.01f, 0.f, 0.f), 0.f); }},
      {"move outside the map", &a, [&] { a.move(ma, Vector3(40.f, 0.f, 0.f), 0.f); }},
      {"move not finite", &a, [&] { a.move(ma, Vector3(NAN, 0.f, 0.f), 0.f); }},
      {"crate that is not there", &a, [&] { a.cell(ma, "eatBox", {Value(123456)}); }},
      {"unknown cell method", &a, [&] { a.cell(ma, "Teleport", {}); }},
      {"cell call from the lobby", &outsider, [&] { outsider.cell(ma, "Fire", {Value(1), Value(0)}); }},
  };
  for (const Case& k : cases) {
    const auto before = snapshot();
    // An unchanged snapshot could also mean that the request never arrived, so the refusal counter
    // has to rise as well.
    const std::uint64_t refusals = server->refusals();
    k.send();
    // Kept short: 23 cases at 0.05 seconds take 1.15 seconds in all, while the shell is still
    // flying.
    run(0.05);
    EXPECT_EQ(snapshot(), before) << k.what;
    EXPECT_GT(server->refusals(), refusals) << k.what;
  }

  // The first plausible report wins; the same shell reported again changes nothing.
  a.cell(ma, "PaodanBoom", {Value(shell), Value(flight), Value(mb)});
  b.cell(mb, "PaodanBoom", {Value(shell), Value(flight), Value(mb)});
  run(0.1);
  const std::int32_t hp = ship("a", mb).hp;
  EXPECT_LT(hp, ship("a", mb).stats.hp);
  a.cell(ma, "PaodanBoom", {Value(shell), Value(flight), Value(mb)});
  run(0.1);
  EXPECT_EQ(ship("a", mb).hp, hp);
  // A crate that is far away, then eaten by one player and asked for again by the other.
  for (int i = 0; i < 40 && battle.crates().empty(); ++i) run(0.5);
  ASSERT_FALSE(battle.crates().empty());
  const std::int32_t box = battle.crates().front().id;
  const std::uint64_t r0 = server->refusals();
  b.cell(mb, "eatBox", {Value(box)});
  run(0.1);
  EXPECT_GT(server->refusals(), r0);
  EXPECT_EQ(battle.crates().size(), 1u);
  // Copied, since more crates may fall during the sail and the list may then move its elements.
  const Vector3 crate_at = battle.crates().front().pos;
  sail(a, ma, crate_at, 40.0, ship("a", ma).stats.speed * 1.2f);
  a.cell(ma, "eatBox", {Value(box)});
  run(0.1);
  ASSERT_EQ(a.count("onEat"), 1u);
  const auto eaten = snapshot();
  b.cell(mb, "eatBox", {Value(box)});
  run(0.1);
  EXPECT_EQ(snapshot(), eaten);

}

// A player whose connection drops keeps the ship (steered by the other player meanwhile), gets
// it back on a re-login, and a player who quits before the end has the battle counted as lost.
TEST_F(BattleTest, DropsReloginsAndQuitting) {
  TestClient& a = captain("a", "Alpha");
  TestClient& b = captain("b", "Bravo");
  run(settings.match_wait + 0.2);
  ASSERT_EQ(server->battleCount(), 1u);
  const std::int32_t ma = a.player, mb = b.player;
  // The count before the drop is the base for the comparison below.
  std::size_t b_steers = 0;
  for (const auto& [id, e] : b.entities)
    if (e.controlled) ++b_steers;

  a.ep->close("network lost");
  run(0.1);
  EXPECT_TRUE(b.entities.at(ma).controlled);
  std::size_t now_steers = 0;
  for (const auto& [id, e] : b.entities)
    if (e.controlled) ++now_steers;
  // Four bots are shared two and two between the players. When a drops, b goes from 2 ships to 5:
  // its own two bots, a's two and a's ship.
  EXPECT_EQ(now_steers, b_steers + 3);  // a's ship and the two bots a steered

  // A new client with the old uuid and ticket stands for the same player on a fresh connection;
  // the first one stays closed.
  TestClient& back = connect();
  back.uuid = a.uuid;
  back.ticket = a.ticket;
  back.relogin();
  run(0.1);
  EXPECT_EQ(back.player, ma);
  EXPECT_EQ(back.playerType(), "Avatar");
  EXPECT_EQ(back.ofType("Avatar").size(), 6u);
  EXPECT_FALSE(b.entities.at(ma).controlled);

  // The battle is still in its 3 second countdown here, so this also shows that quitting before
  // the first shot costs loss_score.
  const std::int32_t score = row("a").pvp_score;
  back.base("QuitShip");
  run(0.1);
  EXPECT_EQ(back.playerType(), "Account");
  EXPECT_EQ(row("a").pvp_score, score - settings.loss_score);
  EXPECT_EQ(stored("a").stats.season, 1);
  EXPECT_TRUE(b.entities.at(ma).controlled);  // a's ship goes on as a bot
  EXPECT_EQ(b.entities.count(ma), 1u);

  // With the last player gone only bots remain, and the battle is dropped without running to its
  // end.
  b.base("QuitShip");
  run(0.2);
  EXPECT_EQ(server->battleCount(), 0u);
  (void)mb;
}

}  // namespace
}  // namespace server::testing
