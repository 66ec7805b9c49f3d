// naval: the game's headless host. Plays a mission, the tutorial or an online match and prints its transcript.
#include <iostream>
#include <string>
#include <vector>

#include "app/game_run.h"
#include "app/online_run.h"
#include "app/options.h"
#include "app/play.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The game's own log goes to stderr; the transcript to stdout.
  if (!args.empty() && args[0] == "online") {
    engine::Log::SetStderr(true, engine::LogLevel::Warning);
    return naval::app::OnlineMain(args, std::cout, std::cerr);
  }
  if (!args.empty() && (args[0] == "play" || args[0] == "shell")) {
    engine::Log::SetStderr(true, engine::LogLevel::Warning);
    return naval::app::PlayMain(args, std::cin, std::cout, std::cerr);
  }
  const naval::app::ParseResult parsed = naval::app::ParseOptions(args);
  if (!parsed.options) {
    std::cerr << "naval: " << parsed.error << "\n" << naval::app::Usage() << naval::app::OnlineUsage();
    return 2;
  }
  const naval::app::Options& o = *parsed.options;
  if (o.command == naval::app::Options::Command::Help) {
    std::cout << naval::app::Usage() << naval::app::OnlineUsage();
    return 0;
  }
  engine::Log::SetStderr(true, engine::LogLevel::Warning);
  const naval::app::RunResult r = naval::app::RunGame(o, std::cout);
  if (!r.error.empty()) {
    std::cerr << "naval: " << r.error << "\n";
    return 1;
  }
  return r.handed_off ? 0 : 3;
}
