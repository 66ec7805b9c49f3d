#pragma once
// `naval online`: one online match headless, the way a player takes it. The game boots from the
// loading screen with its online client, logs in (making up an account on first start), signs
// up for online play, does the main menu's online start, is matched with bots, plays the match
// (the autopilot or a script), comes back to the main menu with the result and ends once the
// server has handed the account back. The server runs in the process (on loopback TCP with the
// client threaded and frames on the wall clock, or, with --in-process, on the game's simulated
// clock through in-process frame queues, so that one seed gives one transcript) or is the one
// --server names.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "engine/prefs.h"
#include "engine/value.h"
#include "server/settings.h"

namespace naval::app {

struct OnlineOptions {
  // --seed, --fps, --data-dir, --script, --autopilot and --max-seconds, as `naval mission` takes them.
  Options game;
  // --server HOST:PORT: a running server; empty: one in the process.
  std::string server_host;
  int server_port = 0;
  // --in-process: the server in the process on the simulated clock.
  bool in_process = false;
};

struct OnlineParse {
  std::optional<OnlineOptions> options;
  std::string error;  // set when options is empty
};

// `args` starts with "online".
OnlineParse ParseOnlineOptions(const std::vector<std::string>& args);
std::string OnlineUsage();

struct OnlineRunResult {
  // Back in the main menu after the battle with the account as the player entity.
  bool account_back = false;
  bool gave_up = false;     // --max-seconds passed first
  std::string error;        // set when the run could not start
  engine::Value result;     // the battle's result table; none when the battle ended without one
  double game_seconds = 0;  // game time when the run ended
  int frames = 0;
};

// What a caller may lend a run in place of the defaults.
struct OnlineWith {
  // Borrowed for the run; none: the file <data dir>/prefs.db.
  engine::PrefStore* store = nullptr;
  // Replaces options.game.script_file.
  const Script* script = nullptr;
  // The server in the process runs with these; none: the play settings.
  std::optional<server::Settings> server_settings;
  // Called at the end of every frame of the run, after the transcript has seen it.
  std::function<void()> on_frame;
};

// Plays one run. Engine statics are reset before and after.
OnlineRunResult RunOnline(const OnlineOptions& options, std::ostream& out, const OnlineWith& with = {});

// The command: parses, runs, writes the transcript to `out` and problems to `err`; the exit status.
int OnlineMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace naval::app
