/*
 * Turns the command line into an Options value or a one-line reason for refusing it. ParseOptions
 * reads the command word first, then walks the options, checking each value as it is read, and
 * last tests the combinations that depend on several options. The first problem ends parsing, so a
 * result holds either options or an error.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace naval::app {
namespace {

// The whole text must be used up: "3x" parses as 3 but stops at the x, so it is refused.
// from_chars also takes no leading spaces or plus sign, no minus for unsigned types, and reports
// numbers that don't fit.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string Usage() {
  return "usage: naval mission N [options]   play mission N (1..40) in the battle scene\n"
         "       naval tutorial [options]    play the tutorial battle\n"
         "options:\n"
         "  --tier high|low      device tier (low plays in the low-tier scene)\n"
         "  --seed N             random seed (default 1)\n"
         "  --fps N              frames per second of the simulated clock (default 60)\n"
         "  --data-dir DIR       folder of the preference store\n"
         "  --script FILE        drive the player's ship by a script of HUD inputs\n"
         "  --autopilot          let the ship's own AI steer and fire it (the tutorial: play its\n"
         "                       shipped script)\n"
         "  --max-seconds N      give up after N seconds, pauses included (default 1200, at most 86400)\n"
         "Without --script or --autopilot the ship gets no input; a mission then waits on its briefing.\n";
}

std::string DefaultDataDir() {
  // A variable that is set but empty counts as unset; otherwise the path would start at the file
  // system root.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/naval";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/naval";
  return "naval-data";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options o;
  std::size_t i = 0;
  // Fills in the reason and returns a copy of r, whose options are still empty at every call.
  auto fail = [&](std::string why) {
    r.error = std::move(why);
    return r;
  };
  if (args.empty()) return fail("a command is needed");
  // Help is recognised only as the first word; anything after it is ignored.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    r.options = o;
    return r;
  }
  if (args[0] == "mission") {
    o.command = Options::Command::Mission;
    if (args.size() < 2 || !ParseNumber(args[1], o.mission) || o.mission < 1 || o.mission > 40)
      return fail("mission needs a number from 1 to 40");
    i = 2;
  } else if (args[0] == "tutorial") {
    o.command = Options::Command::Tutorial;
    i = 1;
  } else {
    return fail("unknown command '" + args[0] + "'");
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, and the loop's own ++i then steps past it. Returns false when the
    // option is the last word. The reference a still names the option afterwards.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--tier") {
      if (!value(v) || (v != "high" && v != "low")) return fail("--tier takes high or low");
      o.low_tier = v == "low";
    } else if (a == "--seed") {
      if (!value(v) || !ParseNumber(v, o.seed)) return fail("--seed takes a whole number from 0 to 4294967295");
    } else if (a == "--fps") {
      // NaN would slip through both range comparisons, since each is false for it; isfinite stops
      // it.
      if (!value(v) || !ParseNumber(v, o.fps) || !std::isfinite(o.fps) || o.fps < 1.f || o.fps > 1000.f)
        return fail("--fps takes a number from 1 to 1000");
    } else if (a == "--max-seconds") {
      // The range is written as a negated "inside" test, so NaN, which fails every comparison, is
      // refused without a separate check.
      if (!value(v) || !ParseNumber(v, o.max_seconds) || !(o.max_seconds > 0.f && o.max_seconds <= kMaxRunSeconds))
        return fail("--max-seconds takes a number of seconds above 0, at most 86400");
    } else if (a == "--data-dir") {
      if (!value(o.data_dir) || o.data_dir.empty()) return fail("--data-dir takes a folder");
    } else if (a == "--script") {
      if (!value(o.script_file) || o.script_file.empty()) return fail("--script takes a file");
    } else {
      return fail("unknown option '" + a + "'");
    }
  }
  // Checked after the loop so that the order of the options on the command line makes no
  // difference.
  if (o.autopilot && !o.script_file.empty()) return fail("--script and --autopilot cannot be combined");
  // The tutorial's autopilot is its shipped script, whose drags and waits are timed for one setting.
  if (o.autopilot && o.command == Options::Command::Tutorial && (o.fps != 60.f || o.low_tier))
    return fail("tutorial --autopilot plays the shipped tutorial script, which needs --fps 60 and the high tier");
  r.options = o;
  return r;
}

}  // namespace naval::app
