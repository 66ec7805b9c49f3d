// Plays every mission by autopilot with one fleet ship at one grade over several seeds, as
// `naval mission N --autopilot` does, and prints a table of wins, losses with their cause, and
// game times. Mission balance is measured with it; it times nothing.
//
//   mission_table [--ship N] [--grade G] [--seeds K] [--missions A-B] [--fps F]
//
// Defaults: ship 15 (the fleet's strongest), grade 4 in every system, seeds 1..5, missions 1..40.
// Missions that fix the player's ship play with theirs; the table says which.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_run.h"
#include "app/options.h"
#include "content/content_rows.h"
#include "engine/prefs.h"

namespace {

struct Settings {
  int ship = 15;
  int grade = 4;
  int seeds = 5;
  int first = 1, last = 40;
  float fps = 60.f;
};

struct Outcome {
  bool win = false;
  std::string cause;  // of a loss: "player sunk", "ally sunk", "clock", "no result"
  double at = 0;      // game seconds when the result was built (or the run ended)
};

// "[f 123 t 45.67] text" -> 45.67
double StampTime(const std::string& line) {
  const auto t = line.find(" t ");
  return t == std::string::npos ? 0 : std::atof(line.c_str() + t + 3);
}

// Reads the result and its cause from the transcript.
Outcome Read(const std::string& transcript, const naval::app::RunResult& run) {
  Outcome o;
  o.at = run.game_seconds;
  std::istringstream in(transcript);
  std::string line, cause = "no result";
  while (std::getline(in, line)) {
    if (cause == "no result" || cause == "clock") {
      if (line.find("sunk: player") != std::string::npos) cause = "player sunk";
      else if (line.find("sunk: ally") != std::string::npos) cause = "ally sunk";
    }
    if (line.find("] result: ") == std::string::npos) continue;
    o.at = StampTime(line);
    o.win = line.find("result: win") != std::string::npos;
    if (!o.win && cause == "no result") cause = "clock";
    break;
  }
  if (!o.win) o.cause = cause;
  return o;
}

Outcome Play(const Settings& s, int mission, std::uint32_t seed) {
  naval::app::Options o;
  o.command = naval::app::Options::Command::Mission;
  o.mission = mission;
  o.seed = seed;
  o.fps = s.fps;
  o.autopilot = true;
  o.max_seconds = 1200.f;
  o.data_dir = "/tmp/naval-mission-table";  // never opened: the store is in memory
  const auto store = engine::PrefStore::OpenMemory();
  const auto& ship = Korvel::Info::rows::Ships()[static_cast<std::size_t>(s.ship - 1)];
  store->SetString("ship", std::to_string(s.ship));
  const std::string g = std::to_string(s.grade);
  store->SetString(std::string(ship.key) + "ship_level", g + "," + g + "," + g + "," + g);
  store->SetString(std::string(ship.key) + "have", "1");
  std::ostringstream out;
  naval::app::RunWith with;
  with.store = store.get();
  const naval::app::RunResult r = naval::app::RunGame(o, out, with);
  if (!r.error.empty()) {
    Outcome failed;
    failed.cause = "run failed: " + r.error;
    return failed;
  }
  return Read(out.str(), r);
}

std::string Seconds(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

std::string Range(double lo, double hi) { return lo == hi ? Seconds(lo) : Seconds(lo) + "-" + Seconds(hi); }

bool Number(std::string_view text, int& out) {
  char* end = nullptr;
  const std::string s(text);
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0') return false;
  out = static_cast<int>(v);
  return true;
}

bool Parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view v = argv[++i];
    bool ok = true;
    if (a == "--ship") ok = Number(v, s.ship) && s.ship >= 1 && s.ship <= 16;
    else if (a == "--grade") ok = Number(v, s.grade) && s.grade >= 0 && s.grade <= 4;
    else if (a == "--seeds") ok = Number(v, s.seeds) && s.seeds >= 1;
    else if (a == "--fps") s.fps = std::strtof(std::string(v).c_str(), nullptr), ok = s.fps > 0.f;
    else if (a == "--missions") {
      const auto dash = v.find('-');
      ok = dash != std::string_view::npos && Number(v.substr(0, dash), s.first) && Number(v.substr(dash + 1), s.last) &&
           s.first >= 1 && s.last <= 40 && s.first <= s.last;
    } else ok = false;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!Parse(argc, argv, s)) {
    std::cerr << "usage: mission_table [--ship 1..16] [--grade 0..4] [--seeds K] [--missions A-B] [--fps F]\n";
    return 2;
  }
  const auto& chosen = Korvel::Info::rows::Ships()[static_cast<std::size_t>(s.ship - 1)];
  std::cout << "Autopilot, " << chosen.name << " (ship " << s.ship << ") at grade " << s.grade << ", seeds 1-"
            << s.seeds << ", " << Seconds(s.fps) << " fps\n\n"
            << "| Mission | Player ship | Wins | Losses (why, at s) | Game time of wins (s) |\n"
            << "|---|---|---|---|---|\n";
  int wins = 0, runs = 0;
  for (int m = s.first; m <= s.last; ++m) {
    const auto& level = Korvel::Info::rows::Levels()[static_cast<std::size_t>(m - 1)];
    std::string ship(chosen.name);
    if (!std::string_view(level.ship).empty()) {
      ship = std::string(level.ship) + " (fixed)";
      for (const auto& u : Korvel::Info::rows::Units())
        if (std::string_view(u.key) == level.ship) ship = std::string(u.name) + " (fixed)";
    }
    int won = 0;
    double win_lo = 1e9, win_hi = 0;
    std::map<std::string, std::pair<double, double>> losses;  // cause -> time range
    std::map<std::string, int> loss_count;
    for (int seed = 1; seed <= s.seeds; ++seed) {
      const Outcome o = Play(s, m, static_cast<std::uint32_t>(seed));
      ++runs;
      if (o.win) {
        ++won;
        win_lo = std::min(win_lo, o.at);
        win_hi = std::max(win_hi, o.at);
        continue;
      }
      auto [it, fresh] = losses.try_emplace(o.cause, o.at, o.at);
      if (!fresh) it->second = {std::min(it->second.first, o.at), std::max(it->second.second, o.at)};
      ++loss_count[o.cause];
    }
    wins += won;
    std::string why;
    for (const auto& [cause, range] : losses) {
      if (!why.empty()) why += "; ";
      why += cause + " x" + std::to_string(loss_count[cause]) + " (" + Range(range.first, range.second) + ")";
    }
    std::cout << "| " << m << " | " << ship << " | " << won << "/" << s.seeds << " | " << (why.empty() ? "-" : why)
              << " | " << (won ? Range(win_lo, win_hi) : "-") << " |\n"
              << std::flush;
  }
  std::cout << "\n" << wins << " of " << runs << " runs won\n";
  return 0;
}
