#pragma once
// `naval play [SCRIPT]` and `naval shell`: the whole game from launch. The game opens in
// "Loading" as on a phone, with a data folder (or an in-memory store), a tier, a seed and a frame
// rate, optionally against the development server in the same process; a script (or a person
// at the shell) takes the steps a player would take, and a transcript tells what happened.
//
// Steps, one a line ('#' starts a comment):
//   wait S | frames N | click W | tap W | press W | release W | drag W DX DY | key down|up KEY
//   click #N                    the N-th widget of the last `ls`
//   type TEXT | done            into the open keyboard, and its done key
//   finger DX DY | pinch D      a free finger drag, a two-finger pinch
//   autopilot                   the battle's own AI (the tutorial: its shipped script), until it ends
//   host video on|off           whether the host has a rewarded video ready
//   host purchase ok|fail       how the host's store answers the next purchases
//   until scene|state NAME [S]  play on until it holds (at most S seconds, 60 by default)
//   expect scene|state NAME | expect text W TEXT | expect shown|hidden W | expect pop TEXT
//   ls | look | help | quit     (the shell's own; they work in scripts too)
// Exit codes: 0 done, 4 an expectation failed, 3 gave up, 1 cannot start, 2 bad command line.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"

namespace naval::app {

struct PlayOptions {
  bool shell = false;
  bool low_tier = false;      // --tier low|high
  std::uint32_t seed = 1;     // --seed
  float fps = 60.f;           // --fps
  std::string data_dir;       // --data-dir (empty: under the user's data home)
  bool fresh = false;         // --fresh: an in-memory store
  bool online = false;        // --online: the development server in this process
  float max_seconds = 3600.f; // --max-seconds: game time after which the run gives up
  std::string trace_file;     // --trace FILE: the transcript as JSON lines too
  std::string script_file;    // play's SCRIPT
};

struct PlayParse {
  std::optional<PlayOptions> options;
  std::string error;
};
// `args` starts with "play" or "shell".
PlayParse ParsePlayOptions(const std::vector<std::string>& args);
std::string PlayUsage();

struct PlayStep {
  enum class Kind { Input, ClickNumber, Type, Done, Finger, Pinch, Autopilot, Host, Until, Expect, Ls, Look, Help, Quit };
  Kind kind = Kind::Input;
  ScriptStep input;           // Input
  std::string subject;        // Until/Expect: scene|state|text|shown|hidden|pop; Host: video|purchase
  std::string name;           // Until/Expect: the scene, state or widget; Type: the text
  std::string text;           // Expect text/pop: the text
  float dx = 0.f, dy = 0.f;   // Finger; Pinch in dx
  float seconds = 60.f;       // Until
  int number = 0;             // ClickNumber
  bool on = true;             // Host
  int line = 0;
};

struct PlayStepParse {
  std::optional<PlayStep> step;  // none for a blank or comment line (and for an error)
  std::string error;
};
PlayStepParse ParsePlayStep(std::string_view line, int line_no);

struct PlayScriptParse {
  std::vector<PlayStep> steps;
  std::string error;  // "line N: ..."
};
PlayScriptParse ParsePlayScript(std::string_view text);
// Every step with an example, one a line.
std::string PlayHelp();

// Runs `naval play` or `naval shell` (steps read from `in`); returns the exit code.
int RunPlay(const PlayOptions& options, std::istream& in, std::ostream& out, std::ostream& err);
// The whole command: parses `args` (starting with "play" or "shell") and runs.
int PlayMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace naval::app
