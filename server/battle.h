#pragma once
// One online battle, three against three, run by the server at 10 steps a second: the ships'
// places as their clients report them (checked for speed and bounds), fire turned into shells,
// the first plausible impact report of each shell, torpedoes run by the server, crates, damage,
// sinking, respawn, the clock, the team scores, the MVP and the result. Bots are ships without
// an account; a client in the battle steers each of them (and the ship of a player whose
// connection dropped).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "net/messages.h"
#include "server/catalog.h"
#include "server/session.h"

namespace server {

struct Entrant {
  Account* account = nullptr;  // none for a bot
  std::int32_t id = 0;         // the avatar's entity id (a player keeps the one it has)
  std::string ship_type;
  Grades grades{};
  std::string name;
  std::int32_t flag = 0;
};

class Battle {
 public:
  enum class Phase { Countdown, Running, Over, Finished };

  struct Ship {
    std::int32_t id = 0;
    Account* account = nullptr;  // the player; none for a bot or a player who left
    std::string name, ship_type;
    std::int32_t flag = 0, team = 0, slot = 0, model = 0;
    ShipStats stats;
    std::int32_t hp = 0;
    bool alive = true;
    double respawn_at = 0;
    engine::Vector3 pos{0.f};
    float yaw = 0;
    bool moved = false;
    double move_budget = 0, last_move = 0;
    Session* mover = nullptr;  // who uploaded the last place
    std::vector<double> turret_ready;
    double torpedo_ready = 0;
    double damage_until = 0, speed_until = 0;
    Session* controller = nullptr;  // steers a bot or a dropped player's ship
    std::int32_t kills = 0, death = 0, damage = 0, hits = 0, shots = 0, crate_silver = 0;
  };

  struct Shell {
    std::int32_t id = 0, ship = 0, team = 0;
    engine::Vector3 from{0.f}, to{0.f};
    float flight = 0;
    double fired_at = 0;
  };

  struct Torpedo {
    std::int32_t id = 0, ship = 0, team = 0, damage = 0;
    engine::Vector3 start{0.f}, dir{0.f};
    double launched = 0;
    float life = 0;
  };

  struct Crate {
    std::int32_t id = 0, type = 0;
    engine::Vector3 pos{0.f};
  };

  // The player's result as the client reads it (and as it was stored).
  struct Result {
    std::int32_t win = 0, mvp = 0, pvp_score = 0, cash = 0, diamond = 0;
  };

  static constexpr float kTorpedoSpeed = 0.7f;  // server units per second, as the client runs them
  static constexpr double kTick = 0.1;

  Battle(Context& ctx, std::int32_t map, std::vector<Entrant> entrants);

  // The server sends a player back to the lobby (after the linger time).
  std::function<void(Account&)> send_back;

  // Shows the battle to every player and starts the countdown.
  void start();
  // The 10 Hz step; call it whenever now has reached nextTick().
  void tick();
  double nextTick() const { return next_tick_; }

  // Requests from a client in the battle; each is checked against what `session` steers.
  void onMove(Session& session, const net::msg::Move& move);
  void onCell(Session& session, const net::RemoteCall& call);

  // The account's (new) session is shown the battle, its own avatar as the player entity.
  void attach(Account& account);
  // A connection of this battle dropped: others steer what it steered (its own ship included)
  // until its player comes back.
  void dropSession(Session& gone);
  // It leaves (QuitShip or sent back): its session stops seeing the battle; before game over
  // the battle counts as lost and its ship goes on as a bot. False when the loss could not be
  // stored (nothing changed then).
  bool leave(Account& account);

  Phase phase() const { return phase_; }
  std::int32_t map() const { return map_; }
  float mapHalfSize() const { return half_; }
  const std::vector<Ship>& ships() const { return ships_; }
  const Ship* ship(std::int32_t id) const;
  const std::vector<Shell>& shells() const { return shells_; }
  const std::vector<Torpedo>& torpedoes() const { return torpedoes_; }
  const std::vector<Crate>& crates() const { return crates_; }
  std::int32_t score(std::int32_t team) const { return score_[team & 1]; }
  // Seconds left: negative during the countdown, 0 once over.
  double clock() const;
  bool hasPlayers() const;

 private:
  Ship* findShip(std::int32_t id);
  Ship* ownShip(const Account& account);
  bool steers(const Session& session, const Ship& ship) const;
  Session* viewerSession(const Ship& ship) const;
  template <class F>
  void forViewers(F&& fn);
  void broadcast(const net::msg::ServerMessage& message, const Session* except = nullptr);
  void broadcastCall(std::int32_t entity, const std::string& method, const net::Args& args);
  void broadcastProperty(std::int32_t entity, const std::string& name, const engine::Value& value);
  engine::ValueMap shipProperties(const Ship& ship) const;
  void showWorld(Session& session, const Ship& own);
  void hideWorld(Session& session, const Ship& own);
  void enter(const net::msg::Create& create, const engine::Vector3& pos, float yaw);
  void vanish(std::int32_t id);
  engine::Vector3 spawnPoint(const Ship& ship, float& yaw) const;
  // Every ship without a connected player gets one that is (the fewest-loaded first).
  void assignControllers(bool notify);
  void handOver(Ship& ship, Session* to);

  void fire(Session& session, Ship& ship, const net::Args& args);
  void impact(Session& session, const net::Args& args);
  void shootTorpedo(Session& session, Ship& ship, const net::Args& args);
  void eatBox(Session& session, Ship& ship, const net::Args& args);
  void hurt(Ship& target, Ship& by, std::int32_t damage, bool torpedo);
  void sink(Ship& target, Ship& by);
  void respawn(Ship& ship);
  void runTorpedoes(double now);
  void spawnCrate();
  void sendPositions();
  void sendClock(bool force);
  void gameOver();
  Result resultFor(const Ship& ship, std::int32_t winner, std::int32_t mvp) const;
  void applyResult(AccountRow& row, const Ship& ship, const Result& result) const;

  Context& ctx_;
  std::int32_t map_;
  float half_;
  Phase phase_ = Phase::Countdown;
  double created_ = 0, start_at_ = 0, end_at_ = 0, over_at_ = 0, next_tick_ = 0, next_crate_ = 0;
  std::int32_t last_clock_ = 0x7fffffff;
  std::int32_t score_[2] = {0, 0};
  std::vector<Ship> ships_;
  std::vector<Shell> shells_;
  std::vector<Torpedo> torpedoes_;
  std::vector<Crate> crates_;
  std::vector<std::pair<std::int32_t, Result>> results_;  // by ship id, once over
  std::int32_t mvp_ = 0;
};

// The properties of an avatar entity; `time` is the battle clock as shown.
engine::ValueMap AvatarProperties(const Battle::Ship& ship, const std::int32_t score[2], float time);
// A ship as it enters a battle (also the avatar shown while the player waits for a match).
Battle::Ship MakeShip(const Entrant& entrant);

// A season's statistics start again when the account's belong to an earlier season.
void RollSeason(AccountRow& row, std::int64_t season);

}  // namespace server
