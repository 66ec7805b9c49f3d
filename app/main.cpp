// naval: the game's headless host. Plays a mission or the tutorial and prints its transcript.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  // The game's own log goes to stderr; the transcript to stdout.
  engine::Log::SetStderr(true, engine::LogLevel::Warning);
  return naval::app::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
