#pragma once
// The command line of `naval`: what main runs, with its streams given so that tests can run it.
#include <ostream>
#include <string>
#include <vector>

namespace naval::app {

// Exit status: 0 after the hand-off, 3 when --max-seconds passed first, 1 when the run could not
// start, 2 for a bad command line (options, or the script it names). Errors are one line on `err`.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace naval::app
