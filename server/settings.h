#pragma once
// What the development server can be tuned with. The defaults are for play; FastSettings brings
// every timed event (matching, respawn, crates, torpedo reloads, the battle's end, the season's
// end) within seconds so that a test sees it in a short run of simulated time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct Settings {
  // --- Connections and queues ---
  std::size_t max_connections = 1000;
  // Messages taken from one connection in one server step; the rest wait for the next step.
  std::size_t max_messages_per_step = 64;
  // Logins waiting for their password check; more are refused as busy.
  std::size_t max_pending_logins = 256;
  // A connection that sends nothing for this long is closed.
  double idle_timeout = 30.0;
  // A session whose connection dropped keeps its re-login ticket this long.
  double relogin_window = 600.0;
  std::int32_t client_version = 1;

  // --- Passwords (scrypt) ---
  std::uint64_t scrypt_n = 1u << 14;
  std::uint64_t scrypt_r = 8;
  std::uint64_t scrypt_p = 1;
  // Worker threads for password checks; 0 runs them inside the server step (deterministic tests).
  std::size_t hash_threads = 2;

  // --- Economy ---
  std::int32_t start_cash_1 = 5000;
  std::int32_t start_cash_2 = 20;
  std::int32_t start_pvp_score = 1000;
  std::int32_t max_energy = 10;
  std::int32_t start_energy = 10;  // a new account's energy, at most max_energy
  double energy_interval = 300.0;  // one energy point back per interval
  std::int32_t battle_energy = 2;
  double day_seconds = 86400.0;
  double limited_offer_seconds = 172800.0;
  std::int32_t limited_offer_gold = 100;
  std::string limited_offer_ship = "ship_sp_01";
  // The limited-offer mission: the offer starts only once it is complete.
  std::int32_t limited_offer_mission = 3;
  std::int32_t video_silver = 100;
  std::int32_t video_gold = 1;
  double video_gold_interval = 86400.0;  // a gold video once per interval, silver otherwise
  double video_cooldown = 30.0;          // bonus requests closer than this are ignored
  // A pack credited less than this before its connection ended may have had its confirmation lost
  // with it: the same pack reported again on a later session (whenever) only confirms it.
  double recharge_resend_window = 30.0;
  // The first season ends here (server clock); 0 means one season length after first start.
  double season_end = 0.0;
  double season_seconds = 30.0 * 86400.0;

  // --- Matching and battle ---
  std::int32_t team_size = 3;
  // Bots that may fill a match; fewer than 2 * team_size - humans means waiting for players.
  std::int32_t bot_count = 5;
  double match_wait = 10.0;  // the oldest queued player waits this long before bots fill in
  double start_delay = 5.0;  // countdown from match to start (the clock shows it negative)
  double battle_seconds = 300.0;
  double respawn_delay = 8.0;
  double crate_interval = 20.0;
  std::int32_t max_crates = 3;
  double buff_seconds = 30.0;
  double linger_seconds = 60.0;  // after game over, players still in the battle are sent back
  std::int32_t win_score = 20;
  std::int32_t loss_score = 10;
  std::int32_t mvp_score = 5;
  std::int32_t mvp_cash = 200;
  std::int32_t mvp_gold = 3;
  std::int32_t crate_silver = 500;
  // Half the side of each battle map's square (server units), map 1 first; the client's maps
  // clamp ships to the same squares.
  std::vector<float> map_half_size = {15.f, 16.f, 14.f, 17.f};
  double spawn_distance = 8.0;  // between the two teams' start lines
  double crate_area = 0.6;      // crates fall within this fraction of the map's half side
  std::uint32_t seed = 1;

  // --- Checks of reported play ---
  double speed_tolerance = 1.5;    // factor on a ship's top speed
  double move_slack = 0.05;        // server units a single upload may exceed its allowance by
  double reload_tolerance = 0.3;   // seconds a turret or launcher may fire early
  double range_tolerance = 1.1;    // factor on a ship's gun range
  double hit_tolerance = 0.6;      // server units between a shell's path and the ship it hit
  double crate_reach = 0.5;        // server units beyond a ship's half length
  double torpedo_arc_tolerance = 5.0;  // degrees beyond the 30..150 launch arc
  bool durable_sync = true;        // fsync every commit (synchronous=FULL); NORMAL otherwise
};

// Every timed event within seconds, cheap password hashing, hashing in the step.
inline Settings FastSettings() {
  Settings s;
  s.scrypt_n = 16;
  s.scrypt_r = 1;
  s.hash_threads = 0;
  s.match_wait = 1.0;
  s.start_delay = 1.0;
  s.battle_seconds = 20.0;
  s.respawn_delay = 2.0;
  s.crate_interval = 3.0;
  s.linger_seconds = 10.0;
  s.energy_interval = 5.0;
  s.day_seconds = 60.0;
  s.video_cooldown = 1.0;
  s.season_seconds = 120.0;
  s.durable_sync = false;
  return s;
}

}  // namespace server
