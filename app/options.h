#pragma once
// Command line of the headless game host `naval`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace naval::app {

struct Options {
  enum class Command { Mission, Tutorial, Help };
  Command command = Command::Help;
  int mission = 1;                // 1..40
  bool low_tier = false;          // --tier low
  std::uint32_t seed = 1;         // --seed
  float fps = 60.f;               // --fps
  std::string data_dir;           // --data-dir (empty: under the user's data home)
  std::string script_file;        // --script FILE
  bool autopilot = false;         // --autopilot
  float max_seconds = 1200.f;     // --max-seconds: game time after which the run gives up
};

// The longest run --max-seconds asks for: a day.
inline constexpr float kMaxRunSeconds = 86400.f;

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();
// The default data folder: $XDG_DATA_HOME/naval, else $HOME/.local/share/naval, else ./naval-data.
std::string DefaultDataDir();

}  // namespace naval::app
