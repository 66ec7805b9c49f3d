#pragma once
// One headless game run: boots a fresh engine (preference store, device tier, seed), loads the
// battle scene the options name, drives the player's ship by a script of HUD inputs or by its own
// computer steering, writes a stamped transcript of what happens, and ends when the battle hands
// its result to the loading screen.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/options.h"
#include "app/script.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/value.h"

namespace naval::app {

struct RunResult {
  bool handed_off = false;  // the battle loaded "Loading"
  bool gave_up = false;     // --max-seconds passed first (counted unpaused, so a held briefing ends too)
  std::string error;        // set when the run could not start
  bool bad_input = false;   // and the fault is in what the command line named (a script)
  engine::Value params;     // the "Loading" table the battle stored: {"Scene", "Data"?}
  double game_seconds = 0;  // game time when the run ended
  int frames = 0;
};

// The scene a run opens: "freshman" for the tutorial, "low_play" on the low tier, else "cao".
std::string BattleScene(const Options& options);

// What a caller may lend a run in place of the defaults.
struct RunWith {
  // Borrowed for the run; none: the file <data dir>/prefs.db is opened (created when missing).
  engine::PrefStore* store = nullptr;
  // Replaces options.script_file.
  const Script* script = nullptr;
  // Called at the end of every frame of the run, after the transcript has seen it.
  std::function<void()> on_frame;
  // Called once the player state is made, before the battle scene loads: what a lobby would set.
  std::function<void()> before_battle;
};

// The tutorial script shipped in app/scripts/tutorial.txt, which `--autopilot` plays.
const Script& TutorialScript();

// Plays one run. Engine statics are reset before and after.
RunResult RunGame(const Options& options, std::ostream& out, const RunWith& with = {});

// The preference store in `dir` (made owner-only if missing); nullptr with `error` set when it
// cannot be made or opened.
std::unique_ptr<engine::PrefStore> OpenStore(const std::string& dir, std::string& error);
// The borrowed store, else the one in `dir`, opened into `owned`; nullptr with `error` set.
engine::PrefStore* BorrowOrOpenStore(engine::PrefStore* borrowed, const std::string& dir,
                                     std::unique_ptr<engine::PrefStore>& owned, std::string& error);

// The engine statics of one run (statics, preference store, engine): reset on entry and on every
// way out.
struct RunScope {
  RunScope(engine::PrefStore* store, const engine::EngineSettings& settings);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

}  // namespace naval::app
