// naval: the game's headless host. Plays a mission, the tutorial, an online match or the whole game and prints its transcript.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/online_run.h"
#include "app/play.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The game's own log goes to stderr; the transcript to stdout.
  engine::Log::SetStderr(true, engine::LogLevel::Warning);
  if (!args.empty() && args[0] == "online") return naval::app::OnlineMain(args, std::cout, std::cerr);
  if (!args.empty() && (args[0] == "play" || args[0] == "shell"))
    return naval::app::PlayMain(args, std::cin, std::cout, std::cerr);
  return naval::app::RunCommandLine(args, std::cout, std::cerr);
}
