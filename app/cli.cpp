/*
 * Turns argument parsing and one game run into an exit status, with help on the output stream and
 * refusals on the error stream.
 */
#include "app/cli.h"

#include "app/game_run.h"
#include "app/online_run.h"
#include "app/options.h"

namespace naval::app {

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParseResult parsed = ParseOptions(args);
  if (!parsed.options) {
    // The usage follows a bad option; a run that fails further down prints its error alone.
    err << "naval: " << parsed.error << "\n" << Usage() << OnlineUsage();
    return 2;
  }
  const Options& o = *parsed.options;
  if (o.command == Options::Command::Help) {
    out << Usage() << OnlineUsage();
    return 0;
  }
  const RunResult r = RunGame(o, out);
  if (!r.error.empty()) {
    err << "naval: " << r.error << "\n";
    return r.bad_input ? 2 : 1;
  }
  return r.handed_off ? 0 : 3;
}

}  // namespace naval::app
